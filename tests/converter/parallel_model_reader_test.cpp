// Parsing the models on worker threads must not change anything a user sees:
// the final file's bytes, the warnings and every error with its line are what
// reading on one thread gives, wherever the chunks are cut.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/sdf_conversion.h"
#include "tests/support/sdf_text.h"
#include "tests/support/temp_dir.h"

namespace {

using ovx_converter::ConversionOptions;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::SdfText;
using testing_support::TempDir;
using testing_support::TextMaterial;
using testing_support::TextModel;
using testing_support::WriteFile;

struct Outcome {
    bool converted = false;
    std::string errors;
    std::string bytes;  // the final file; empty when there is none

    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os) {
    *os << (o.converted ? "converted, " : "failed, ") << o.bytes.size() << " bytes, errors:\n" << o.errors;
}

Outcome Convert(const TempDir &dir, const std::string &sdf, const ConversionOptions &options) {
    const std::string out = dir.File("scene.ovx");
    std::filesystem::remove(out);
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.converted = ovx_converter::ConvertSdfFile(sdf.c_str(), out.c_str(), nullptr, options);
    outcome.errors = testing::internal::GetCapturedStderr();
    if (FileExists(out)) outcome.bytes = ReadFile(out);
    return outcome;
}

ConversionOptions Alone() {
    ConversionOptions options;
    options.workers = 0;
    return options;
}

ConversionOptions Shared(unsigned workers, std::size_t chunk_bytes) {
    ConversionOptions options;
    options.workers = workers;
    options.chunk_bytes = chunk_bytes;
    options.parallel_from_bytes = 0;
    return options;
}

// Models of different sizes, some with a texture that is not there, so that
// warnings name lines all through the file, and some with `texture`, which is
// there where the test writes it.
std::string ManyModels(int count, const std::string &texture) {
    std::vector<TextModel> models;
    for (int m = 0; m < count; ++m) {
        TextModel model;
        model.name = "part " + std::to_string(m);
        model.materials = {TextMaterial{"plain", {0.5f, 0.5f, 1}, 0, 5, "", 1}};
        if (m % 3 == 0) model.materials.push_back(TextMaterial{"decal", {1, 1, 1}, 0, 5, "missing.tga", 1});
        if (m % 3 == 1) model.materials.push_back(TextMaterial{"paint", {1, 1, 1}, 0, 5, texture, 1});
        const int triangles = 1 + (m * 7) % 23;
        for (int t = 0; t < triangles; ++t) {
            for (int k = 0; k < 3; ++k) {
                model.positions.push_back({static_cast<float>(-t - m), static_cast<float>(k), 0.25f * k});
                model.normals.push_back({0, 0, 1});
                model.texcoords.push_back({0.5f * k, 0.25f * t});
            }
            model.triangles.push_back({3 * t, 3 * t + 2, 3 * t + 1});
            model.materials_of_triangles.push_back(m % 3 == 2 ? 0 : t % 2);
        }
        models.push_back(model);
    }
    return SdfText(models);
}

const ConversionOptions kShared[] = {Shared(2, 1), Shared(2, 700), Shared(3, 4096), Shared(1, 1 << 20)};

// A 1 x 1 texture as the plug-in writes it: a 24-bit TGA holding one red pixel.
std::string OnePixelTga() {
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0, 0, '\xff'};
}

// Workers weld each model ahead of its turn, guessing that its textures can
// be used: the guess must neither show in the file where it holds nor where
// the texture is missing.
TEST(ParallelModelReaderTest, WritesTheSameFileAndWarningsAsOneThread) {
    const TempDir dir;
    const std::string sdf = dir.File("scene.sdf");
    WriteFile(dir.File("paint.tga"), OnePixelTga());
    WriteFile(sdf, ManyModels(60, dir.File("paint.tga")));
    const Outcome alone = Convert(dir, sdf, Alone());
    ASSERT_TRUE(alone.converted) << alone.errors;
    ASSERT_NE(alone.errors.find("missing.tga"), std::string::npos) << "the scene should warn";
    ASSERT_EQ(alone.errors.find("paint.tga"), std::string::npos) << alone.errors;
    ASSERT_NE(alone.bytes.find("TEXCOORD_0"), std::string::npos) << "the scene should show a texture";
    for (const ConversionOptions &options : kShared) {
        EXPECT_EQ(Convert(dir, sdf, options), alone)
            << options.workers << " workers, chunks of " << options.chunk_bytes;
    }
}

// Faults in the middle of the file, some of them where a chunk may be cut.
struct Fault {
    const char *name;
    std::string (*apply)(std::string text);
};

std::string::size_type NthModel(const std::string &text, int n) {
    std::string::size_type at = 0;
    for (int i = 0; i <= n; ++i) at = text.find("\nModel", at + 1);
    return at + 1;
}

const Fault kFaults[] = {
    {"cut short mid-line", [](std::string t) { return t.substr(0, t.size() * 3 / 5); }},
    {"cut short after a Model line", [](std::string t) { return t.substr(0, NthModel(t, 40) + 8); }},
    {"a line that starts with Model inside a model",
     [](std::string t) { return t.insert(t.find("Positions[", NthModel(t, 20)), "Model \r\n"); }},
    {"an index out of range",
     [](std::string t) { return t.replace(t.find("\t0 2 1 /*", NthModel(t, 33)), 6, "\t0 2 999"); }},
    // A count the rest of the file could hold, but not the rest of a chunk.
    {"a large count in an early model",
     [](std::string t) {
         const auto at = t.find("Positions[", NthModel(t, 2));
         const auto end = t.find(']', at);
         return t.replace(at, end - at + 1, "Positions[" + std::to_string(t.size() / 40) + "]");
     }},
    {"a model left open before the next", [](std::string t) { return t.erase(NthModel(t, 45) - 20, 20); }},
};

void PrintTo(const Fault &fault, std::ostream *os) {
    *os << fault.name;
}

std::string FaultTestName(const testing::TestParamInfo<Fault> &fault) {
    std::string name;
    for (const char c : std::string(fault.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class ParallelFaultTest : public testing::TestWithParam<Fault> {};

TEST_P(ParallelFaultTest, IsReportedAsOneThreadReportsIt) {
    const TempDir dir;
    const std::string sdf = dir.File("scene.sdf");
    WriteFile(sdf, GetParam().apply(ManyModels(60, "absent.tga")));
    const Outcome alone = Convert(dir, sdf, Alone());
    EXPECT_FALSE(alone.converted);
    EXPECT_NE(alone.errors.find("scene.sdf:"), std::string::npos) << alone.errors;
    for (const ConversionOptions &options : kShared) {
        EXPECT_EQ(Convert(dir, sdf, options), alone)
            << options.workers << " workers, chunks of " << options.chunk_bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ParallelFaultTest, testing::ValuesIn(kFaults), FaultTestName);

// One model long enough that an idle worker reads its normals and texture
// coordinates ahead of the worker on the model, which takes them on its way;
// a short one after it warns about its texture, on a line counted past them.
std::string LongModel() {
    TextModel model;
    model.name = "hull";
    model.materials = {TextMaterial{"plain", {0.5f, 0.5f, 1}, 0, 5, "", 1}};
    constexpr int kTriangles = 23000;  // 69,000 normals and texture coordinates
    for (int t = 0; t < kTriangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            model.positions.push_back({static_cast<float>(t % 97), static_cast<float>(k), 0.5f * (t / 97)});
            model.normals.push_back({0.6f, 0, k == 0 ? 0.8f : -0.8f});
            model.texcoords.push_back({0.25f * k, 0.001f * t});
        }
        model.triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
        model.materials_of_triangles.push_back(0);
    }
    TextModel decal = model;
    decal.name = "decal";
    decal.materials = {TextMaterial{"decal", {1, 1, 1}, 0, 5, "missing.tga", 1}};
    decal.positions.resize(3);
    decal.normals.resize(3);
    decal.texcoords.resize(3);
    decal.triangles.resize(1);
    decal.materials_of_triangles.resize(1);
    return SdfText({model, decal});
}

std::string::size_type Within(const std::string &text, const char *array, double fraction) {
    const auto start = text.find(array), end = text.find("} /*", start);
    return start + static_cast<std::string::size_type>(fraction * static_cast<double>(end - start));
}

const Fault kLongModelCases[] = {
    {"whole", [](std::string t) { return t; }},
    {"a bad number amid the normals",
     [](std::string t) {
         return t.replace(t.find("0.600000", Within(t, "\tNormals[", 0.5)), 8, "0.6x0000");
     }},
    // The array holds what its own count says, but not what MeshFormat says.
    {"normals counted other than MeshFormat counts",
     [](std::string t) {
         const auto end = t.find("} /* Normals", t.find("\tNormals["));
         const auto last = t.rfind("Point3", end);
         t.erase(last, end - last);
         return t.replace(t.find("\tNormals[69000]"), 16, "\tNormals[68999]");
     }},
    {"cut short amid the texture coordinates",
     [](std::string t) { return t.substr(0, Within(t, "\tTexCoords[", 0.7)); }},
    {"an entry too many in the texture coordinates",
     [](std::string t) {
         const auto end = t.find("} /* TexCoords", t.find("\tTexCoords["));
         return t.insert(end, "Point2 \r\n{ \r\n0.000000 0.000000 \r\n} \r\n");
     }},
};

class LongModelTest : public testing::TestWithParam<Fault> {};

TEST_P(LongModelTest, IsReadAsOneThreadReadsIt) {
    const TempDir dir;
    const std::string sdf = dir.File("scene.sdf");
    WriteFile(sdf, GetParam().apply(LongModel()));
    const Outcome alone = Convert(dir, sdf, Alone());
    if (std::string(GetParam().name) == "whole") {
        ASSERT_TRUE(alone.converted) << alone.errors;
        ASSERT_NE(alone.errors.find("missing.tga"), std::string::npos) << "the scene should warn";
    }
    for (const ConversionOptions &options : {Shared(2, 1 << 20), Shared(3, 1)}) {
        EXPECT_EQ(Convert(dir, sdf, options), alone)
            << options.workers << " workers, chunks of " << options.chunk_bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongModelTest, testing::ValuesIn(kLongModelCases), FaultTestName);

}  // namespace
