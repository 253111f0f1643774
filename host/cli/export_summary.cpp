/*
 * Turns a finished export into an ExportSummary: counts of objects, smooth objects, faces and
 * triangles from the document, triangulation counts from the read report, textures sorted into
 * missing, unreadable and written, and the output's size. PrintSummary and PrintTimings print it
 * as aligned lines on standard output, with large numbers grouped by Grouped.
 */
#include "host/cli/export_summary.h"

#include <cstdio>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace cli {

// Puts a comma before each group of three digits counted from the right: for 1234567, at i = 1 the
// remaining 6 digits are a multiple of 3, and the result is 1,234,567.
std::string Grouped(unsigned long long value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

ExportSummary SummariseExport(const std::string &input, const standin::Document &doc,
                              const standin::ObjReadReport &report, const std::vector<TextureEntry> &textures,
                              const OutputFiles &files) {
    ExportSummary summary;
    summary.input = input;
    summary.output = files.output;
    summary.materials = doc.materials.size();
    for (const auto &object : doc.objects) {
        // Empty object slots are skipped and not counted.
        if (!object) continue;
        ++summary.objects;
        // Only shading 1 counts as smooth.
        if (object->shading == 1) ++summary.smooth;
        summary.faces += object->faces.size();
        for (const standin::Face &face : object->faces) {
            // A face of n points gives n - 2 triangles, so a quad gives 2; faces of fewer than
            // three points give none.
            if (face.points.size() >= 3) summary.triangles += face.points.size() - 2;
        }
    }
    summary.triangulated_faces = report.triangulated_faces;
    // Indexes large_faces and doc.objects together and stops at the shorter of the two.
    for (std::size_t i = 0; i < report.large_faces.size() && i < doc.objects.size(); ++i) {
        if (report.large_faces[i] > 0)
            summary.polygons.emplace_back(doc.objects[i]->name, report.large_faces[i]);
    }
    // Keeps a texture file used by several materials from being listed more than once.
    std::set<std::string> listed;
    for (const TextureEntry &texture : textures) {
        if (texture.status == TextureEntry::Status::kMissing) summary.textures_missing.push_back(texture);
        if (texture.status == TextureEntry::Status::kUnreadable)
            summary.textures_unreadable.push_back(texture);
        // Only usable textures whose file the export actually left in the output folder count as
        // written.
        if (texture.status != TextureEntry::Status::kUsable || !listed.insert(texture.tga_name).second)
            continue;
        std::error_code error;
        if (fs::exists(files.folder / texture.tga_name, error))
            summary.textures_written.push_back(texture.tga_name);
    }
    summary.warnings = report.messages.warnings;
    std::error_code error;
    // file_size gives -1 cast to uintmax_t on error, so a missing output is shown as 0 bytes.
    summary.output_bytes = fs::file_size(files.output, error);
    if (error) summary.output_bytes = 0;
    return summary;
}

// An empty kept_sdf prints no scene-file line.
void PrintSummary(const ExportSummary &summary, const fs::path &kept_sdf, double seconds) {
    std::printf("scene      %s: %zu objects (%zu smooth), %s faces, %zu materials\n", summary.input.c_str(),
                summary.objects, summary.smooth, Grouped(summary.faces).c_str(), summary.materials);
    if (summary.triangulated_faces > 0) {
        std::printf("           %s faces of more than four points split into triangles\n",
                    Grouped(summary.triangulated_faces).c_str());
    }
    for (const auto &[object, count] : summary.polygons) {
        std::printf("polygons   %s faces of more than four points in object \"%s\", cut into triangles\n",
                    Grouped(count).c_str(), object.c_str());
    }
    std::printf("triangles  %s\n", Grouped(summary.triangles).c_str());
    std::string written;
    for (const std::string &name : summary.textures_written) written += (written.empty() ? "" : ", ") + name;
    std::printf("textures   %zu written (256 x 256, 24-bit TGA)%s%s\n", summary.textures_written.size(),
                written.empty() ? "" : ": ", written.c_str());
    for (const TextureEntry &texture : summary.textures_missing)
        std::printf("not found  %s (material \"%s\")\n", texture.name.c_str(), texture.material.c_str());
    for (const TextureEntry &texture : summary.textures_unreadable) {
        // Without problem text, a generic reason follows the path the texture was found at.
        std::printf("skipped    %s (material \"%s\"): %s %s\n", texture.name.c_str(),
                    texture.material.c_str(), texture.found.c_str(),
                    texture.problem.empty() ? "is not an image this host can read" : texture.problem.c_str());
    }
    std::printf("output     %s (%s bytes)\n", summary.output.string().c_str(),
                Grouped(summary.output_bytes).c_str());
    if (!kept_sdf.empty()) std::printf("scene file %s (kept)\n", kept_sdf.string().c_str());
    std::printf("time       %.2f s\n", seconds);
}

void PrintTimings(const ExportSummary &summary) {
    const double total = summary.times.Total();
    // Each stage's share of the total; a zero total prints 0.0% instead of dividing by zero.
    auto line = [total](const char *stage, double seconds) {
        std::printf("timing     %-34s %8.3f s %5.1f%%\n", stage, seconds,
                    total > 0 ? 100.0 * seconds / total : 0.0);
    };
    line("plug-in load", summary.times.load_plugin);
    line("scene read", summary.times.read_scene);
    line("texture check", summary.times.check_textures);
    line("export (textures, SDF, conversion)", summary.times.export_scene);
    std::printf("timing     %-34s %8.3f s\n", "total", total);
    std::printf("memory     peak %s KiB\n", Grouped(summary.peak_memory_kib).c_str());
}

}  // namespace cli
