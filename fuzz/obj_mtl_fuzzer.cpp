// OBJ text with one MTL library. The input is the OBJ part, then a line
// "#mtl", then the library, which is written beside the scene as "m.mtl"
// (so "mtllib m.mtl" in the OBJ part reads it). Each input is read twice, as
// it is and with triangulation. A read that succeeds must leave a document
// whose faces point only at vertices and materials that exist.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/scratch_dir.h"
#include "host/document.h"
#include "host/obj_reader.h"

namespace {

constexpr std::string_view kMtlSeparator = "\n#mtl\n";

void Fault(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckDocument(const standin::Document &doc, bool triangulated) {
    for (const auto &object : doc.objects) {
        if (object == nullptr) continue;
        if (object->faces.empty()) Fault("object without faces kept");
        for (const standin::Face &face : object->faces) {
            for (const int point : face.points) {
                if (point < 0 || static_cast<std::size_t>(point) >= object->vertices.size())
                    Fault("face corner outside the object's vertices");
            }
            if (face.uv.size() != 0 && face.uv.size() != 2 * face.points.size())
                Fault("face texture coordinates do not match its corners");
            if (face.material >= 0 && static_cast<std::size_t>(face.material) >= doc.materials.size())
                Fault("face material outside the document's materials");
            if (triangulated && face.points.size() > 4) Fault("large face left after triangulation");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string obj_path = fuzz_support::ScratchPath("scene.obj");
    static const std::string mtl_path = fuzz_support::ScratchPath("m.mtl");
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find(kMtlSeparator);
    const std::string_view obj_text = input.substr(0, split);
    const std::string_view mtl_text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + kMtlSeparator.size());
    if (!fuzz_support::WriteScratchFile(mtl_path, reinterpret_cast<const std::uint8_t *>(mtl_text.data()),
                                        mtl_text.size()))
        std::abort();

    for (const bool triangulate : {false, true}) {
        standin::Document doc;
        standin::ObjReadOptions options;
        options.triangulate = triangulate;
        standin::ObjReadReport report;
        const bool read = standin::ReadObjText(obj_text, obj_path, options, doc, &report);
        if (read != report.messages.error.empty()) Fault("read result and error message disagree");
        if (read) CheckDocument(doc, triangulate);
    }
    return 0;
}
