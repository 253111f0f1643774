// Reads an SDF scene file strictly: the head blocks once, then one Model block at
// a time, checking every count against its entries and every index against the
// array it points into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/sdf_block_reader.h"
#include "converter/sdf_scene.h"
#include "converter/sdf_tokenizer.h"

namespace ovx_converter {

// A long array of points that another thread read ahead of the reader whose
// model holds it (see SdfReader::ReadPointArrayAhead).
struct SdfArrayPiece {
    std::vector<float> values;
    std::uint32_t count = 0;  // as its head announced
    std::uint64_t end = 0;    // the file offset just past its closing brace
    long lines = 0;           // the line feeds from its first token to its last
};

// Where a reader asks for arrays read ahead of it.
class SdfArraysAhead {
public:
    virtual ~SdfArraysAhead() = default;
    // The array whose head starts at file offset `offset`, where one was read
    // there without fault and announced `count` entries; null: read it yourself.
    // The piece stays valid until the next call.
    virtual SdfArrayPiece *Take(std::uint64_t offset, std::uint32_t count) = 0;
};

class SdfReader {
public:
    SdfReader() : tokenizer_(file_) {}
    // Reads from `text`, which another reader owns (a stretch of the file for
    // a worker), instead of a file of its own: Open is then not called.
    explicit SdfReader(SdfBlockReader &text) : tokenizer_(text) {}

    // Opens the file. False, with error() set, when it cannot be opened.
    bool Open(const char *path);

    // Reads the SDFFile, Camera, Light and Group blocks, which open every file.
    bool ReadHead(SdfSceneHead *head);

    enum class Step { kModel, kEnd, kFailed };
    // Reads the next Model block into `model`, reusing its buffers. kEnd when the
    // file ends cleanly after the last model.
    Step ReadModel(SdfModel *model);

    // Long arrays of points may be taken from `ahead` instead of read here.
    void set_arrays_ahead(SdfArraysAhead *ahead) { ahead_ = ahead; }
    // Reads one array of points from its head on, whatever its count, as
    // ReadModel would read it there; for a thread that reads ahead. False on
    // any fault, which is then left to the reader of the model.
    bool ReadPointArrayAhead(std::string_view keyword, std::string_view entry_word, std::uint32_t per_entry,
                             SdfArrayPiece *piece);

    // Hands the text after the last token read to a reader that shares the
    // models out among threads (see SdfTokenizer::TakeText); after that, only
    // TakeText may be called. A failure to read on sets error().
    bool TakeText(std::string_view *text, std::uint64_t *bytes_left);
    // File bytes not yet read.
    std::uint64_t bytes_left() const { return tokenizer_.bytes_left(); }
    // The size the opened file had when it was opened.
    std::uint64_t file_size() const { return file_.file_size(); }
    // The line of the last token read; at the end of the text, its last line.
    long line() const { return tokenizer_.line(); }

    // After a failure: the line it was found on (0 for the file as a whole) and
    // what is wrong, as one line of text.
    long error_line() const { return error_line_; }
    const std::string &error() const { return error_; }

private:
    bool Fail(std::string message);
    bool FailFromTokenizer();
    bool Expect(SdfTokenKind kind, std::string_view word, const char *what);
    bool ExpectWord(std::string_view word) { return Expect(SdfTokenKind::kWord, word, nullptr); }
    bool ExpectOpen() { return Expect(SdfTokenKind::kOpen, "{", nullptr); }
    bool ExpectClose() { return Expect(SdfTokenKind::kClose, "}", nullptr); }
    bool ReadName(std::string *name);
    bool ReadFloat(float *value);
    bool ReadInteger(std::int64_t *value, std::int64_t low, std::int64_t high, const char *what);
    bool ReadTripleBlock(std::array<float, 3> *values);
    bool ReadNodeHead(SdfNode *node);
    bool ReadArrayHead(std::string_view keyword, std::uint64_t min_entry_bytes, std::uint32_t *count);
    bool EntryStart(std::string_view keyword, std::uint32_t index, std::uint32_t count);
    bool ArrayEnd(std::string_view keyword, std::uint32_t count);
    // Reads an array's head, checks it announces the MeshFormat's `count`, and
    // sizes `out` for count x per_entry values.
    template <typename Value>
    bool BeginMeshArray(std::string_view keyword, std::uint64_t min_entry_bytes, std::uint32_t count,
                        std::uint32_t per_entry, std::vector<Value> *out);
    bool ReadMaterial(SdfMaterial *material);
    bool ReadMaterialArray(std::vector<SdfMaterial> *materials);
    bool ReadMesh(SdfMesh *mesh);
    bool ReadIndexArray(std::string_view keyword, std::uint32_t count, std::uint32_t per_entry,
                        std::uint32_t limit, std::string_view limit_name, std::vector<std::uint32_t> *out);
    bool ReadPointArray(std::string_view keyword, std::string_view entry_word, std::uint32_t count,
                        std::uint32_t per_entry, std::vector<float> *out);
    // The entries and closing brace of an array of points whose head is read.
    bool ReadPointEntries(std::string_view keyword, std::string_view entry_word, std::uint32_t count,
                          std::uint32_t per_entry, std::vector<float> *out);
    // As ReadPointArray, or taken from `ahead_` where it holds the array.
    bool ReadOrTakePointArray(std::string_view keyword, std::string_view entry_word, std::uint32_t count,
                              std::uint32_t per_entry, std::vector<float> *out);

    SdfArraysAhead *ahead_ = nullptr;
    SdfBlockReader file_;  // unused when reading from another reader's
    SdfTokenizer tokenizer_;
    // The last MaterialArray block parsed: its text from "MaterialArray" to
    // its "}", the lines that text spans, the line it started on and what it held.
    std::string last_array_text_;
    long last_array_lines_ = 0, last_array_line_ = 0;
    // The most its count checks asked of the bytes left where it started.
    std::uint64_t last_array_need_ = 0;
    // While a MaterialArray is parsed: the bytes left at its start (0: not
    // counting) and the most its checks asked of them so far.
    std::uint64_t counting_need_from_ = 0, counted_need_ = 0;
    std::vector<SdfMaterial> last_array_;
    long error_line_ = 0;
    std::string error_;
};

}  // namespace ovx_converter
