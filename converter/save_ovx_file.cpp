#include "converter/save_ovx_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "converter/gltf_writer.h"
#include "converter/sdf_reader.h"

namespace {

using ovx_converter::GlbBuilder;
using ovx_converter::SdfModel;
using ovx_converter::SdfReader;
using ovx_converter::SdfSceneHead;

// One line on standard error: the SDF file, the line (when there is one) and the message.
void Report(const char *sdf_path, long line, const std::string &message) {
    if (line > 0)
        std::fprintf(stderr, "%s:%ld: %s\n", sdf_path, line, message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", sdf_path, message.c_str());
}

// The final file is written under a temporary name and renamed into place, so
// a failed conversion never leaves a half-written file at `out_path`.
bool WriteFinalFile(const GlbBuilder &builder, const SdfSceneHead &head, const char *sdf_path,
                    const char *out_path) {
    const std::string temporary = std::string(out_path) + ".part";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        Report(sdf_path, 0, std::string("cannot create ") + temporary + ": " + std::strerror(errno));
        return false;
    }
    std::string problem;
    bool ok = builder.Write(head, file, &problem);
    if (std::fflush(file) != 0 || std::ferror(file)) ok = false;
    if (std::fclose(file) != 0) ok = false;
    std::error_code error;
    if (ok) std::filesystem::rename(temporary, out_path, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        Report(sdf_path, 0,
               std::string("cannot write ") + out_path + (problem.empty() ? "" : ": " + problem));
        return false;
    }
    return true;
}

int Convert(const char *sdf_path, const char *out_path) {
    SdfReader reader;
    if (!reader.Open(sdf_path)) {
        Report(sdf_path, 0, reader.error());
        return 0;
    }
    SdfSceneHead head;
    if (!reader.ReadHead(&head)) {
        Report(sdf_path, reader.error_line(), reader.error());
        return 0;
    }
    GlbBuilder builder(
        [sdf_path](long line, const std::string &message) { Report(sdf_path, line, "warning: " + message); });
    SdfModel model;
    for (;;) {
        const SdfReader::Step step = reader.ReadModel(&model);
        if (step == SdfReader::Step::kEnd) break;
        if (step == SdfReader::Step::kFailed) {
            Report(sdf_path, reader.error_line(), reader.error());
            return 0;
        }
        std::string problem;
        if (!builder.AddModel(model, &problem)) {
            Report(sdf_path, model.line, problem);
            return 0;
        }
    }
    return WriteFinalFile(builder, head, sdf_path, out_path) ? 1 : 0;
}

}  // namespace

extern "C" int SaveOVXFile(const char *sdf_path, const char *out_path) {
    if (sdf_path == nullptr || out_path == nullptr) {
        std::fprintf(stderr, "%s: no %s path given\n", sdf_path != nullptr ? sdf_path : "(null)",
                     sdf_path == nullptr ? "scene" : "output");
        return 0;
    }
    try {
        return Convert(sdf_path, out_path);
    } catch (const std::bad_alloc &) {
        Report(sdf_path, 0, "out of memory");
    } catch (...) {
        Report(sdf_path, 0, "conversion failed");
    }
    return 0;
}
