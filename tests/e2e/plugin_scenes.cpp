#include "tests/e2e/plugin_scenes.h"

#include <gtest/gtest.h>

#include "host/host_session.h"
#include "tests/support/plugin_module.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

namespace {

// Little-endian: the low byte goes first, and any bits above the lowest 16 are dropped.
void Put16(std::string *out, unsigned value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}
// Low half, then high half, so the four bytes come out little-endian.
void Put32(std::string *out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

std::string MarkerBmp(int width, int height) {
    // Each pixel row is padded to a multiple of 4 bytes: a width of 6 gives 18 bytes of pixels,
    // rounded up to 20.
    const int row_bytes = (width * 3 + 3) / 4 * 4;
    std::string bmp = "BM";
    Put32(&bmp, 54 + row_bytes * height);
    Put32(&bmp, 0);
    // The header fields written here come to exactly 54 bytes, so the pixels start right after
    // them. The same 54 is the base of the total size above.
    Put32(&bmp, 54);
    Put32(&bmp, 40);
    Put32(&bmp, width);
    Put32(&bmp, height);
    Put16(&bmp, 1);
    Put16(&bmp, 24);
    for (int i = 0; i < 6; ++i) Put32(&bmp, 0);
    // Rows bottom-up, pixels blue, green, red.
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // y counts rows from the top of the picture. Rows go out from y = height - 1 down to
            // 0, so the yellow row is the last one in the file.
            if (y == 0)
                row += std::string("\x00\xff\xff", 3);  // yellow
            else if (x < width / 2)
                row += std::string("\x00\x00\xff", 3);  // red
            else
                row += std::string("\xff\x00\x00", 3);  // blue
        }
        // Pads with zero bytes up to row_bytes, the row length the size field assumed.
        row.resize(row_bytes, '\0');
        bmp += row;
    }
    return bmp;
}

standin::Object &AddBox(standin::Document *doc, const std::string &name, int material) {
    standin::Object &box = doc->AddObject(name);
    box.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Top-left, top-right, bottom-right, bottom-left seen from outside.
    const int faces[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {6, 2, 1, 5},
                             {3, 7, 4, 0}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    // Four (u, v) pairs, one per corner in the face's order, so every face's first corner gets (0,
    // 0). For the face {7, 6, 5, 4} that is vertex 7 at (-1, 1, 1).
    const std::vector<float> uv = {0, 0, 1, 0, 1, 1, 0, 1};
    for (const auto &face : faces) box.AddFace({face[0], face[1], face[2], face[3]}, material, uv);
    return box;
}

void BuildMixedDocument(standin::Document *doc, const std::filesystem::path &folder) {
    // Written into folder because the material below names the file relatively.
    testing_support::WriteFile(folder / "marker.bmp", MarkerBmp(6, 5));
    doc->AddMaterial("marked").texture = "marker.bmp";
    standin::Material &plain = doc->AddMaterial("plain \"quoted\"");
    plain.color = {0.5f, 0.25f, 1.0f};
    plain.specular = 0.8f;
    doc->AddMaterial("lost").texture = "nowhere/missing.png";

    standin::Object &box = AddBox(doc, "box", 0);
    box.shading = 1;

    standin::Object &mixed = doc->AddObject("mixed");
    mixed.vertices = {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 2, 0}, {4, 1, 0}};
    // Six numbers: one (u, v) pair for each of the triangle's three corners.
    mixed.AddFace({0, 2, 1}, 1, {0, 0, 0, 1, 1, 0});
    mixed.AddFace({3, 4, 5, 6, 7}, 1);  // five points: three triangles
    // Shares vertices 1, 2 and 7 with the faces above, and takes material -1, which is outside the
    // three materials added here.
    mixed.AddFace({1, 2, 7}, -1);
    // Material 2 is "lost", whose texture file is never written.
    mixed.AddFace({3, 5, 4}, 2);

    // Two vertices and no faces, so the object has nothing to triangulate.
    doc->AddObject("no faces").vertices = {{0, 0, 0}, {1, 1, 1}};
}

int ExportWithPlugin(standin::Document *doc, const std::filesystem::path &folder, const std::string &out) {
    testing_support::PluginModule plugin;
    // loaded() is checked first, so a module that failed to load is never dereferenced. MQInit
    // must return 1 before any export.
    if (!plugin.loaded() || plugin->MQInit(standin::HostModulePath().c_str()) != 1) {
        ADD_FAILURE() << "the plug-in module cannot be loaded";
        // Returns 0, so a caller expecting 1 fails as well.
        return 0;
    }
    // The working directory moves to folder only for the export call, so that relative texture
    // names resolve there, and is restored right after.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const int result = plugin->MQExportFile(0, out.c_str(), doc);
    std::filesystem::current_path(previous);
    return result;
}

}  // namespace testing_support
