// Every malformed SDF file is refused with result 0, leaves nothing at the
// output path and says on one line of standard error where and what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "converter/save_ovx_file.h"
#include "converter/sdf_conversion.h"
#include "converter/sdf_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::TempDir;

// One fixture file, the line its error must name, and a fragment that the message must contain.
struct MalformedCase {
    const char *file;
    long line;  // 0: the message names no line
    const char *message;
};

// gtest names a failing parameter by its fixture file instead of dumping the struct's bytes.
void PrintTo(const MalformedCase &c, std::ostream *os) {
    *os << c.file;
}

class MalformedSdfTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSdfTest, GivesZeroNoFileAndOneLineNamingTheProblem) {
    const MalformedCase &c = GetParam();
    const TempDir dir;
    const std::string sdf = std::string(OVX_TEST_DATA_DIR) + "/" + c.file;
    const std::string out = dir.File("scene.ovx");

    testing::internal::CaptureStderr();
    const int result = SaveOVXFile(sdf.c_str(), out.c_str());
    const std::string error = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(FileExists(out));
    EXPECT_FALSE(FileExists(out + ".part"));
    const std::string where = c.line > 0 ? sdf + ":" + std::to_string(c.line) + ": " : sdf + ": ";
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Stops the test before the next check, where an empty capture would make size() - 1 wrap
    // around to npos and pass by accident.
    ASSERT_FALSE(error.empty());
    // The single line feed must be the final byte.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "more than one line: " << error;

    // Parsed on worker threads, each model a chunk of its own, it is reported alike.
    ovx_converter::ConversionOptions shared;
    shared.workers = 2;
    shared.chunk_bytes = 1;
    shared.parallel_from_bytes = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ovx_converter::ConvertSdfFile(sdf.c_str(), out.c_str(), nullptr, shared));
    // The parallel run must print exactly what the serial run printed, byte for byte.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), error);

    // The reader on its own finds the same fault on the same line.
    ovx_converter::SdfReader reader;
    ovx_converter::SdfSceneHead head;
    ovx_converter::SdfModel model;
    // A failure in Open or ReadHead already counts, as for missing.sdf and empty.sdf.
    bool failed = !reader.Open(sdf.c_str()) || !reader.ReadHead(&head);
    // Reads models until one fails or the file ends; a file that reaches its end cleanly leaves
    // `failed` false and the next check fails.
    while (!failed) {
        const ovx_converter::SdfReader::Step step = reader.ReadModel(&model);
        failed = step == ovx_converter::SdfReader::Step::kFailed;
        if (step == ovx_converter::SdfReader::Step::kEnd) break;
    }
    EXPECT_TRUE(failed);
    // The reader's own line must match the line the message showed, 0 for a file that never
    // opened.
    EXPECT_EQ(reader.error_line(), c.line);
    EXPECT_NE(reader.error().find(c.message), std::string::npos) << reader.error();
}

const MalformedCase kCases[] = {
    {"empty.sdf", 1, "expected \"SDFFile\", found the end of the file"},
    {"garbage.sdf", 1, "expected \"SDFFile\", found \""},
    {"truncated.sdf", 213, "expected a number, found the end of the file"},
    {"wrong_face_count.sdf", 178, "FacePositions announces 3 entries, MeshFormat 2"},
    {"position_index_out_of_range.sdf", 180,
     "FacePositions entry 1 names index 7, but Positions holds 4 entries"},
    {"negative_index.sdf", 180, "FacePositions entry 1 names index -1, but Positions holds 4 entries"},
    {"material_index_out_of_range.sdf", 195,
     "FaceMaterials entry 1 names index 1, but MaterialArray holds 1 entry"},
    {"too_few_positions.sdf", 215, "Positions ends after 4 of its 5 entries"},
    {"too_many_positions.sdf", 211, "Positions holds more entries than its count 3"},
    {"bad_number.sdf", 205, "expected a number, found \"-1.0x0000\""},
    {"not_a_number.sdf", 205, "expected a number, found \"nan\""},
    {"huge_count.sdf", 197,
     "Positions announces 2000000000 entries, more than the rest of the file can hold"},
    {"count_beyond_32_bits.sdf", 166, "Num Faces 99999999999 is out of range"},
    {"unterminated_name.sdf", 82, "a name without its closing quote"},
    {"unsupported_version.sdf", 6, "version 2 is not supported"},
    {"garbage_after_model.sdf", 273, "expected a Model block or the end of the file, found \"Mod3l\""},
    {"missing.sdf", 0, "cannot open the file"},
};

// Each entry of kCases becomes a test of its own, reported under its file name.
INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedSdfTest, testing::ValuesIn(kCases));

}  // namespace
