// The stage that reports an export: what the scene held, what was written and
// what was not, and how long each stage took.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/prepare_outputs.h"
#include "host/cli/texture_check.h"
#include "host/document.h"
#include "host/obj_reader.h"

namespace cli {

// Seconds spent in each stage of one export.
struct StageTimes {
    double load_plugin = 0, read_scene = 0, check_textures = 0, export_scene = 0;
    double Total() const { return load_plugin + read_scene + check_textures + export_scene; }
};

struct ExportSummary {
    std::string input;             // the scene as given on the command line
    std::filesystem::path output;  // the final file
    std::size_t objects = 0, smooth = 0, faces = 0, materials = 0;
    std::size_t triangles = 0;  // what the plug-in writes: faces of three and four points
    std::size_t triangulated_faces = 0;
    // Per object, its faces of more than four points, which the plug-in cuts into triangles.
    std::vector<std::pair<std::string, std::size_t>> polygons;
    std::vector<std::string> textures_written;  // TGA names, once each
    std::vector<TextureEntry> textures_missing, textures_unreadable;
    std::vector<std::string> warnings;
    std::uintmax_t output_bytes = 0;
    StageTimes times;
    unsigned long long peak_memory_kib = 0;
};

// Gathers the summary of a finished export from the document, the reader's
// report, the texture check and the files in the output folder.
ExportSummary SummariseExport(const std::string &input, const standin::Document &doc,
                              const standin::ObjReadReport &report, const std::vector<TextureEntry> &textures,
                              const OutputFiles &files);

// The lines a user reads after an export; `kept_sdf` names the kept SDF file, if any.
void PrintSummary(const ExportSummary &summary, const std::filesystem::path &kept_sdf, double seconds);
// The lines of --timings.
void PrintTimings(const ExportSummary &summary);

// 1234567 as "1,234,567".
std::string Grouped(unsigned long long value);

}  // namespace cli
