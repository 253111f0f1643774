// The JSON form of export summaries, for --report.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "host/cli/export_summary.h"

namespace cli {

// One scene that was exported: input, output, objects, triangles, materials,
// textures written, missing and unreadable, faces triangulated, warnings,
// stage times and peak memory.
nlohmann::json SceneReport(const ExportSummary &summary);
// One scene that was not: its input, where its output would have gone and the first error.
nlohmann::json FailedSceneReport(const std::string &input, const std::filesystem::path &output,
                                 const std::string &error);

// The whole report: the scenes and their totals.
nlohmann::json RunReport(const nlohmann::json &scenes, double seconds, unsigned jobs);

// Writes `report` to `path` (indented), replacing the file only once complete.
// False with `problem` set when it cannot.
bool WriteReport(const std::filesystem::path &path, const nlohmann::json &report, std::string *problem);
// Reads a report written by WriteReport; false when it cannot be read.
bool ReadReport(const std::filesystem::path &path, nlohmann::json *report);

}  // namespace cli
