// The plug-in's outward face: the eight functions the host calls by name.
#include <string>
#include <vector>

#include "converter/save_ovx_file.h"
#include "export/export_document.h"
#include "hostapi/change_extension.h"
#include "hostapi/host_function_table.h"
#include "hostapi/plugin_identity.h"
#include "platform/files.h"

// Only these eight leave the module: the linker script (and the .def file on
// Windows) lists them, and everything else is hidden by default.
#if defined(_WIN32)
#define OVX_PLUGIN_EXPORT extern "C"
#else
#define OVX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

OVX_PLUGIN_EXPORT int MQInit(const char *exe_path) {
    try {
        return BindHostFunctions(exe_path);
    } catch (...) {
        return 0;
    }
}

OVX_PLUGIN_EXPORT unsigned MQCheckVersion(unsigned) {
    return kInterfaceVersion;
}

OVX_PLUGIN_EXPORT void MQGetPlugInID(unsigned *product, unsigned *id) {
    *product = kProductId;
    *id = kPlugInId;
}

OVX_PLUGIN_EXPORT const char *MQGetPlugInName() {
    return kPlugInName;
}

OVX_PLUGIN_EXPORT int MQGetPlugInType() {
    return kPlugInTypeExport;
}

OVX_PLUGIN_EXPORT const char *MQEnumFileType(int index) {
    return index == 0 ? kFileTypeLabel : nullptr;
}

OVX_PLUGIN_EXPORT const char *MQEnumFileExt(int index) {
    return index == 0 ? kFileExtension : nullptr;
}

OVX_PLUGIN_EXPORT int MQExportFile(int index, const char *filename, MQDocument doc) {
    // No exception may reach the modeller: whatever escapes is a failed export.
    // The steps below clean up after themselves, so nothing half-written stays.
    try {
        char sdf_path[kHostTextSize];
        // A path whose SDF form would not fit is refused before anything is touched.
        const int path_fits = filename != nullptr && ChangeExtension(sdf_path, filename, kSceneExtension);
        if (index != 0 || !path_fits) return 0;
        std::vector<std::string> written;
        if (!ExportDocument(sdf_path, doc, &written)) return 0;
        // The converter embeds the TGA files this export wrote, never an older
        // file that lies at the same name.
        std::vector<const char *> paths;
        paths.reserve(written.size());
        for (const std::string &path : written) paths.push_back(path.c_str());
        // On failure the complete SDF file stays beside the output for inspection.
        if (!SaveOVXFileWithTextures(sdf_path, filename, paths.data(), static_cast<int>(paths.size())))
            return 0;
        DeleteFileA(sdf_path);
        return 1;
    } catch (...) {
        return 0;
    }
}

#if defined(_WIN32)
// The library entry does no work of its own, for any reason code.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
