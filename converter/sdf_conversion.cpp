#include "converter/sdf_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "converter/gltf_writer.h"
#include "converter/parallel_model_reader.h"
#include "converter/sdf_reader.h"
#include "platform/replace_file.h"

namespace ovx_converter {

namespace {

// The welding, which would otherwise wait for each model's turn on the
// thread that builds the final file.
class WeldedAhead final : public ModelCompanion {
public:
    explicit WeldedAhead(const std::set<std::string> *written) : written_(written) {}
    void Make(const SdfModel &model) override { GlbBuilder::WeldAhead(model, written_, &welded); }

    WeldedModel welded;

private:
    const std::set<std::string> *written_;
};

// One line on standard error: the SDF file, the line (when there is one) and the message.
void Report(const char *sdf_path, long line, const std::string &message) {
    if (line > 0)
        std::fprintf(stderr, "%s:%ld: %s\n", sdf_path, line, message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", sdf_path, message.c_str());
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The final file is written under a temporary name and renamed into place, so
// a failed conversion never leaves a half-written file at `out_path`; the
// temporary goes on every path that does not rename it, an exception's too.
bool WriteFinalFile(const GlbBuilder &builder, const SdfSceneHead &head, const char *sdf_path,
                    const char *out_path) {
    std::string problem;
    bool reported = false;
    const bool written = WriteFileReplacing(
        out_path,
        [&](const std::string &temporary, std::string *write_problem) {
            std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
            if (file == nullptr) {
                Report(sdf_path, 0, "cannot create " + temporary + ": " + std::strerror(errno));
                reported = true;
                return false;
            }
            bool ok = builder.Write(head, file.get(), write_problem);
            if (std::fflush(file.get()) != 0 || std::ferror(file.get())) ok = false;
            if (std::fclose(file.release()) != 0) ok = false;
            if (!ok) {
                Report(sdf_path, 0,
                       std::string("cannot write ") + out_path +
                           (write_problem->empty() ? "" : ": " + *write_problem));
                reported = true;
            }
            return ok;
        },
        &problem);
    // A failed rename is reported here; a failed write reported itself above.
    if (!written && !reported) Report(sdf_path, 0, std::string("cannot write ") + out_path + ": " + problem);
    return written;
}

// Reads the models one after another, handing all but the first `skip` to `add`.
bool ReadModelsAlone(SdfReader *reader, std::size_t skip, const ModelTaker &add, const char *sdf_path) {
    SdfModel model;
    for (std::size_t index = 0;; ++index) {
        const SdfReader::Step step = reader->ReadModel(&model);
        if (step == SdfReader::Step::kEnd) return true;
        if (step == SdfReader::Step::kFailed) {
            Report(sdf_path, reader->error_line(), reader->error());
            return false;
        }
        if (index >= skip && !add(model, nullptr)) return false;
    }
}

bool OpenWithHead(SdfReader *reader, const char *sdf_path, SdfSceneHead *head) {
    if (!reader->Open(sdf_path)) {
        Report(sdf_path, 0, reader->error());
        return false;
    }
    if (!reader->ReadHead(head)) {
        Report(sdf_path, reader->error_line(), reader->error());
        return false;
    }
    return true;
}

// The models on the workers. Where a stretch does not parse, a reader of its
// own reads on from its first model, so that whatever is wrong there is found
// and reported exactly as reading alone finds it.
bool ReadModelsShared(SdfReader *reader, const ConversionOptions &options,
                      const std::set<std::string> *written, const ModelTaker &add, const char *sdf_path) {
    ParallelReadOptions shared{options.workers, options.chunk_bytes, {}};
    shared.companion = [written] { return std::make_unique<WeldedAhead>(written); };
    const ParallelReadResult result = ReadModelsInParallel(sdf_path, reader, shared, add);
    if (result.end != ParallelReadResult::End::kNotParsed)
        return result.end == ParallelReadResult::End::kFinished;
    SdfReader alone;
    SdfSceneHead head;
    return OpenWithHead(&alone, sdf_path, &head) &&
           ReadModelsAlone(&alone, result.models_taken, add, sdf_path);
}

}  // namespace

// The reading thread has work of its own (the file, the final file's
// buffers): more workers than cores would only take turns.
unsigned ConversionOptions::DefaultWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 2 ? std::min(cores, 4u) : 0;
}

bool ConvertSdfFile(const char *sdf_path, const char *out_path, const std::set<std::string> *written,
                    const ConversionOptions &options) {
    SdfReader reader;
    SdfSceneHead head;
    if (!OpenWithHead(&reader, sdf_path, &head)) return false;
    GlbBuilder builder(
        [sdf_path](long line, const std::string &message) { Report(sdf_path, line, "warning: " + message); },
        written);
    const ModelTaker add = [&](const SdfModel &model, ModelCompanion *companion) {
        std::string problem;
        const WeldedModel *ahead =
            companion != nullptr ? &static_cast<WeldedAhead *>(companion)->welded : nullptr;
        if (builder.AddModel(model, ahead, &problem)) return true;
        Report(sdf_path, model.line, problem);
        return false;
    };
    const bool shared = options.workers > 0 && reader.bytes_left() >= options.parallel_from_bytes;
    const bool read = shared ? ReadModelsShared(&reader, options, written, add, sdf_path)
                             : ReadModelsAlone(&reader, 0, add, sdf_path);
    return read && WriteFinalFile(builder, head, sdf_path, out_path);
}

}  // namespace ovx_converter
