#include "export/export_document.h"

#include <memory>
#include <utility>

#include "export/model_queue.h"
#include "export/sdf_writer.h"
#include "export/text_writer.h"
#include "export/texture_pass.h"
#include "hostapi/host_function_table.h"
#include "platform/files.h"

namespace {

constexpr const char *kDialogTitle = "OVX Export";
constexpr const char *kExporterName = "Orvane3D";

// Owns one working copy from MQObj_Clone until it leaves scope, on every path.
class WorkingCopy {
public:
    explicit WorkingCopy(MQObject copy) : copy_(copy) {}
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;
    ~WorkingCopy() {
        if (copy_ != nullptr) Host().MQObj_Delete(copy_);
    }
    MQObject get() const { return copy_; }

private:
    MQObject copy_;
};

// Writes every object that yields a working copy, in document order. Stops
// early once the stream has failed: nothing more could reach the disk. The
// host is read here, object after object, while the queue formats the models
// read before.
void WriteScene(TextWriter &writer, MQDocument doc, const FileDialogInfo &record) {
    WriteSceneHeader(writer);
    ModelQueue models(writer);
    MaterialArrayText material_text;
    const int object_count = Host().MQDoc_GetObjectCount(doc);
    for (int i = 0; i < object_count && writer.ok(); ++i) {
        const MQObject object = Host().MQDoc_GetObject(doc, i);
        if (object == nullptr) continue;
        const WorkingCopy copy(Host().MQObj_Clone(object));
        if (copy.get() == nullptr) continue;
        Host().MQObj_Freeze(copy.get(), kFreezeAll);
        std::unique_ptr<ModelParts> parts = models.TakeParts();
        ReadModelParts(doc, copy.get(), record, parts.get());
        material_text.Share(parts.get());
        models.Add(std::move(parts));
    }
    models.Finish();
}

}  // namespace

FileDialogInfo DefaultDialogRecord() {
    FileDialogInfo record{};
    record.size = sizeof(FileDialogInfo);
    record.exporter = kExporterName;
    record.axis_1 = 1;
    record.axis_2 = 2;
    record.axis_3 = 4;
    return record;
}

int ExportDocument(const char *sdf_path, MQDocument doc, std::vector<std::string> *written_textures) {
    try {
        if (!ConvertTextures(doc, written_textures)) return 0;

        TextWriter writer;
        if (!writer.Open(sdf_path)) return 0;

        FileDialogInfo record = DefaultDialogRecord();
        // Whatever the dialog answers, the export goes on with the record as left.
        Host().MQ_ShowFileDialog(kDialogTitle, &record);

        bool written = false;
        try {
            WriteScene(writer, doc, record);
            written = writer.Close();
        } catch (...) {
            // Exhausted memory or anything else that stops the scene: the
            // partial file goes, so the converter never sees a truncated scene.
            writer.Close();
        }
        if (!written) {
            DeleteFileA(sdf_path);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
