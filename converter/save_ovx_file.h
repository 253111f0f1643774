// The converter module's exports, imported by the plug-in by name.
#pragma once

#if defined(_WIN32)
#if defined(OVX_BUILDING_CONVERTER)
#define OVX_CONVERTER_API __declspec(dllexport)
#else
#define OVX_CONVERTER_API __declspec(dllimport)
#endif
#else
#define OVX_CONVERTER_API __attribute__((visibility("default")))
#endif

// Converts the SDF scene at `sdf_path` into the final file at `out_path`. Every
// texture file the scene names that can be read is embedded.
// Returns nonzero on success. On failure returns 0, leaves nothing at out_path
// and writes one line naming the SDF file and the problem to standard error.
extern "C" OVX_CONVERTER_API int SaveOVXFile(const char *sdf_path, const char *out_path);

// As SaveOVXFile, but embeds only the textures the export wrote in this run,
// never an older file that happens to lie at the same name.
//   written_textures: `written_count` paths of the TGA files written, spelled as
//     the scene names them; borrowed for the time of the call. May be null when
//     the count is 0.
// A texture the scene names that is not among them stays untextured, without a
// message: the caller knows why it wrote none and reports it. A negative count
// or a null entry fails the call.
extern "C" OVX_CONVERTER_API int SaveOVXFileWithTextures(const char *sdf_path, const char *out_path,
                                                         const char *const *written_textures,
                                                         int written_count);
