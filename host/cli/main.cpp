// ovx-export: reads an OBJ scene into the stand-in host's document and has the
// exporter plug-in write it, driving the plug-in exactly as the modeller does.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/exporter_module.h"
#include "host/cli/run_environment.h"
#include "host/cli/texture_check.h"
#include "host/document.h"
#include "host/host_session.h"
#include "host/obj_reader.h"
#include "hostapi/change_extension.h"
#include "hostapi/host_function_table.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

int Fail(const std::string &message) {
    std::fprintf(stderr, "ovx-export: error: %s\n", message.c_str());
    return 1;
}

std::string Grouped(unsigned long long value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

fs::path Absolute(const std::string &path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? fs::path(path) : absolute.lexically_normal();
}

void PrintIdentity(const cli::PluginIdentity &identity, const std::string &path) {
    std::printf("module     %s\n", path.c_str());
    std::printf("name       %s\n", identity.name.c_str());
    std::printf("version    %u (0x%x)\n", identity.version, identity.version);
    std::printf("product    0x%08x\n", identity.product);
    std::printf("plug-in    0x%08x\n", identity.id);
    std::printf("type       %d%s\n", identity.type, identity.type == 2 ? " (export)" : "");
    for (std::size_t i = 0; i < identity.file_types.size(); ++i) {
        std::printf("file type  %zu: %s, extension \"%s\"\n", i, identity.file_types[i].c_str(),
                    identity.file_extensions[i].c_str());
    }
}

// Counts of what the plug-in will write: it exports faces of three and four points.
struct SceneCounts {
    std::size_t objects = 0, smooth = 0, faces = 0, triangles = 0, materials = 0;
};

SceneCounts CountScene(const standin::Document &doc) {
    SceneCounts counts;
    counts.materials = doc.materials.size();
    for (const auto &object : doc.objects) {
        if (!object) continue;
        ++counts.objects;
        if (object->shading == 1) ++counts.smooth;
        counts.faces += object->faces.size();
        for (const standin::Face &face : object->faces) {
            if (face.points.size() == 3) counts.triangles += 1;
            if (face.points.size() == 4) counts.triangles += 2;
        }
    }
    return counts;
}

bool Exists(const fs::path &path) {
    std::error_code error;
    return fs::exists(path, error);
}

void Remove(const fs::path &path) {
    std::error_code error;
    fs::remove(path, error);
}

// Everything the export may leave in the output folder, so a failed export
// can take back what it made.
struct OutputFiles {
    fs::path output, sdf, kept_sdf;
    std::vector<fs::path> new_textures;
    bool keep_sdf = false;

    void RemoveAfterFailure() const {
        for (const fs::path &texture : new_textures) Remove(texture);
        std::error_code error;
        if (!keep_sdf && fs::is_regular_file(sdf, error)) Remove(sdf);
        Remove(kept_sdf);
    }
};

int Run(const cli::ExportCommand &command) {
    const Clock::time_point start = Clock::now();
    const bool terminal = cli::StandardErrorIsTerminal() && !command.quiet;

    // The plug-in and its identity, before anything is read.
    const std::string plugin_path =
        command.plugin.empty() ? cli::DefaultPluginPath().string() : Absolute(command.plugin).string();
    cli::ExporterModule plugin;
    std::string problem;
    if (!plugin.Load(plugin_path, problem)) return Fail(problem);
    const cli::PluginIdentity identity = plugin.Identify();
    if (command.info) {
        PrintIdentity(identity, plugin_path);
        return 0;
    }
    if (identity.type != 2)
        return Fail(plugin_path + " is not an export plug-in (type " + std::to_string(identity.type) + ")");

    const fs::path scene = Absolute(command.scenes.front());
    fs::path output =
        command.output.empty() ? fs::path(scene).replace_extension(".ovx") : Absolute(command.output);
    const int file_type = cli::FindFileType(identity, output.string());
    if (file_type < 0) {
        std::string offered;
        for (const std::string &extension : identity.file_extensions) offered += " ." + extension;
        return Fail("the plug-in writes no '" + output.extension().string() +
                    "' files (it offers:" + offered + ")");
    }
    const std::string host_path = standin::HostModulePath();
    if (!plugin.Init(host_path)) return Fail("the plug-in could not bind the host functions of " + host_path);
    if (!BindHostFunctions(host_path.c_str())) return Fail("cannot bind the host functions of " + host_path);

    // The scene.
    standin::Document doc;
    standin::ObjReadOptions read_options;
    read_options.triangulate = command.triangulate;
    read_options.smooth_angle = command.smooth_angle;
    std::error_code size_error;
    const auto scene_size = fs::file_size(scene, size_error);
    if (terminal && !size_error && scene_size >= (std::uintmax_t{8} << 20)) {
        const std::string shown = scene.filename().string();
        read_options.progress = [shown](std::size_t done, std::size_t total) {
            std::fprintf(stderr, "\rreading %s: %3d%%", shown.c_str(),
                         total == 0 ? 100
                                    : static_cast<int>(100.0 * static_cast<double>(done) /
                                                       static_cast<double>(total)));
            if (done == total) std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        };
    }
    standin::ObjReadReport report;
    const bool read = standin::ReadObjFile(scene.string(), read_options, doc, report);
    if (!command.quiet) {
        for (const std::string &warning : report.messages.warnings) {
            std::fprintf(stderr, "ovx-export: warning: %s\n", warning.c_str());
        }
    }
    if (!read) return Fail(report.messages.error);
    const Clock::time_point read_done = Clock::now();

    // The output folder, where the export runs, and the textures as the
    // plug-in will find them from there.
    const fs::path folder = output.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    fs::current_path(folder, error);
    if (error) return Fail("cannot work in the output folder " + folder.string() + ": " + error.message());
    const std::vector<cli::TextureEntry> textures = cli::CheckTextures(&doc);
    const Clock::time_point check_done = Clock::now();

    OutputFiles files;
    files.output = output;
    files.keep_sdf = command.keep_sdf;
    const std::string output_name = output.filename().string();
    char sdf_name[kHostTextSize] = {};
    if (output_name.size() >= static_cast<std::size_t>(kHostTextSize) ||
        !ChangeExtension(sdf_name, output_name.c_str(), ".sdf")) {
        return Fail("the output name " + output_name + " is too long for the plug-in");
    }
    files.sdf = folder / sdf_name;
    std::set<std::string> seen_textures;
    for (const cli::TextureEntry &texture : textures) {
        if (texture.status != cli::TextureEntry::Status::Usable || texture.tga_name.empty()) continue;
        const fs::path tga = fs::path(texture.tga_name);
        // A TGA texture exported into its own folder would be replaced by its
        // 256 x 256 copy: refuse rather than lose the original.
        std::error_code same_error;
        if (fs::equivalent(tga, texture.found, same_error)) {
            return Fail("the export would overwrite the texture " + texture.found +
                        " with its converted copy; export into another folder (-o)");
        }
        if (!command.quiet && (tga.is_absolute() || tga.lexically_normal().string().rfind("..", 0) == 0)) {
            std::fprintf(
                stderr,
                "ovx-export: warning: the texture %s of material \"%s\" is written outside the output "
                "folder, at %s\n",
                texture.name.c_str(), texture.material.c_str(),
                (folder / tga).lexically_normal().string().c_str());
        }
        if (!seen_textures.insert(tga.string()).second) continue;
        const fs::path parent = tga.parent_path();
        if (!parent.empty()) fs::create_directories(parent, error);
        if (!Exists(tga)) files.new_textures.push_back(folder / tga);
    }
    if (command.keep_sdf) {
        // The plug-in deletes the SDF file once converted. A second name for the
        // same file, made before the plug-in truncates and fills it, keeps it.
        files.kept_sdf = folder / (std::string(sdf_name) + ".kept");
        Remove(files.kept_sdf);
        std::ofstream(files.sdf, std::ios::binary | std::ios::trunc).close();
        fs::create_hard_link(files.sdf, files.kept_sdf, error);
        if (error)
            return Fail("--keep-sdf: cannot make a second name for " + files.sdf.string() + ": " +
                        error.message());
    }

    // The export, with the dialog's settings from the command line.
    standin::ExportOptions &options = standin::Options();
    for (int k = 0; k < 3; ++k) options.axis[k] = command.axis[k];
    options.scale = command.scale;
    if (terminal) std::fprintf(stderr, "exporting %s...", output_name.c_str());
    const int exported = plugin.Export(file_type, output_name.c_str(), &doc);
    if (terminal) std::fprintf(stderr, "\r\033[K");
    const Clock::time_point export_done = Clock::now();
    if (exported == 0) {
        files.RemoveAfterFailure();
        return Fail("the plug-in could not export " + scene.string() + " to " + output.string());
    }
    if (command.keep_sdf) {
        fs::rename(files.kept_sdf, files.sdf, error);
        if (error) return Fail("--keep-sdf: cannot restore " + files.sdf.string() + ": " + error.message());
    }

    // The summary.
    const SceneCounts counts = CountScene(doc);
    if (!command.quiet) {
        std::printf("scene      %s: %zu objects (%zu smooth), %s faces, %zu materials\n",
                    command.scenes.front().c_str(), counts.objects, counts.smooth,
                    Grouped(counts.faces).c_str(), counts.materials);
        if (report.triangulated_faces > 0) {
            std::printf("           %s faces of more than four points split into triangles\n",
                        Grouped(report.triangulated_faces).c_str());
        }
        for (std::size_t i = 0; i < report.large_faces.size() && i < doc.objects.size(); ++i) {
            if (report.large_faces[i] == 0) continue;
            std::printf(
                "left out   %s faces of more than four points in object \"%s\" (--triangulate splits them)\n",
                Grouped(report.large_faces[i]).c_str(), doc.objects[i]->name.c_str());
        }
        std::printf("triangles  %s\n", Grouped(counts.triangles).c_str());
        std::string written;
        std::size_t written_count = 0;
        std::set<std::string> listed;
        for (const cli::TextureEntry &texture : textures) {
            if (texture.status != cli::TextureEntry::Status::Usable ||
                !listed.insert(texture.tga_name).second)
                continue;
            if (!Exists(folder / texture.tga_name)) continue;
            written += (written_count++ == 0 ? "" : ", ") + texture.tga_name;
        }
        std::printf("textures   %zu written (256 x 256, 24-bit TGA)%s%s\n", written_count,
                    written_count > 0 ? ": " : "", written.c_str());
        for (const cli::TextureEntry &texture : textures) {
            if (texture.status == cli::TextureEntry::Status::Missing) {
                std::printf("not found  %s (material \"%s\")\n", texture.name.c_str(),
                            texture.material.c_str());
            } else if (texture.status == cli::TextureEntry::Status::Unreadable) {
                std::printf("skipped    %s (material \"%s\"): %s is not an image this host can read\n",
                            texture.name.c_str(), texture.material.c_str(), texture.found.c_str());
            }
        }
        std::error_code ignored;
        const auto output_size = fs::file_size(output, ignored);
        std::printf("output     %s (%s bytes)\n", output.string().c_str(), Grouped(output_size).c_str());
        if (command.keep_sdf) std::printf("scene file %s (kept)\n", files.sdf.string().c_str());
        std::printf("time       %.2f s\n", Seconds(Clock::now() - start));
    }
    if (command.timings) {
        const double total = Seconds(export_done - start);
        auto line = [total](const char *stage, double seconds) {
            std::printf("timing     %-34s %8.3f s %5.1f%%\n", stage, seconds,
                        total > 0 ? 100.0 * seconds / total : 0.0);
        };
        line("plug-in load and scene read", Seconds(read_done - start));
        line("texture check", Seconds(check_done - read_done));
        line("export (textures, SDF, conversion)", Seconds(export_done - check_done));
        std::printf("timing     %-34s %8.3f s\n", "total", total);
        std::printf("memory     peak %s KiB\n", Grouped(cli::PeakMemoryKiB()).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    cli::ExportCommand command;
    if (const int status = cli::ReadCommandLine(argc, argv, command); status >= 0) return status;
    try {
        return Run(command);
    } catch (const std::exception &failure) {
        return Fail(failure.what());
    }
}
