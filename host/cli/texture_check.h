// What the export will make of each material's texture, found out before the
// export through the same host functions the plug-in calls.
#pragma once

#include <string>
#include <vector>

#include "hostapi/host_types.h"

namespace cli {

struct TextureEntry {
    enum class Status { kUsable, kMissing, kUnreadable };
    std::string material;
    std::string name;      // as the material stores it
    std::string tga_name;  // where the plug-in writes it, relative to the export's folder
    std::string found;     // where the host found it; empty when missing
    std::string problem;   // why the host cannot load it, when Unreadable
    Status status = Status::kMissing;
};

// One entry per material that names a texture, in material order. Needs the
// host function table bound (BindHostFunctions) to the stand-in host.
std::vector<TextureEntry> CheckTextures(MQDocument doc);

}  // namespace cli
