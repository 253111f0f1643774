// ovx-export run as a user runs it: on the bundled sample and on bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "converter/sdf_conversion.h"
#include "tests/support/bmp_file.h"
#include "tests/support/glb_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using RunResult = testing_support::ProgramRun;

// Each test passes paths relative to `dir` and checks outputs under it, so the program runs inside
// that folder.
RunResult RunExport(const TempDir &dir, const std::string &arguments) {
    return testing_support::RunProgram(dir, "ovx-export", arguments);
}

// An absolute path, which the tests wrap in single quotes so that a space in it keeps it one
// argument.
const std::string kSample = std::string(OVX_SAMPLES_DIR) + "/sample.obj";

TEST(OvxExport, ExportsTheSampleWithItsTexturesBesideTheOutput) {
    TempDir dir;
    const RunResult run = RunExport(dir, "'" + kSample + "' -o out/sample.ovx --keep-sdf");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(FileExists(dir.path() / "out/sample.ovx"));
    EXPECT_TRUE(FileExists(dir.path() / "out/sample.sdf"));
    // The kept scene file keeps its own name; no ".kept" copy may remain.
    EXPECT_FALSE(FileExists(dir.path() / "out/sample.sdf.kept"));
    for (const char *tga :
         {"bricks_24bit.tga", "gradient_8bit.tga", "swirl.tga", "stripes_4bit.tga", "checker_1bit.tga"}) {
        // 18-byte header and 256 x 256 pixels of 3 bytes.
        EXPECT_EQ(ReadFile(dir.path() / "out" / tga).size(), 18u + 256u * 256u * 3u) << tga;
    }
    // Nothing is written beside the sources.
    EXPECT_FALSE(FileExists(std::filesystem::path(OVX_SAMPLES_DIR) / "swirl.tga"));
    // These counts are the summary of the bundled sample. The missing marble.bmp below is only
    // reported, since the run still exits 0.
    EXPECT_NE(run.out.find("6 objects (2 smooth), 243 faces, 6 materials"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("triangles  456"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("textures   5 written"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not found  marble.bmp (material \"Marble\")"), std::string::npos) << run.out;
}

// The converter's workers, each model a chunk of its own, make the file that
// reading on one thread makes.
TEST(OvxExport, TheSampleConvertsToTheSameFileOnWorkerThreads) {
    TempDir dir;
    // This first run only makes sample.sdf; both conversions below read that same file.
    const RunResult run = RunExport(dir, "'" + kSample + "' -o out/sample.ovx --keep-sdf -q");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string sdf = (dir.path() / "out/sample.sdf").string();
    // `alone` uses no workers. `shared` uses two workers with chunk_bytes 1 and
    // parallel_from_bytes 0, and its output must still match byte for byte.
    ovx_converter::ConversionOptions alone, shared;
    alone.workers = 0;
    shared.workers = 2;
    shared.chunk_bytes = 1;
    shared.parallel_from_bytes = 0;
    const std::string one = dir.File("one.ovx"), two = dir.File("two.ovx");
    ASSERT_TRUE(ovx_converter::ConvertSdfFile(sdf.c_str(), one.c_str(), nullptr, alone));
    ASSERT_TRUE(ovx_converter::ConvertSdfFile(sdf.c_str(), two.c_str(), nullptr, shared));
    EXPECT_EQ(ReadFile(one), ReadFile(two));
}

TEST(OvxExport, WithoutKeepTheSdfIsGoneAndTheOutputDefaultsBesideTheScene) {
    TempDir dir;
    WriteFile(dir.File("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // With no -o, the output goes beside the scene as tri.ovx. Without --keep-sdf the intermediate
    // tri.sdf is removed, and -q leaves standard output empty.
    const RunResult run = RunExport(dir, "tri.obj -q");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(FileExists(dir.path() / "tri.ovx"));
    EXPECT_FALSE(FileExists(dir.path() / "tri.sdf"));
    EXPECT_EQ(run.out, "");
}

TEST(OvxExport, AxesAndScaleReachThePositionsThroughTheDialog) {
    // Output axes x, z, -y of the scene's, doubled; the scene file writes x negated.
    TempDir dir;
    // Vertex (1, 2, 3) under x,z,-y becomes (1, 3, -2), doubled to (2, 6, -4), and written as -2 6
    // -4 once x is negated. Likewise (7, 8, 10) becomes -14 20 -16.
    WriteFile(dir.File("tri.obj"), "v 1 2 3\nv 4 5 6\nv 7 8 10\nf 1 2 3\n");
    const RunResult run = RunExport(dir, "tri.obj --axes x,z,-y --scale 2 --keep-sdf -q");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string sdf = ReadFile(dir.path() / "tri.sdf");
    EXPECT_NE(sdf.find("-2.000000 6.000000 -4.000000"), std::string::npos) << sdf;
    EXPECT_NE(sdf.find("-14.000000 20.000000 -16.000000"), std::string::npos);
}

TEST(OvxExport, ADamagedTextureIsSkippedAndNamed) {
    TempDir dir;
    // The file starts like a BMP but holds far fewer bytes than any BMP header needs.
    WriteFile(dir.File("broken.bmp"), "BM this header promises more than the file holds");
    WriteFile(dir.File("scene.mtl"), "newmtl cracked\nmap_Kd broken.bmp\n");
    WriteFile(dir.File("scene.obj"),
              "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl cracked\nf 1 2 3\n");
    const RunResult run = RunExport(dir, "scene.obj -o out/scene.ovx");
    // A damaged texture does not fail the export: it exits 0, names the texture as skipped and
    // writes no TGA for it.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("skipped    broken.bmp (material \"cracked\")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("textures   0 written"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(dir.path() / "out/broken.tga"));
}

// Texture limits the user sets: one 8 x 8 BMP whose pixel data is cut short,
// and one 64 x 64 BMP, exported under each setting.
struct TextureLimitCase {
    // The extra options, the start of the skipped line to look for (empty when nothing may be
    // skipped), and the number of textures written.
    const char *name;
    const char *options;
    const char *skipped;  // what the summary says of the skipped textures, in order
    int written;
};

const TextureLimitCase kTextureLimits[] = {
    {"Defaults", "", "cut.bmp (material \"cut\"): ", 1},
    {"AcceptTruncated", "--accept-truncated", "", 2},
    {"PixelLimit", "--max-texture-pixels=1000", "big.bmp (material \"big\"): ", 0},
    {"PixelLimitAsSize", "--max-texture-pixels 64x64 --accept-truncated", "", 2},
};

class OvxExportTextureLimits : public testing::TestWithParam<TextureLimitCase> {};

TEST_P(OvxExportTextureLimits, SkipWhatPassesThemAndSayWhy) {
    const TextureLimitCase &c = GetParam();
    TempDir dir;
    testing_support::BmpFields cut;
    cut.width = cut.height = 8;
    // Each 8-pixel row is 24 bytes, so 8 * 24 * 3 / 8 = 72 bytes holds three of the eight rows.
    cut.pixels.assign(8 * 24 * 3 / 8, 0x40);  // three of the eight rows
    WriteFile(dir.File("cut.bmp"), testing_support::BuildBmp(cut));
    testing_support::BmpFields big;
    big.width = big.height = 64;
    // 64 * 64 * 3 = 12288 bytes: the full pixel data.
    big.pixels.assign(64 * 64 * 3, 0x80);
    WriteFile(dir.File("big.bmp"), testing_support::BuildBmp(big));
    WriteFile(dir.File("scene.mtl"), "newmtl cut\nmap_Kd cut.bmp\nnewmtl big\nmap_Kd big.bmp\n");
    WriteFile(dir.File("scene.obj"),
              "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl cut\nf 1 2 3\nusemtl big\nf 1 2 3\n");
    const RunResult run = RunExport(dir, "scene.obj -o out/scene.ovx " + std::string(c.options));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("textures   " + std::to_string(c.written) + " written"), std::string::npos)
        << run.out;
    // When no case text is given, the summary must not mention any skipped texture.
    if (*c.skipped == '\0') {
        EXPECT_EQ(run.out.find("skipped"), std::string::npos) << run.out;
        return;
    }
    const std::size_t line = run.out.find(std::string("skipped    ") + c.skipped);
    ASSERT_NE(line, std::string::npos) << run.out;
    // `reason` is the rest of that summary line, up to its newline.
    const std::string reason = run.out.substr(line, run.out.find('\n', line) - line);
    // The reason names what the file announces: its size, or the bytes it lacks.
    if (std::string(c.skipped).rfind("big", 0) == 0) {
        EXPECT_NE(reason.find("64 x 64"), std::string::npos) << reason;
    } else {
        EXPECT_NE(reason.find("truncated"), std::string::npos) << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, OvxExportTextureLimits, testing::ValuesIn(kTextureLimits),
                         [](const testing::TestParamInfo<TextureLimitCase> &param) {
                             return param.param.name;
                         });

// A source TGA the host refuses (interleaved rows: descriptor bit 6) lies at
// the very name the plug-in would write its texture. The plug-in writes nothing
// there, so the final file must not take that file for the texture: its rows
// are the source's, blue first. The summary names the texture once.
TEST(OvxExport, ASkippedTextureLeavesASameNamedSourceFileOut) {
    TempDir dir;
    // Kept as a string so the last check can compare the source file byte for byte.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x40};
    tga.append("\x10\x20\x30\x40\x50\x60", 6);
    WriteFile(dir.File("paint.tga"), tga);
    WriteFile(dir.File("scene.mtl"), "newmtl painted\nmap_Kd paint.tga\n");
    WriteFile(dir.File("scene.obj"),
              "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl painted\nf 1/1 2/1 3/1\n");
    const RunResult run = RunExport(dir, "scene.obj -o scene.ovx");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string skipped = "skipped    paint.tga (material \"painted\")";
    const std::size_t first = run.out.find(skipped);
    EXPECT_NE(first, std::string::npos) << run.out;
    // A second search starting after the first match must find nothing: the texture is named
    // exactly once.
    EXPECT_EQ(run.out.find(skipped, first + 1), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("textures   0 written"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    testing_support::GlbFile glb;
    // The output is read as a glTF binary. With no images and no baseColorTexture, the source TGA
    // was not taken in as the texture.
    ASSERT_TRUE(glb.Parse(ReadFile(dir.path() / "scene.ovx")));
    EXPECT_FALSE(glb.json.contains("images"));
    EXPECT_FALSE(glb.json["materials"][0]["pbrMetallicRoughness"].contains("baseColorTexture"));
    EXPECT_EQ(ReadFile(dir.path() / "paint.tga"), tga);
}

TEST(OvxExport, InfoReportsThePlugInsIdentityAndFileType) {
    TempDir dir;
    // --info needs no scene file.
    const RunResult run = RunExport(dir, "--info");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("name       Orvane3D Exporter"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("version    561"), std::string::npos);
    EXPECT_NE(run.out.find("product    0x10540024"), std::string::npos);
    EXPECT_NE(run.out.find("plug-in    0x493d0024"), std::string::npos);
    EXPECT_NE(run.out.find("file type  0: Orvane3D (*.ovx), extension \"ovx\""), std::string::npos);
}

TEST(OvxExport, LargeFacesAreCutIntoTrianglesByThePluginOrOnReading) {
    TempDir dir;
    WriteFile(dir.File("star.obj"),
              "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\no Star\nf 1 2 3 4 5\n"
              "o Tri\nf 1 2 3\n");
    // By default the five-point face reaches the plug-in whole and is reported. It yields 3
    // triangles, plus 1 from Tri, for 4.
    const RunResult kept = RunExport(dir, "star.obj");
    ASSERT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_NE(
        kept.out.find("polygons   1 faces of more than four points in object \"Star\", cut into triangles"),
        std::string::npos)
        << kept.out;
    EXPECT_NE(kept.out.find("triangles  4\n"), std::string::npos) << kept.out;
    // With --triangulate the faces are cut on reading, so no polygons line appears, but the count
    // is still 4.
    const RunResult split = RunExport(dir, "star.obj --triangulate");
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.out.find("polygons"), std::string::npos) << split.out;
    EXPECT_NE(split.out.find("triangles  4\n"), std::string::npos) << split.out;
}

// One refused run. `obj` is the scene text, `message` must appear on standard error, and `folder`
// defaults to nullptr so the table's rows may leave it out.
struct FailureCase {
    const char *name;
    const char *obj;  // written as bad.obj when not null
    const char *arguments;
    int exit_code;
    const char *message;
    const char *folder = nullptr;  // made first when not null
};

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class OvxExportFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(OvxExportFailure, SaysWhatIsWrongAndWritesNothing) {
    const FailureCase &c = GetParam();
    TempDir dir;
    if (c.obj != nullptr) WriteFile(dir.File("bad.obj"), c.obj);
    if (c.folder != nullptr) std::filesystem::create_directories(dir.path() / c.folder);
    const RunResult run = RunExport(dir, c.arguments);
    // The table expects exit 2 for a bad command line (unknown option, bad axes, no scene) and
    // exit 1 for every problem with the scene or the paths.
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir.path() / "bad.ovx"));
    EXPECT_FALSE(FileExists(dir.path() / "bad.sdf"));
    EXPECT_FALSE(FileExists(dir.path() / "out.ovx"));
}

const FailureCase kFailures[] = {
    {"BadNumber", "v 0 0 0\nv 1 0 nope\n", "bad.obj", 1, "bad.obj:2: bad number 'nope' in v"},
    {"IndexOutOfRange", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "bad.obj", 1,
     "bad.obj:4: vertex index 9 is out of range (3 so far)"},
    {"MissingScene", nullptr, "missing.obj", 1, "missing.obj: cannot open"},
    {"EmptyScene", "", "bad.obj", 1, "bad.obj: holds no faces to export"},
    {"MissingPlugIn", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "bad.obj --plugin nowhere.so", 1,
     "cannot load the plug-in module"},
    {"NotAPlugIn", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
     "bad.obj --plugin '" OVX_BINARY_DIR "/Orvane3D.so'", 1, "is not an exporter plug-in: it lacks MQInit"},
    {"UnknownOption", nullptr, "bad.obj --fast", 2, "unknown option --fast"},
    {"BadAxes", nullptr, "bad.obj --axes x,x,z", 2, "--axes wants three different axes"},
    {"NoScene", nullptr, "", 2, "no scene file given"},
    // Each problem with the paths says what to do about it.
    {"FolderWithoutScenes", nullptr, "scenes -o out/", 1,
     "scenes holds no scene files (--recursive looks in its subfolders too)", "scenes"},
    {"OutputTakenBySdf", kTriangle, "bad.obj -o bad.sdf", 1,
     "the output bad.sdf would be deleted with the intermediate .sdf file of the same name; choose another "
     "extension"},
    {"OutputIsTheScene", kTriangle, "bad.obj -o ./bad.obj", 1,
     "the output ./bad.obj would replace the scene itself; choose another name (such as bad.ovx)"},
    {"FolderCannotBeWritten", kTriangle, "bad.obj -o /proc/out.ovx", 1,
     "cannot write in the output folder /proc ("},
    {"FolderCannotBeMade", kTriangle, "bad.obj -o bad.obj/out.ovx", 1,
     "bad.obj (Not a directory); choose another with -o"},
};

INSTANTIATE_TEST_SUITE_P(BadInput, OvxExportFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// Where the final file goes for each way of naming the output; the file is the
// same glTF binary whatever its name.
struct OutputCase {
    const char *name;
    const char *arguments;
    const char *folder;  // made first when not null
    const char *output;  // where the final file lands, in the test's folder
    const char *note;    // on standard error; empty: nothing there
};

class OvxExportOutput : public testing::TestWithParam<OutputCase> {};

// A reference export of the same scene is made first, so each naming case is checked against it
// byte for byte.
TEST_P(OvxExportOutput, LandsWhereTheUserExpects) {
    const OutputCase &c = GetParam();
    TempDir dir;
    WriteFile(dir.File("tri.obj"), kTriangle);
    if (c.folder != nullptr) std::filesystem::create_directories(dir.path() / c.folder);
    const RunResult reference = RunExport(dir, "tri.obj -o reference.ovx -q");
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    const RunResult run = RunExport(dir, c.arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.path() / c.output), ReadFile(dir.path() / "reference.ovx"));
    // An empty note means standard error must stay empty.
    if (*c.note == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
}

// A trailing separator makes the folder, an existing folder is used even without one, another
// extension is written with a note, and an upper-case .OVX passes without a note.
const OutputCase kOutputs[] = {
    {"FolderBySeparator", "tri.obj -o made/", nullptr, "made/tri.ovx", ""},
    {"ExistingFolder", "tri.obj -o there", "there", "there/tri.ovx", ""},
    {"OtherExtension", "tri.obj -o tri.glb", nullptr, "tri.glb",
     "tri.glb does not end in .ovx; the plug-in writes it all the same, as its Orvane3D (*.ovx) file"},
    {"ExtensionInOtherCase", "tri.obj -o TRI.OVX", nullptr, "TRI.OVX", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, OvxExportOutput, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<OutputCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(OvxExport, AFailedExportTakesBackTheTexturesItWrote) {
    // A folder where the SDF file should go makes the export fail after the
    // texture pass has written its TGA file.
    TempDir dir;
    std::filesystem::copy_file(std::string(OVX_SAMPLES_DIR) + "/swirl.png", dir.File("swirl.png"));
    WriteFile(dir.File("paint.mtl"), "newmtl paint\nmap_Kd swirl.png\n");
    WriteFile(dir.File("scene.obj"), "mtllib paint.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n");
    // A folder in the place of scene.sdf, which must survive the failed export along with old.tga.
    std::filesystem::create_directories(dir.path() / "out/scene.sdf");
    WriteFile(dir.path() / "out/old.tga", "kept");
    const RunResult run = RunExport(dir, "scene.obj -o out/scene.ovx");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("the plug-in could not export"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir.path() / "out/scene.ovx"));
    // swirl.tga was written by the texture pass and must be removed again once the export fails.
    EXPECT_FALSE(FileExists(dir.path() / "out/swirl.tga"));
    // What was there before stays.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "out/scene.sdf"));
    EXPECT_EQ(ReadFile(dir.path() / "out/old.tga"), "kept");
}

TEST(OvxExport, RefusesToReplaceATgaTextureWithItsConvertedCopy) {
    // Exported beside the scene, the TGA the plug-in writes for paint.tga is paint.tga itself.
    TempDir dir;
    // Compared byte for byte after the run, to show the refused export left the file unchanged.
    const std::string original = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18) + "\x10\x20\x30";
    WriteFile(dir.File("paint.tga"), original);
    WriteFile(dir.File("scene.mtl"), "newmtl paint\nmap_Kd paint.tga\n");
    WriteFile(dir.File("scene.obj"), "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n");
    // No -o, so the output goes beside the scene, where the converted texture would land on
    // paint.tga itself.
    const RunResult run = RunExport(dir, "scene.obj");
    // The run is refused with exit 1 before anything is written: the source keeps its bytes and no
    // scene.ovx appears.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("would overwrite the texture"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir.File("paint.tga")), original);
    EXPECT_FALSE(FileExists(dir.path() / "scene.ovx"));
}

}  // namespace
