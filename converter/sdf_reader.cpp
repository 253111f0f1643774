/*
 * Parses SDF text into the scene head and then one model at a time. Small Expect and Read helpers
 * each consume tokens from the tokenizer and return false after recording the first error with its
 * line. Every array count is checked against the bytes left in the file before anything is sized
 * for it. Two shortcuts avoid parsing: a MaterialArray identical to the previous one is copied
 * from a saved copy, and Normals or TexCoords arrays may be taken from pieces parsed ahead
 * (ahead_). ReadHead must succeed before ReadModel is called repeatedly until it returns kEnd or
 * kFailed.
 */
#include "converter/sdf_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/checked_size.h"

namespace ovx_converter {

namespace {

// The fewest bytes an entry of each array can take in the file ("0 0 0\n",
// "Point3\n{\n0 0 0\n}\n", ...). A count that the rest of the file could not
// hold at this rate is refused before anything is allocated for it.
constexpr std::uint64_t kMinTripleBytes = 6;
// One digit and a line feed, as in "0\n", for the single-index FaceMaterials entries.
constexpr std::uint64_t kMinSingleBytes = 2;
// "Point3\n{\n0 0 0\n}\n" is 7 + 2 + 6 + 2 = 17 bytes.
constexpr std::uint64_t kMinPoint3Bytes = 17;
// "Point2\n{\n0 0\n}\n" is 7 + 2 + 4 + 2 = 15 bytes.
constexpr std::uint64_t kMinPoint2Bytes = 15;
constexpr std::uint64_t kMinMaterialBytes = 90;
constexpr std::uint64_t kMinMeshBytes = 120;
constexpr std::uint64_t kMinTexmapBytes = 30;

// Counts and integers above 2147483647 are refused, so every accepted count fits the uint32_t it
// is stored in and the int casts below.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool SdfReader::Open(const char *path) {
    if (file_.Open(path)) return true;
    error_line_ = 0;
    error_ = file_.problem();
    return false;
}

// Only the first message and its line are kept, so error() names the earliest cause. It always
// returns false, so callers can write `return Fail(...)`.
bool SdfReader::Fail(std::string message) {
    if (error_.empty()) {
        error_line_ = tokenizer_.line();
        error_ = std::move(message);
    }
    return false;
}

bool SdfReader::FailFromTokenizer() {
    // A line the block reader refused is the one after the last it handed out.
    return Fail(tokenizer_.problem());
}

// False without an error at a plain end of text; only a tokenizer problem becomes the reader's
// error.
bool SdfReader::TakeText(std::string_view *text, std::uint64_t *bytes_left) {
    if (tokenizer_.TakeText(text, bytes_left)) return true;
    if (!tokenizer_.problem().empty()) FailFromTokenizer();
    return false;
}

bool SdfReader::Expect(SdfTokenKind kind, std::string_view word, const char *what) {
    SdfToken token;
    if (!tokenizer_.Next(&token)) return FailFromTokenizer();
    // For a word the text must also equal `word`; for other kinds only the kind is compared. With
    // `what` null, the message quotes `word`.
    if (token.kind == kind && (kind != SdfTokenKind::kWord || token.text == word)) return true;
    const std::string expected = what != nullptr ? what : "\"" + std::string(word) + "\"";
    return Fail("expected " + expected + ", found " + SdfTokenizer::Describe(token));
}

bool SdfReader::ReadName(std::string *name) {
    SdfToken token;
    if (!tokenizer_.Next(&token)) return FailFromTokenizer();
    if (token.kind != SdfTokenKind::kName)
        return Fail("expected a quoted name, found " + SdfTokenizer::Describe(token));
    name->assign(token.text);
    return true;
}

bool SdfReader::ReadFloat(float *value) {
    // FailFromTokenizer always returns false, so this yields the tokenizer's result while
    // recording its problem on failure.
    return tokenizer_.NextFloat(value) || FailFromTokenizer();
}

bool SdfReader::ReadInteger(std::int64_t *value, std::int64_t low, std::int64_t high, const char *what) {
    if (!tokenizer_.NextInteger(value)) return FailFromTokenizer();
    // Example: ReadHead's version accepts 0 to kMaxCount; -1 gives "version -1 is out of range".
    if (*value < low || *value > high)
        return Fail(std::string(what) + " " + std::to_string(*value) + " is out of range");
    return true;
}

// "{ x y z }", the body of a Point3 or Color block.
bool SdfReader::ReadTripleBlock(std::array<float, 3> *values) {
    return ExpectOpen() && ReadFloat(&(*values)[0]) && ReadFloat(&(*values)[1]) && ReadFloat(&(*values)[2]) &&
           ExpectClose();
}

// The name, the parent's name and the Matrix3 node transform that open every
// node block.
bool SdfReader::ReadNodeHead(SdfNode *node) {
    // A node block always opens with two quoted names and then the Matrix3 block.
    if (!ReadName(&node->name) || !ReadName(&node->parent_name)) return false;
    if (!ExpectWord("Matrix3") || !ExpectOpen()) return false;
    // Each of the three rows is its own "Point3 { x y z }" block.
    for (auto &row : node->transform.rows) {
        if (!ExpectWord("Point3") || !ReadTripleBlock(&row)) return false;
    }
    return ExpectClose();
}

// "Keyword[count]" and its "{". The count must be one the rest of the file can
// hold at `min_entry_bytes` per entry.
bool SdfReader::ReadArrayHead(std::string_view keyword, std::uint64_t min_entry_bytes, std::uint32_t *count) {
    SdfToken token;
    if (!tokenizer_.Next(&token)) return FailFromTokenizer();
    const std::string_view text = token.text;
    const auto Mismatch = [&] {
        return Fail("expected \"" + std::string(keyword) + "[count]\", found " +
                    SdfTokenizer::Describe(token));
    };
    // The shortest acceptable text is the keyword, "[", one digit and "]", hence keyword size + 3.
    // For "MeshGroup[2]", first points at "2" and last at "]".
    if (token.kind != SdfTokenKind::kWord || text.size() < keyword.size() + 3 || !text.starts_with(keyword) ||
        text[keyword.size()] != '[' || text.back() != ']')
        return Mismatch();
    const char *first = text.data() + keyword.size() + 1;
    const char *last = text.data() + text.size() - 1;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars must consume everything between the brackets, so "MeshGroup[2x]" is a mismatch.
    // "MeshGroup[-1]" parses and is then refused by the range check.
    if (ec != std::errc() || ptr != last) return Mismatch();
    if (value < 0 || value > kMaxCount)
        return Fail(std::string(keyword) + " count " + std::to_string(value) + " is out of range");
    const std::uint64_t left = tokenizer_.bytes_left();
    // Dividing instead of multiplying keeps the comparison from overflowing. Example: with 1000
    // bytes left at 17 bytes per Point3, at most 58 entries pass.
    if (static_cast<std::uint64_t>(value) > left / min_entry_bytes)
        return Fail(std::string(keyword) + " announces " + std::to_string(value) +
                    " entries, more than the rest of the file can hold");
    // While a MaterialArray is parsed, counting_need_from_ holds the bytes left at its start.
    // Example: 10000 bytes left there, 9000 here, count 3 at 90 bytes gives a need of 1000 + 270 =
    // 1270. The largest such need is what a copy of the block must later have left.
    if (counting_need_from_ > 0) {
        // What this check asked of the bytes left where the counting started.
        const std::uint64_t need =
            counting_need_from_ - left + static_cast<std::uint64_t>(value) * min_entry_bytes;
        counted_need_ = std::max(counted_need_, need);
    }
    *count = static_cast<std::uint32_t>(value);
    return ExpectOpen();
}

// Before entry `index` of an array: the block must not close or end early.
bool SdfReader::EntryStart(std::string_view keyword, std::uint32_t index, std::uint32_t count) {
    SdfTokenKind kind;
    if (!tokenizer_.Peek(&kind)) return FailFromTokenizer();
    // Peeking leaves the token for the entry's own parser. Example: "MeshGroup[3]" closing after
    // two meshes fails with "MeshGroup ends after 2 of its 3 entries".
    if (kind == SdfTokenKind::kClose)
        return Fail(std::string(keyword) + " ends after " + std::to_string(index) + " of its " +
                    std::to_string(count) + " entries");
    if (kind == SdfTokenKind::kEnd)
        return Fail("the file ends inside " + std::string(keyword) + " after " + std::to_string(index) +
                    " of its " + std::to_string(count) + " entries");
    return true;
}

bool SdfReader::ArrayEnd(std::string_view keyword, std::uint32_t count) {
    SdfToken token;
    if (!tokenizer_.Next(&token)) return FailFromTokenizer();
    if (token.kind == SdfTokenKind::kClose) return true;
    if (token.kind == SdfTokenKind::kEnd)
        return Fail("the file ends inside " + std::string(keyword) + " after its entries");
    // Reached when the block goes on past its announced count, so extra entries are refused
    // instead of ignored.
    return Fail(std::string(keyword) + " holds more entries than its count " + std::to_string(count) +
                ": found " + SdfTokenizer::Describe(token));
}

bool SdfReader::ReadHead(SdfSceneHead *head) {
    // The file header.
    if (!ExpectWord("SDFFile") || !ExpectOpen() || !ExpectWord("Version") || !ExpectOpen()) return false;
    if (!ReadInteger(&head->version, 0, kMaxCount, "version")) return false;
    // The range check above gives negative or oversized numbers their own message; any other value
    // but 1 is refused here.
    if (head->version != 1) return Fail("version " + std::to_string(head->version) + " is not supported");
    if (!ExpectClose() || !ExpectWord("ExportTime") || !ExpectOpen() || !ReadName(&head->export_time) ||
        !ExpectClose() || !ExpectClose())
        return false;

    // The camera.
    SdfCamera &camera = head->camera;
    if (!ExpectWord("Camera") || !ExpectOpen() || !ReadNodeHead(&camera.node) || !ReadName(&camera.type))
        return false;
    // Only a perspective camera is accepted; the height and clear colour follow its type name.
    if (camera.type != "Perspective") return Fail("camera type \"" + camera.type + "\" is not supported");
    if (!ReadFloat(&camera.height) || !ExpectWord("Color") || !ReadTripleBlock(&camera.clear_color) ||
        !ExpectClose())
        return false;

    // The light.
    SdfLight &light = head->light;
    if (!ExpectWord("Light") || !ExpectOpen() || !ReadNodeHead(&light.node) || !ExpectWord("LightData") ||
        !ExpectOpen() || !ReadName(&light.type))
        return false;
    if (light.type != "DIRECTIONAL") return Fail("light type \"" + light.type + "\" is not supported");
    if (!ExpectWord("Color") || !ReadTripleBlock(&light.color) || !ExpectWord("Point3") ||
        !ReadTripleBlock(&light.attenuation) || !ReadFloat(&light.spot_angle) || !ExpectClose() ||
        !ExpectClose())
        return false;

    // The group.
    return ExpectWord("Group") && ExpectOpen() && ReadNodeHead(&head->group) && ExpectClose();
}

SdfReader::Step SdfReader::ReadModel(SdfModel *model) {
    SdfToken token;
    // The comma expression records the tokenizer's problem and then returns kFailed.
    if (!tokenizer_.Next(&token)) return FailFromTokenizer(), Step::kFailed;
    if (token.kind == SdfTokenKind::kEnd) return Step::kEnd;
    if (token.kind != SdfTokenKind::kWord || token.text != "Model") {
        Fail("expected a Model block or the end of the file, found " + SdfTokenizer::Describe(token));
        return Step::kFailed;
    }
    // The line of the "Model" word, which the caller uses to report a model that cannot be added.
    model->line = tokenizer_.line();
    std::uint32_t mesh_count = 0;
    if (!ExpectOpen() || !ReadNodeHead(&model->node) ||
        !ReadArrayHead("MeshGroup", kMinMeshBytes, &mesh_count))
        return Step::kFailed;
    // mesh_count, not meshes.size(), says how many meshes this model has. The vector keeps earlier
    // models' meshes so their buffers are reused, and grows only when a model has more of them.
    // After a failure it counts the meshes fully read.
    model->mesh_count = 0;
    for (std::uint32_t i = 0; i < mesh_count; ++i) {
        if (!EntryStart("MeshGroup", i, mesh_count)) return Step::kFailed;
        if (model->meshes.size() <= i) model->meshes.emplace_back();
        if (!ExpectWord("Mesh") || !ReadMesh(&model->meshes[i])) return Step::kFailed;
        model->mesh_count = i + 1;
    }
    // ArrayEnd consumes the MeshGroup's "}" and ExpectClose consumes the Model's.
    if (!ArrayEnd("MeshGroup", mesh_count) || !ExpectClose()) return Step::kFailed;
    return Step::kModel;
}

bool SdfReader::ReadMaterial(SdfMaterial *material) {
    // The three colour levels and the opacity percentage are read only to pass over them; their
    // values are not stored.
    float level = 0, opacity_pct = 0;
    if (!ExpectWord("Material") || !ExpectOpen() || !ReadName(&material->name)) return false;
    if (!ExpectWord("Color") || !ReadTripleBlock(&material->ambient) || !ReadFloat(&level)) return false;
    if (!ExpectWord("Color") || !ReadTripleBlock(&material->diffuse) || !ReadFloat(&level)) return false;
    if (!ExpectWord("Color") || !ReadTripleBlock(&material->specular) || !ReadFloat(&level)) return false;
    if (!ReadFloat(&material->power) || !ReadFloat(&material->opacity) || !ReadFloat(&opacity_pct) ||
        !ReadFloat(&material->shininess))
        return false;
    if (!ExpectWord("Color") || !ReadTripleBlock(&material->emissive)) return false;
    // Reset because the material object may still hold an earlier model's texture.
    material->texture.clear();
    material->texture_line = 0;

    // The default material has no TextureUnits block at all.
    SdfTokenKind kind;
    if (!tokenizer_.Peek(&kind)) return FailFromTokenizer();
    // This "}" closes the Material block itself.
    if (kind == SdfTokenKind::kClose) return ExpectClose();

    std::uint32_t unit_count = 0;
    if (!ReadArrayHead("TextureUnits", kMinTexmapBytes, &unit_count)) return false;
    std::string type, path;
    for (std::uint32_t i = 0; i < unit_count; ++i) {
        float percent = 0;
        if (!EntryStart("TextureUnits", i, unit_count)) return false;
        if (!ExpectWord("Texmap") || !ExpectOpen() || !ReadName(&type) || !ReadFloat(&percent) ||
            !ExpectWord("Texture") || !ExpectOpen() || !ReadName(&path))
            return false;
        // The first diffuse unit colours the material; other kinds have no use here.
        if (type == "Diffuse" && material->texture.empty() && !path.empty()) {
            material->texture = path;
            // Kept so that a later message about the texture can name its line; ReadMaterialArray
            // shifts it when a block is copied.
            material->texture_line = tokenizer_.line();
        }
        // The first "}" closes the Texture block and the second the Texmap.
        if (!ExpectClose() || !ExpectClose()) return false;
    }
    return ArrayEnd("TextureUnits", unit_count) && ExpectClose();
}

template <typename Value>
bool SdfReader::BeginMeshArray(std::string_view keyword, std::uint64_t min_entry_bytes, std::uint32_t count,
                               std::uint32_t per_entry, std::vector<Value> *out) {
    // The array's own bracketed count must equal the one MeshFormat gave.
    std::uint32_t announced = 0;
    if (!ReadArrayHead(keyword, min_entry_bytes, &announced)) return false;
    if (announced != count)
        return Fail(std::string(keyword) + " announces " + std::to_string(announced) +
                    " entries, MeshFormat " + std::to_string(count));
    std::size_t values = 0;
    // The product is checked on its own: on a 32-bit size_t, 3 × 2147483647 values would not fit,
    // whatever the bytes-left check allowed.
    if (!CheckedMultiply<std::size_t>(count, per_entry, &values) || values > out->max_size())
        return Fail(std::string(keyword) + " announces more entries than this machine can hold");
    // Resizing keeps capacity from earlier meshes; the entries are then written in place.
    out->resize(values);
    return true;
}

// `count` entries of `per_entry` indices each, every one below `limit`.
bool SdfReader::ReadIndexArray(std::string_view keyword, std::uint32_t count, std::uint32_t per_entry,
                               std::uint32_t limit, std::string_view limit_name,
                               std::vector<std::uint32_t> *out) {
    // FaceMaterials entries hold one index ("0\n"); the other face arrays hold three ("0 0 0\n").
    const std::uint64_t entry_bytes = per_entry == 1 ? kMinSingleBytes : kMinTripleBytes;
    if (!BeginMeshArray(keyword, entry_bytes, count, per_entry, out)) return false;
    const auto OutOfRange = [&](std::uint32_t entry, std::int64_t value) {
        return Fail(std::string(keyword) + " entry " + std::to_string(entry) + " names index " +
                    std::to_string(value) + ", but " + std::string(limit_name) + " holds " +
                    std::to_string(limit) + (limit == 1 ? " entry" : " entries"));
    };
    std::uint32_t *next = out->data();
    const int n = static_cast<int>(per_entry);
    for (std::uint32_t entry = 0; entry < count; ++entry, next += per_entry) {
        // The tokenizer's fast path reads a whole entry at once. Its values are unsigned, so only
        // the upper limit needs checking.
        if (tokenizer_.ReadIndexEntry(next, n)) {
            for (int k = 0; k < n; ++k) {
                if (next[k] >= limit) return OutOfRange(entry, next[k]);
            }
            continue;
        }
        // Any other shape of entry, token by token.
        if (!EntryStart(keyword, entry, count)) return false;
        for (int k = 0; k < n; ++k) {
            std::int64_t value = 0;
            if (!tokenizer_.NextInteger(&value)) return FailFromTokenizer();
            // Example: with 4 positions, index 4 fails with "Positions holds 4 entries".
            if (value < 0 || value >= limit) return OutOfRange(entry, value);
            next[k] = static_cast<std::uint32_t>(value);
        }
    }
    return ArrayEnd(keyword, count);
}

// `count` entries "entry_word { v ... }" of `per_entry` numbers each.
bool SdfReader::ReadPointArray(std::string_view keyword, std::string_view entry_word, std::uint32_t count,
                               std::uint32_t per_entry, std::vector<float> *out) {
    // A Point3 entry takes at least 17 bytes and a Point2 entry at least 15.
    const std::uint64_t entry_bytes = per_entry == 3 ? kMinPoint3Bytes : kMinPoint2Bytes;
    return BeginMeshArray(keyword, entry_bytes, count, per_entry, out) &&
           ReadPointEntries(keyword, entry_word, count, per_entry, out);
}

bool SdfReader::ReadPointEntries(std::string_view keyword, std::string_view entry_word, std::uint32_t count,
                                 std::uint32_t per_entry, std::vector<float> *out) {
    float *next = out->data();
    const int n = static_cast<int>(per_entry);
    for (std::uint32_t entry = 0; entry < count; ++entry, next += per_entry) {
        if (tokenizer_.ReadPointEntry(entry_word, next, n)) continue;
        // Any other shape of entry, token by token.
        if (!EntryStart(keyword, entry, count) || !ExpectWord(entry_word) || !ExpectOpen()) return false;
        for (int k = 0; k < n; ++k) {
            if (!ReadFloat(next + k)) return false;
        }
        if (!ExpectClose()) return false;
    }
    return ArrayEnd(keyword, count);
}

bool SdfReader::ReadPointArrayAhead(std::string_view keyword, std::string_view entry_word,
                                    std::uint32_t per_entry, SdfArrayPiece *piece) {
    const std::uint64_t entry_bytes = per_entry == 3 ? kMinPoint3Bytes : kMinPoint2Bytes;
    const long first_line = tokenizer_.line();
    // No MeshFormat count exists here to compare with; the piece keeps the array's own count for
    // the lookup in ReadOrTakePointArray.
    if (!ReadArrayHead(keyword, entry_bytes, &piece->count)) return false;
    std::size_t values = 0;
    if (!CheckedMultiply<std::size_t>(piece->count, per_entry, &values) || values > piece->values.max_size())
        return false;
    piece->values.resize(values);
    if (!ReadPointEntries(keyword, entry_word, piece->count, per_entry, &piece->values)) return false;
    // The end offset and the lines spanned let another reader skip this array's text and keep its
    // line count right.
    piece->end = tokenizer_.OffsetOf(tokenizer_.cursor());
    piece->lines = tokenizer_.line() - first_line;
    return true;
}

bool SdfReader::ReadOrTakePointArray(std::string_view keyword, std::string_view entry_word,
                                     std::uint32_t count, std::uint32_t per_entry, std::vector<float> *out) {
    // A piece is looked up only when ahead_ is set and a next token lies in the current text. The
    // lookup uses that token's file offset and the count from MeshFormat.
    const char *start = ahead_ != nullptr ? tokenizer_.NextTokenStart() : nullptr;
    if (start != nullptr) {
        if (SdfArrayPiece *piece = ahead_->Take(tokenizer_.OffsetOf(start), count)) {
            // swap hands over the parsed values without copying them. SkipTo then moves past the
            // array text and adds its lines.
            out->swap(piece->values);
            tokenizer_.SkipTo(piece->end, piece->lines);
            return true;
        }
    }
    return ReadPointArray(keyword, entry_word, count, per_entry, out);
}

// Every model lists the document's materials, so most MaterialArray blocks
// repeat the one before byte for byte: such a block is taken whole instead of
// parsed again. Its materials are the same, but for the lines they name.
bool SdfReader::ReadMaterialArray(std::vector<SdfMaterial> *materials) {
    const char *start = tokenizer_.NextTokenStart();
    const long start_line = tokenizer_.line();
    const std::uint64_t start_left = tokenizer_.bytes_left();
    // Its counts must also pass here the checks against the rest of the file.
    if (start != nullptr && !last_array_text_.empty() && start_left >= last_array_need_ &&
        tokenizer_.TakeIfNext(last_array_text_, last_array_lines_)) {
        *materials = last_array_;
        for (SdfMaterial &material : *materials) {
            if (material.texture_line > 0) material.texture_line += start_line - last_array_line_;
        }
        return true;
    }

    // Compared after parsing to learn whether the block stayed within one piece of text.
    const std::uint64_t blocks = tokenizer_.blocks_taken();
    counting_need_from_ = start_left;
    counted_need_ = 0;
    // Ends the counting on every return, early failures included, so ReadArrayHead calls outside a
    // MaterialArray leave counted_need_ alone.
    struct StopCounting {
        std::uint64_t &from;
        ~StopCounting() { from = 0; }
    } stop_counting{counting_need_from_};
    std::uint32_t material_count = 0;
    if (!ReadArrayHead("MaterialArray", kMinMaterialBytes, &material_count)) return false;
    // Surplus materials are dropped and missing ones appended, so the entries that remain are
    // reused in place.
    if (materials->size() > material_count) materials->resize(material_count);
    for (std::uint32_t i = 0; i < material_count; ++i) {
        if (!EntryStart("MaterialArray", i, material_count)) return false;
        if (materials->size() <= i) materials->emplace_back();
        if (!ReadMaterial(&(*materials)[i])) return false;
    }
    if (!ArrayEnd("MaterialArray", material_count)) return false;

    // Kept for the next model only where the block lay in one piece of text.
    last_array_text_.clear();
    // start and cursor point into the tokenizer's current text; an unchanged blocks_taken means
    // both still lie in the same piece, so the bytes between them are the whole block.
    if (start != nullptr && tokenizer_.blocks_taken() == blocks) {
        last_array_text_.assign(start, tokenizer_.cursor());
        last_array_lines_ = tokenizer_.line() - start_line;
        last_array_line_ = start_line;
        // The need saved with the text is what the copy test above compares with the bytes left.
        last_array_need_ = counted_need_;
        last_array_ = *materials;
    }
    return true;
}

bool SdfReader::ReadMesh(SdfMesh *mesh) {
    if (!ExpectOpen()) return false;

    if (!ReadMaterialArray(&mesh->materials)) return false;

    // The counts that the arrays below must hold. Faces are triangles, each with
    // its own position, normal, texture coordinate and material indices.
    std::int64_t format[10];
    static const char *const kFormatNames[10] = {
        "Num Faces",     "Face Positions", "Face Normals",  "Face TexCoords",   "Face Materials",
        "Num Positions", "Num Normals",    "Num TexCoords", "Num BaseVertices", "Has VertexWeights"};
    if (!ExpectWord("MeshFormat") || !ExpectOpen()) return false;
    for (int i = 0; i < 10; ++i) {
        if (!ReadInteger(&format[i], 0, kMaxCount, kFormatNames[i])) return false;
        // Entries 1 to 4 must be 1 and entries 8 and 9 must be 0. Entries 0 and 5 to 7 take any
        // in-range value, because their required value is the value read.
        const std::int64_t required = i >= 1 && i <= 4 ? 1 : i >= 8 ? 0 : format[i];
        if (format[i] != required)
            return Fail(std::string("MeshFormat ") + kFormatNames[i] + " " + std::to_string(format[i]) +
                        " is not supported (only " + std::to_string(required) + ")");
    }
    if (!ExpectClose()) return false;
    // Values of at most kMaxCount fit uint32_t.
    const auto triangles = static_cast<std::uint32_t>(format[0]);
    const auto positions = static_cast<std::uint32_t>(format[5]);
    const auto normals = static_cast<std::uint32_t>(format[6]);
    const auto texcoords = static_cast<std::uint32_t>(format[7]);

    // Faces, then the arrays they index.
    return ReadIndexArray("FacePositions", triangles, 3, positions, "Positions", &mesh->face_positions) &&
           ReadIndexArray("FaceNormals", triangles, 3, normals, "Normals", &mesh->face_normals) &&
           ReadIndexArray("FaceTexCoords", triangles, 3, texcoords, "TexCoords", &mesh->face_texcoords) &&
           ReadIndexArray("FaceMaterials", triangles, 1, static_cast<std::uint32_t>(mesh->materials.size()),
                          "MaterialArray", &mesh->face_materials) &&
           ReadPointArray("Positions", "Point3", positions, 3, &mesh->positions) &&
           ReadOrTakePointArray("Normals", "Point3", normals, 3, &mesh->normals) &&
           ReadOrTakePointArray("TexCoords", "Point2", texcoords, 2, &mesh->texcoords) && ExpectClose();
}

}  // namespace ovx_converter
