/*
 * Wraps one loaded exporter module. Load resolves its entry points into function-pointer members,
 * and Identify, Init and Export then call through them, so Load must have returned true before any
 * of those is used. FindFileType works on the PluginIdentity that Identify returned.
 */
#include "host/cli/exporter_module.h"

#include <cctype>
#include <filesystem>
#include <type_traits>

namespace cli {
namespace {

// The interface version this host speaks, passed to MQCheckVersion.
constexpr unsigned kHostVersion = 0x0231;
// A plug-in that never answers null would keep a host enumerating forever.
constexpr int kMostFileTypes = 64;

}  // namespace

// Frees the module whenever LoadLibraryA gave one, including a module that loaded but lacked an
// entry point.
ExporterModule::~ExporterModule() {
    if (module_ != nullptr) FreeLibrary(module_);
}

bool ExporterModule::Load(const std::string &path, std::string *problem) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) {
        *problem = "cannot load the plug-in module " + path;
        return false;
    }
    std::string missing;
    // Each slot's own pointer type is the cast target. Every unresolved name is appended rather
    // than returning at the first, so the problem lists them all, as in "lacks MQInit,
    // MQExportFile".
    auto bind = [&](auto &slot, const char *name) {
        slot = CastProcAddress<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module_, name));
        if (slot == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    bind(init_, "MQInit");
    bind(check_version_, "MQCheckVersion");
    bind(get_id_, "MQGetPlugInID");
    bind(get_name_, "MQGetPlugInName");
    bind(get_type_, "MQGetPlugInType");
    bind(enum_type_, "MQEnumFileType");
    bind(enum_ext_, "MQEnumFileExt");
    bind(export_file_, "MQExportFile");
    if (!missing.empty()) {
        *problem = path + " is not an exporter plug-in: it lacks " + missing;
        return false;
    }
    return true;
}

PluginIdentity ExporterModule::Identify() const {
    PluginIdentity identity;
    identity.version = check_version_(kHostVersion);
    get_id_(&identity.product, &identity.id);
    identity.type = get_type_();
    const char *name = get_name_();
    // A null name becomes an empty string rather than being passed to std::string.
    identity.name = name != nullptr ? name : "";
    // Types and extensions are pushed together, and the loop stops when either is null or after
    // kMostFileTypes, so both vectors keep the same length and index i names one file type.
    for (int index = 0; index < kMostFileTypes; ++index) {
        const char *type = enum_type_(index);
        const char *extension = enum_ext_(index);
        if (type == nullptr || extension == nullptr) break;
        identity.file_types.emplace_back(type);
        identity.file_extensions.emplace_back(extension);
    }
    return identity;
}

bool ExporterModule::Init(const std::string &host_path) const {
    return init_(host_path.c_str()) != 0;
}

int ExporterModule::Export(int index, const char *path, MQDocument doc) const {
    return export_file_(index, path, doc);
}

int FindFileType(const PluginIdentity &identity, const std::string &output_path) {
    std::string extension = std::filesystem::path(output_path).extension().string();
    // Drops the dot: "scene.OVX" gives "OVX", which lowered matches a reported "ovx" and returns
    // its index.
    if (!extension.empty()) extension.erase(0, 1);
    auto lower = [](std::string text) {
        for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (std::size_t i = 0; i < identity.file_extensions.size(); ++i) {
        if (lower(identity.file_extensions[i]) == lower(extension)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace cli
