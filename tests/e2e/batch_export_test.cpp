// ovx-export on many scenes at once: each lands in the output folder with its
// own textures, failures are reported per scene, and the JSON report says the
// same as the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Each test passes paths relative to `dir` and then looks for outputs under `dir`, so the program
// must run inside that folder.
ProgramRun RunExport(const TempDir &dir, const std::string &arguments) {
    return testing_support::RunProgram(dir, "ovx-export", arguments);
}

// Three vertices and one face: the smallest scene with a face to export, counted as one triangle.
const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Two scenes whose materials name a texture of the same name, paint.png, in
// two folders: a red one and the bundled swirl.
class BatchExport : public testing::Test {
protected:
    // Both scenes get the same material file and geometry and differ only in the file behind
    // paint.png. Scene a gets a copy of a BMP sample under that .png name, and scene b gets the
    // PNG swirl. Both would export to paint.tga, so a texture that leaks from one scene into the
    // other shows up as equal contents.
    void SetUp() override {
        for (const char *scene : {"a", "b"}) {
            const fs::path folder = dir_.path() / "in" / scene;
            fs::create_directories(folder);
            WriteFile(folder / "paint.mtl", "newmtl paint\nmap_Kd paint.png\n");
            WriteFile(folder / (std::string(scene) + ".obj"),
                      "mtllib paint.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n");
        }
        // copy_file with default options throws if the target exists, so these copies must run
        // once, after the loop has made both folders.
        fs::copy_file(std::string(OVX_SAMPLES_DIR) + "/swirl.png", dir_.path() / "in/b/paint.png");
        fs::copy_file(std::string(OVX_SAMPLES_DIR) + "/bricks_24bit.bmp", dir_.path() / "in/a/paint.png");
    }
    TempDir dir_;
};

TEST_F(BatchExport, EachSceneKeepsItsOwnTextures) {
    // Two scenes, a folder output marked by its trailing separator, -j 2, and a JSON report
    // written next to the inputs.
    const ProgramRun run = RunExport(dir_, "in/a/a.obj in/b/b.obj -o out/ -j 2 --report report.json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(FileExists(dir_.path() / "out/a.ovx"));
    EXPECT_TRUE(FileExists(dir_.path() / "out/b.ovx"));
    const std::string a = ReadFile(dir_.path() / "out/a_textures/paint.tga");
    const std::string b = ReadFile(dir_.path() / "out/b_textures/paint.tga");
    // 18 + 256 x 256 x 3 = 196626 bytes for each. Because the sizes are equal, only the EXPECT_NE
    // below can tell that each scene kept its own texture.
    EXPECT_EQ(a.size(), 18u + 256u * 256u * 3u);
    EXPECT_EQ(b.size(), 18u + 256u * 256u * 3u);
    EXPECT_NE(a, b);
    // Nothing else: no working folders, no texture at the top.
    std::size_t entries = 0;
    // The expected four entries are a.ovx, b.ovx, a_textures and b_textures. Any leftover working
    // folder, or a paint.tga written at the top, raises the count.
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir_.path() / "out")) ++entries;
    EXPECT_EQ(entries, 4u);
    // The spaces after "ok" are part of the table's column layout and must match exactly.
    EXPECT_NE(run.out.find("ok      in/a/a.obj -> "), std::string::npos) << run.out;
    // The totals add one triangle from each scene.
    EXPECT_NE(run.out.find("2 scenes: 2 converted, 0 failed; 2 triangles"), std::string::npos) << run.out;

    std::ifstream in(dir_.File("report.json"));
    // parse throws on a missing or malformed report, and that fails the test.
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["converted"], 2);
    EXPECT_EQ(report["failed"], 0);
    ASSERT_EQ(report["scenes"].size(), 2u);
    // The first entry is scene a, the first on the command line. Its input stays as typed, while
    // its output paths are absolute, built on the temp folder.
    const nlohmann::json &first = report["scenes"][0];
    EXPECT_EQ(first["input"], "in/a/a.obj");
    EXPECT_EQ(first["output"], (dir_.path() / "out/a.ovx").string());
    EXPECT_EQ(first["textures_folder"], (dir_.path() / "out/a_textures").string());
    EXPECT_EQ(first["objects"], 1);
    EXPECT_EQ(first["triangles"], 1);
    EXPECT_EQ(first["materials"], 1);
    EXPECT_EQ(first["textures_written"], nlohmann::json::array({"paint.tga"}));
    EXPECT_EQ(first["faces_triangulated"], 0);
    EXPECT_TRUE(first["stage_seconds"].contains("export"));
    // The report must record a nonzero peak memory for the scene.
    EXPECT_GT(first["peak_memory_kib"], 0);
}

TEST_F(BatchExport, AFailedSceneIsNamedAndTheOthersAreExported) {
    // broken.obj sits beside a.obj, so giving the folder in/a finds both; its second line holds
    // the bad number.
    WriteFile(dir_.path() / "in/a/broken.obj", "v 0 0 0\nv 1 0 nope\n");
    const ProgramRun run = RunExport(dir_, "in/a -o out --report report.json");
    // One failed scene makes the whole run exit 1, even though the other scene is still exported.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("failed  in/a/broken.obj: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("broken.obj:2: bad number 'nope' in v"), std::string::npos) << run.err;
    // The failure goes to standard error, while the summary on standard output still counts both
    // scenes.
    EXPECT_NE(run.out.find("2 scenes: 1 converted, 1 failed"), std::string::npos) << run.out;
    EXPECT_TRUE(FileExists(dir_.path() / "out/a.ovx"));
    EXPECT_FALSE(FileExists(dir_.path() / "out/broken.ovx"));
    std::ifstream in(dir_.File("report.json"));
    const nlohmann::json report = nlohmann::json::parse(in);
    ASSERT_EQ(report["scenes"].size(), 2u);
    // The test expects broken.obj to be listed after a.obj, with ok false and the parser's message
    // as its error.
    EXPECT_EQ(report["scenes"][1]["ok"], false);
    EXPECT_NE(report["scenes"][1]["error"].get<std::string>().find("bad number 'nope'"), std::string::npos);
}

TEST_F(BatchExport, RecursiveKeepsTheSubfolders) {
    // With --recursive and the input folder "in", each subfolder is mirrored under out; -q leaves
    // standard output empty.
    const ProgramRun run = RunExport(dir_, "in -o out --recursive -q");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FileExists(dir_.path() / "out/a/a.ovx"));
    // The textures folder sits beside the scene's output, inside the mirrored subfolder.
    EXPECT_TRUE(FileExists(dir_.path() / "out/b/b_textures/paint.tga"));
}

// A single scene with a file output still writes the report, in the same shape, with one entry.
TEST(OvxExportReport, OneSceneWritesTheSameReport) {
    TempDir dir;
    WriteFile(dir.File("tri.obj"), kTriangle);
    const ProgramRun run = RunExport(dir, "tri.obj -o out/tri.ovx -q --report report.json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::ifstream in(dir.File("report.json"));
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["converted"], 1);
    ASSERT_EQ(report["scenes"].size(), 1u);
    EXPECT_EQ(report["scenes"][0]["triangles"], 1);
    EXPECT_EQ(report["scenes"][0]["output"], (dir.path() / "out/tri.ovx").string());
}

// One refused batch: a test name, the argument line, and text that must appear on standard error.
struct BatchFailure {
    const char *name;
    const char *arguments;
    const char *message;
};

class BatchRefused : public testing::TestWithParam<BatchFailure> {};

// The files serve every case: two scenes with no folder output, an existing file given as the
// output, one.obj and other/one.obj sharing a base name, and a folder with no scenes.
TEST_P(BatchRefused, SaysWhatToDo) {
    TempDir dir;
    WriteFile(dir.File("one.obj"), kTriangle);
    WriteFile(dir.File("two.obj"), kTriangle);
    fs::create_directories(dir.path() / "other");
    WriteFile(dir.path() / "other/one.obj", kTriangle);
    fs::create_directories(dir.path() / "empty");
    WriteFile(dir.File("file.txt"), "");
    const ProgramRun run = RunExport(dir, GetParam().arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Every refusal comes before anything is written, so not even the output folder is made.
    EXPECT_FALSE(FileExists(dir.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRefused,
    testing::Values(BatchFailure{"NoOutputFolder", "one.obj two.obj",
                                 "several scenes go into a folder: add -o OUTDIR/"},
                    BatchFailure{"OutputIsAFile", "one.obj two.obj -o file.txt",
                                 "file.txt is a file; several scenes go into a folder: -o OUTDIR/"},
                    BatchFailure{"SameName", "one.obj other/one.obj -o out",
                                 "one.obj and other/one.obj would both become"},
                    BatchFailure{"FolderWithoutScenes", "empty -o out", "empty holds no scene files"}),
    [](const testing::TestParamInfo<BatchFailure> &param_info) {
        // The case name becomes the test's name, so each name must be unique and a valid
        // identifier.
        return std::string(param_info.param.name);
    });

}  // namespace
