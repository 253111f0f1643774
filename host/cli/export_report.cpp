/*
 * Builds the JSON for --report: an object for each exported or failed scene, then a run object
 * that counts them and adds up the triangles of the exported ones. WriteReport writes through
 * WriteFileReplacing, handing it a writer for the temporary name that it picks. ReadReport parses
 * a report back without exceptions.
 */
#include "host/cli/export_report.h"

#include <fstream>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/whole_file.h"

namespace cli {
namespace {

// Each entry has a name and a material, plus a problem only when one is set.
nlohmann::json TextureList(const std::vector<TextureEntry> &textures) {
    nlohmann::json list = nlohmann::json::array();
    for (const TextureEntry &texture : textures) {
        nlohmann::json entry = {{"name", texture.name}, {"material", texture.material}};
        if (!texture.problem.empty()) entry["problem"] = texture.problem;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

nlohmann::json SceneReport(const ExportSummary &summary) {
    const StageTimes &times = summary.times;
    // Faces cut into triangles, on reading or by the plug-in.
    std::size_t triangulated = summary.triangulated_faces;
    // The large faces of each object are added to those split on reading: 3 on reading plus 10 in
    // one object gives 13.
    for (const auto &object : summary.polygons) triangulated += object.second;
    // ok is always true here; FailedSceneReport gives the false form. Keys come out in sorted
    // order, as nlohmann::json keeps objects in a map.
    return {
        {"input", summary.input},
        {"output", summary.output.string()},
        {"ok", true},
        {"objects", summary.objects},
        {"triangles", summary.triangles},
        {"materials", summary.materials},
        {"textures_written", summary.textures_written},
        {"textures_missing", TextureList(summary.textures_missing)},
        {"textures_unreadable", TextureList(summary.textures_unreadable)},
        {"faces_triangulated", triangulated},
        {"warnings", summary.warnings},
        {"stage_seconds",
         {{"load_plugin", times.load_plugin},
          {"read_scene", times.read_scene},
          {"check_textures", times.check_textures},
          {"export", times.export_scene},
          {"total", times.Total()}}},
        {"peak_memory_kib", summary.peak_memory_kib},
    };
}

nlohmann::json FailedSceneReport(const std::string &input, const std::filesystem::path &output,
                                 const std::string &error) {
    return {{"input", input}, {"output", output.string()}, {"ok", false}, {"error", error}};
}

nlohmann::json RunReport(const nlohmann::json &scenes, double seconds, unsigned jobs) {
    std::size_t converted = 0, failed = 0, triangles = 0;
    for (const nlohmann::json &scene : scenes) {
        // value() gives the default when a key is missing, so an entry without ok counts as failed
        // and one without triangles adds 0.
        if (scene.value("ok", false)) {
            ++converted;
            triangles += scene.value("triangles", std::size_t{0});
        } else {
            ++failed;
        }
    }
    return {{"scenes", scenes},       {"converted", converted}, {"failed", failed},
            {"triangles", triangles}, {"seconds", seconds},     {"jobs", jobs}};
}

bool WriteReport(const std::filesystem::path &path, const nlohmann::json &report, std::string *problem) {
    // Names in the scene's own code page need not be UTF-8: such bytes become U+FFFD.
    const std::string text = report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The writer fills the temporary file and reports whether the stream was still good after
    // closing, which catches a failed final flush.
    const bool written = WriteFileReplacing(
        path.string(),
        [&text](const std::string &temporary, std::string *) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            return static_cast<bool>(out);
        },
        nullptr);
    // Only the path is named; the writer gives no reason.
    if (!written) *problem = "cannot write the report " + path.string();
    return written;
}

bool ReadReport(const std::filesystem::path &path, nlohmann::json *report) {
    FileBytes bytes;
    if (!ReadWholeFile(path.string(), &bytes, nullptr)) return false;
    *report = nlohmann::json::parse(bytes.view(), nullptr, false);
    return !report->is_discarded();
}

}  // namespace cli
