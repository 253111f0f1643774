// The converter module's one export, imported by the plug-in by name.
//   sdf_path: the scene text file to read; out_path: the final file to write.
//   Returns nonzero on success. On failure returns 0, leaves nothing at out_path
//   and writes one line naming the SDF file and the problem to standard error.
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

extern "C" OVX_CONVERTER_API int SaveOVXFile(const char *sdf_path, const char *out_path);
