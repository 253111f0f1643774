// The picture check: the sample scene's OBJ and its exported final file,
// rendered by three.js in headless Chromium with the same camera, must show the
// same silhouette, the same faces and the textures the same way up. Two
// references rendered from the OBJ show what a faulty converter would give:
// every texture upside down, and every face turned inside out. The pictures
// stay in the build folder (test-artifacts/render).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/outside_tools.h"
#include "tests/support/glb_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t *At(std::size_t i) const { return &rgb[i * 3]; }
    std::size_t size() const { return std::size_t{width} * height; }
    // Anything that differs clearly from the corner, which shows the background.
    bool Covered(std::size_t i) const {
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(At(i)[c] - rgb[c]);
        return difference > 30;
    }
};

Picture Load(const fs::path &path) {
    Picture picture;
    EXPECT_TRUE(testing_support::DecodePng(testing_support::ReadFile(path), &picture.width, &picture.height,
                                           &picture.rgb))
        << path;
    return picture;
}

// Covered pixels in both, over covered pixels in either.
double SilhouetteOverlap(const Picture &a, const Picture &b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a.Covered(i) && b.Covered(i);
        either += a.Covered(i) || b.Covered(i);
    }
    return either == 0 ? 0 : static_cast<double>(both) / static_cast<double>(either);
}

// Mean difference per channel (0 to 255) over the pixels that either covers.
double MeanDifference(const Picture &a, const Picture &b) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a.Covered(i) && !b.Covered(i)) continue;
        for (int c = 0; c < 3; ++c) sum += std::abs(a.At(i)[c] - b.At(i)[c]);
        count += 3;
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

TEST(RenderTest, ExportedSampleLooksLikeItsObj) {
    std::string missing = testing_support::MissingNodeTools({"three", "playwright-core"});
    if (missing.empty()) missing = testing_support::MissingChromium();
    if (!missing.empty()) GTEST_SKIP() << missing;

    // Export the sample as a user would, from a copy, so its TGA files land there.
    const TempDir dir;
    for (const auto &entry : fs::directory_iterator(OVX_SAMPLES_DIR)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    ASSERT_TRUE(fs::exists(dir.path() / "sample.obj"));
    std::string output;
    const std::string exporter = std::string(OVX_BINARY_DIR) + "/ovx-export";
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path().string()) + " && " + ShellQuote(exporter) +
                             " sample.obj -o sample.ovx",
                         &output),
              0)
        << output;

    const fs::path pictures = fs::path(OVX_ARTIFACTS_DIR) / "render";
    fs::create_directories(pictures);
    ASSERT_EQ(RunCommand(testing_support::NodeScriptCommand(
                             "render_scene.mjs", ShellQuote(dir.path().string()) + " sample.obj sample.ovx " +
                                                     ShellQuote(pictures.string())),
                         &output),
              0)
        << output;

    const Picture obj = Load(pictures / "obj.png"), glb = Load(pictures / "glb.png");
    const Picture flipped = Load(pictures / "obj_flipped.png"),
                  inside_out = Load(pictures / "obj_inside_out.png");
    ASSERT_EQ(obj.size(), glb.size());
    ASSERT_GT(obj.size(), 0u);

    const double overlap = SilhouetteOverlap(glb, obj);
    const double difference = MeanDifference(glb, obj);
    const double to_flipped = MeanDifference(glb, flipped);
    const double to_inside_out = MeanDifference(glb, inside_out);
    RecordProperty("silhouette_overlap", std::to_string(overlap));
    RecordProperty("mean_difference", std::to_string(difference));
    EXPECT_GT(overlap, 0.98) << "the silhouettes differ";
    EXPECT_LT(difference, 10.0) << "the pictures differ";
    // Closer to the OBJ than to either faulty reference, by a wide margin.
    EXPECT_LT(difference * 3, to_flipped) << "textures look upside down";
    EXPECT_LT(difference * 3, to_inside_out) << "faces look turned inside out";
    std::printf(
        "silhouette overlap %.4f; mean difference to the OBJ %.2f, to its flipped textures %.2f, "
        "to its inside-out faces %.2f; pictures in %s\n",
        overlap, difference, to_flipped, to_inside_out, pictures.string().c_str());
}

}  // namespace
