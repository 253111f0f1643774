#include "converter/save_ovx_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "converter/gltf_writer.h"
#include "converter/sdf_reader.h"
#include "platform/replace_file.h"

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

// `written`: the texture files that may be embedded; null: any that can be read.
int Convert(const char *sdf_path, const char *out_path, const std::set<std::string> *written) {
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
        [sdf_path](long line, const std::string &message) { Report(sdf_path, line, "warning: " + message); },
        written);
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

// Nothing may leave these functions by exception: the caller is C. The
// handlers print without allocating, since running out of memory is the
// likeliest cause.
int ConvertCaught(const char *sdf_path, const char *out_path, const char *const *written_textures,
                  int written_count, bool any_texture) {
    if (sdf_path == nullptr || out_path == nullptr) {
        std::fprintf(stderr, "%s: no %s path given\n", sdf_path != nullptr ? sdf_path : "(null)",
                     sdf_path == nullptr ? "scene" : "output");
        return 0;
    }
    try {
        if (any_texture) return Convert(sdf_path, out_path, nullptr);
        if (written_count < 0 || (written_count > 0 && written_textures == nullptr)) {
            std::fprintf(stderr, "%s: the list of written textures is malformed\n", sdf_path);
            return 0;
        }
        std::set<std::string> written;
        for (int i = 0; i < written_count; ++i) {
            if (written_textures[i] == nullptr) {
                std::fprintf(stderr, "%s: written texture %d has no path\n", sdf_path, i);
                return 0;
            }
            written.insert(written_textures[i]);
        }
        return Convert(sdf_path, out_path, &written);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s: out of memory\n", sdf_path);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: conversion failed: %s\n", sdf_path, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: conversion failed\n", sdf_path);
    }
    return 0;
}

}  // namespace

extern "C" int SaveOVXFile(const char *sdf_path, const char *out_path) {
    return ConvertCaught(sdf_path, out_path, nullptr, 0, true);
}

extern "C" int SaveOVXFileWithTextures(const char *sdf_path, const char *out_path,
                                       const char *const *written_textures, int written_count) {
    return ConvertCaught(sdf_path, out_path, written_textures, written_count, false);
}
