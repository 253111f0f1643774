/*
 * Implements the two C exports by passing both to one internal function. That function checks the
 * path arguments, builds the set of texture paths that may be embedded when a list is given, and
 * runs the conversion inside a catch-all so that no exception reaches the C caller. SaveOVXFile
 * passes any_texture, so no set is built and every readable texture may be embedded.
 * SaveOVXFileWithTextures validates and copies its borrowed list first. Every failure path returns
 * 0 after one line on standard error.
 */
#include "converter/save_ovx_file.h"

#include <cstdio>
#include <exception>
#include <new>
#include <set>
#include <string>

#include "converter/sdf_conversion.h"

namespace {

// Nothing may leave these functions by exception: the caller is C. The
// handlers print without allocating, since running out of memory is the
// likeliest cause.
int ConvertCaught(const char *sdf_path, const char *out_path, const char *const *written_textures,
                  int written_count, bool any_texture) {
    // Checked before anything else so that the message never hands a null pointer to %s: "(null)"
    // stands in for a missing scene path.
    if (sdf_path == nullptr || out_path == nullptr) {
        std::fprintf(stderr, "%s: no %s path given\n", sdf_path != nullptr ? sdf_path : "(null)",
                     sdf_path == nullptr ? "scene" : "output");
        return 0;
    }
    try {
        // A null set tells the converter that any readable texture may be embedded; the list
        // arguments are not looked at.
        if (any_texture) return ovx_converter::ConvertSdfFile(sdf_path, out_path, nullptr);
        if (written_count < 0 || (written_count > 0 && written_textures == nullptr)) {
            std::fprintf(stderr, "%s: the list of written textures is malformed\n", sdf_path);
            return 0;
        }
        // The strings are copied, so the caller's array need only live for this call; a path
        // listed twice becomes one entry.
        std::set<std::string> written;
        for (int i = 0; i < written_count; ++i) {
            if (written_textures[i] == nullptr) {
                std::fprintf(stderr, "%s: written texture %d has no path\n", sdf_path, i);
                return 0;
            }
            written.insert(written_textures[i]);
        }
        return ovx_converter::ConvertSdfFile(sdf_path, out_path, &written);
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
