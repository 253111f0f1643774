/*
 * Tests the texture pass that turns each material's BMP texture into a 256 x 256 true-colour TGA
 * beside the texture's stored name, alone through ConvertTextures and inside the full
 * ExportDocument. Each test binds the host functions in SetUp, builds a standin::Document with
 * materials, writes BMPs into temporary folders and checks which files appear and, where the order
 * matters, which host calls were recorded. WorkingDirectory moves the process into a scratch
 * folder so that relative texture names resolve there. Recording is started and stopped around the
 * calls under test, and TearDown stops it again in case an ASSERT leaves a test early.
 */
#include "export/texture_pass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export/export_document.h"
#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "tests/support/bmp_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::BmpFields;
using testing_support::BuildBmp;
using testing_support::Colour;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A 3 x 2, 24-bit texture whose red differs from its blue.
std::string SmallTexture() {
    BmpFields spec;
    spec.width = 3;
    spec.height = 2;
    // Each row holds 3 pixels of 3 bytes, which is 9 bytes padded with three zeros to 12, the
    // 4-byte row multiple BMP requires, so 2 rows give these 24 bytes.
    spec.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    return BuildBmp(spec);
}

// Runs a test with the working directory in a scratch folder, where relative
// texture names put their TGA files.
class WorkingDirectory {
public:
    // The previous directory is saved before switching, and the destructor restores it. Declared
    // after a TempDir, it is destroyed first, so the process leaves the folder before that folder
    // is removed.
    explicit WorkingDirectory(const std::filesystem::path &path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// Counts how many recorded host calls carry this exact name.
std::size_t CountCalls(const std::string &name) {
    const std::vector<std::string> calls = standin::RecordedCalls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

class TexturePassTest : public testing::Test {
protected:
    // Every test needs the host function table bound, and 1 is the success result this test
    // requires.
    void SetUp() override { ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1); }
    // Stops recording even when an ASSERT returned between a start and a stop, so later tests do
    // not inherit it.
    void TearDown() override { standin::StopRecordingCalls(); }
};

TEST_F(TexturePassTest, DocumentWithoutMaterialsWritesNothing) {
    const TempDir dir;
    const WorkingDirectory cwd(dir.path());
    standin::Document doc;
    // With no materials the pass succeeds and creates nothing in the scratch folder.
    EXPECT_TRUE(ConvertTextures(&doc));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(TexturePassTest, TgaIsWrittenAtTheStoredNameNotWhereTheHostFoundIt) {
    const TempDir documents;
    const TempDir work;
    WriteFile(documents.File("wood.bmp"), SmallTexture());
    standin::Document doc;
    doc.path = documents.File("scene.doc");
    doc.AddMaterial("wood").texture = "wood.bmp";
    const WorkingDirectory cwd(work.path());

    standin::StartRecordingCalls();
    ASSERT_TRUE(ConvertTextures(&doc));
    standin::StopRecordingCalls();
    // One material gives exactly one call of each kind, in this order, and there is no host call
    // for writing the TGA.
    EXPECT_EQ(standin::RecordedCalls(),
              (std::vector<std::string>{"MQDoc_GetMaterialCount", "MQDoc_GetMaterial", "MQMat_GetTextureName",
                                        "MQDoc_FindMappingFile", "MQ_LoadImage"}));
    // The stored name "wood.bmp" is relative, so the TGA lands in the working directory even
    // though the host found the BMP beside the document.
    EXPECT_TRUE(FileExists(work.File("wood.tga")));
    EXPECT_FALSE(FileExists(documents.File("wood.tga")));
    const std::string tga = ReadFile(work.File("wood.tga"));
    // 18 header bytes plus 256 rows of 256 pixels at 3 bytes each, that is 768 bytes per row.
    ASSERT_EQ(tga.size(), 18u + 256 * 768);
    // The bottom-left pixel keeps its colour through the resampling, as red, green, blue.
    EXPECT_EQ(tga.substr(18, 3), std::string("\x03\x02\x01", 3));
}

TEST_F(TexturePassTest, SkippedMaterialsWriteNothingAndDoNotFail) {
    const TempDir dir;
    const WorkingDirectory cwd(dir.path());
    standin::Document doc;
    doc.materials.emplace_back();  // an empty slot
    doc.AddMaterial("plain");      // no texture
    doc.AddMaterial("lost").texture = "lost.bmp";
    WriteFile(dir.File("broken.bmp"), "BM not an image");
    doc.AddMaterial("broken").texture = "broken.bmp";
    // An empty slot, a material with no texture, a texture that cannot be found and one that does
    // not load are each skipped, and the pass still reports success.
    EXPECT_TRUE(ConvertTextures(&doc));
    EXPECT_FALSE(FileExists(dir.File("lost.tga")));
    EXPECT_FALSE(FileExists(dir.File("broken.tga")));
}

TEST_F(TexturePassTest, SameTextureTwiceIsConvertedTwiceToTheSameFile) {
    const TempDir dir;
    WriteFile(dir.File("a.bmp"), SmallTexture());
    standin::Document doc;
    doc.AddMaterial("one").texture = dir.File("a.bmp");
    ASSERT_TRUE(ConvertTextures(&doc));
    const std::string once = ReadFile(dir.File("a.tga"));

    doc.AddMaterial("two").texture = dir.File("a.bmp");
    standin::StartRecordingCalls();
    ASSERT_TRUE(ConvertTextures(&doc));
    standin::StopRecordingCalls();
    // Only the second pass is recorded. It loads the image once per material, 2 in all, so nothing
    // is reused between the two names.
    EXPECT_EQ(CountCalls("MQ_LoadImage"), 2u);
    // The second conversion overwrites a.tga with the same bytes as the first.
    EXPECT_EQ(ReadFile(dir.File("a.tga")), once);
}

// The second texture's TGA folder does not exist: the pass stops there and the
// export ends with 0 before the scene file is made.
TEST_F(TexturePassTest, FailedSecondWriteStopsTheExport) {
    const TempDir dir;
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp"}) WriteFile(dir.File(name), SmallTexture());
    standin::Document doc;
    doc.path = dir.File("scene.doc");
    doc.AddMaterial("a").texture = dir.File("a.bmp");
    doc.AddMaterial("b").texture = dir.File("missing/b.bmp");  // found beside the document
    doc.AddMaterial("c").texture = dir.File("c.bmp");

    standin::StartRecordingCalls();
    // The TGA for "missing/b.bmp" would go into a folder that does not exist. Material a is
    // written, b is loaded but fails to write, and c is never reached.
    EXPECT_EQ(ExportDocument(dir.File("scene.sdf").c_str(), &doc), 0);
    standin::StopRecordingCalls();
    EXPECT_TRUE(FileExists(dir.File("a.tga")));
    EXPECT_FALSE(FileExists(dir.File("c.tga")));
    EXPECT_EQ(CountCalls("MQ_LoadImage"), 2u);
    // No file dialog call is recorded, so the export never reaches that call.
    EXPECT_EQ(CountCalls("MQ_ShowFileDialog"), 0u);
    EXPECT_FALSE(FileExists(dir.File("scene.sdf")));
}

// A name whose ".tga" form cannot fit the 256-character buffer would have its
// TGA written under a name the scene does not use: the export ends instead.
TEST_F(TexturePassTest, TgaPathThatDoesNotFitEndsThePass) {
    const TempDir dir;
    const WorkingDirectory cwd(dir.path());
    const std::string name(253, 't');  // found as named; with ".tga" it needs 258 characters
    WriteFile(dir.File(name), SmallTexture());
    standin::Document doc;
    doc.AddMaterial("long").texture = name;
    EXPECT_FALSE(ConvertTextures(&doc));
    // The full export fails the same way and never creates the scene file.
    EXPECT_EQ(ExportDocument(dir.File("scene.sdf").c_str(), &doc), 0);
    EXPECT_FALSE(FileExists(dir.File("scene.sdf")));
}

// 512 x 128, 8 bits, bottom-up: the lower half of the picture is colour 1, the
// upper half colour 2. The TGA holds 256 x 256 true-colour pixels, bottom row
// first, each as red, green, blue.
TEST_F(TexturePassTest, BottomUpEightBitTextureBecomesATrueColourSquare) {
    BmpFields spec;
    spec.width = 512;
    spec.height = 128;
    spec.bits = 8;
    spec.clr_used = 3;
    spec.palette = {Colour{0, 0, 0}, Colour{10, 20, 30}, Colour{200, 150, 100}};
    // The BMP is bottom-up, so the first 64 stored rows are the lower half of the picture (index
    // 1) and the last 64 are the upper half (index 2).
    for (int row = 0; row < 128; ++row) spec.pixels.insert(spec.pixels.end(), 512, row < 64 ? 1 : 2);
    const TempDir dir;
    WriteFile(dir.File("t.bmp"), BuildBmp(spec));
    standin::Document doc;
    doc.AddMaterial("m").texture = dir.File("t.bmp");
    ASSERT_TRUE(ConvertTextures(&doc));

    const std::string tga = ReadFile(dir.File("t.tga"));
    ASSERT_EQ(tga.size(), 18u + 256 * 768);
    EXPECT_EQ(tga.substr(0, 18), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\0\x01\0\x01\x18\0", 18));
    std::string bottom;
    std::string top;
    for (int x = 0; x < 256; ++x) {
        bottom += std::string("\x1e\x14\x0a", 3);
        top += std::string("\x64\x96\xc8", 3);
    }
    // The first TGA row is the picture's bottom row, and the row at offset 18 + 255 x 768 is its
    // top row.
    EXPECT_EQ(tga.substr(18, 768), bottom);
    EXPECT_EQ(tga.substr(18 + 255 * 768, 768), top);
}

TEST_F(TexturePassTest, BottomUpAndTopDownTexturesGiveIdenticalFiles) {
    BmpFields up;
    up.width = 5;
    up.height = 3;
    up.bits = 24;
    // Each row is 5 pixels of 3 bytes, 15 bytes padded to 16, so 3 rows need 48 bytes.
    for (int i = 0; i < 48; ++i) up.pixels.push_back(static_cast<std::uint8_t>(i * 5));
    BmpFields down = up;
    // A negative height marks a top-down BMP, so the same rows are copied in reverse order: the
    // last row of up becomes the first row of down.
    down.height = -3;
    down.pixels.clear();
    for (int row = 2; row >= 0; --row)
        down.pixels.insert(down.pixels.end(), up.pixels.begin() + row * 16,
                           up.pixels.begin() + row * 16 + 16);
    const TempDir dir;
    WriteFile(dir.File("up.bmp"), BuildBmp(up));
    WriteFile(dir.File("down.bmp"), BuildBmp(down));
    standin::Document doc;
    doc.AddMaterial("up").texture = dir.File("up.bmp");
    doc.AddMaterial("down").texture = dir.File("down.bmp");
    ASSERT_TRUE(ConvertTextures(&doc));
    const std::string a = ReadFile(dir.File("up.tga"));
    EXPECT_EQ(a.size(), 18u + 256 * 768);
    // Both orientations describe the same picture, so the two TGAs must match byte for byte.
    EXPECT_EQ(a, ReadFile(dir.File("down.tga")));
}

}  // namespace
