#include "converter/save_ovx_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <set>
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
// a failed conversion never leaves a half-written file at `out_path`. The
// temporary file goes on every path that does not rename it, an exception's too.
class PartFile {
public:
    explicit PartFile(std::string path) : path_(std::move(path)) {}
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;
    ~PartFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (created_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    bool Create() {
        file_ = std::fopen(path_.c_str(), "wb");
        created_ = file_ != nullptr;
        return created_;
    }
    std::FILE *file() const { return file_; }
    const std::string &path() const { return path_; }
    // Closes the file and gives it the final name. False, the file still to be
    // removed, when either fails.
    bool Commit(const char *out_path) {
        const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!flushed || !closed) return false;
        std::error_code error;
        std::filesystem::rename(path_, out_path, error);
        if (error) return false;
        created_ = false;
        return true;
    }

private:
    std::string path_;
    std::FILE *file_ = nullptr;
    bool created_ = false;
};

bool WriteFinalFile(const GlbBuilder &builder, const SdfSceneHead &head, const char *sdf_path,
                    const char *out_path) {
    PartFile part(std::string(out_path) + ".part");
    if (!part.Create()) {
        Report(sdf_path, 0, std::string("cannot create ") + part.path() + ": " + std::strerror(errno));
        return false;
    }
    std::string problem;
    if (!builder.Write(head, part.file(), &problem) || !part.Commit(out_path)) {
        Report(sdf_path, 0,
               std::string("cannot write ") + out_path + (problem.empty() ? "" : ": " + problem));
        return false;
    }
    return true;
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
