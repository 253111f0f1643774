// The long blocks of a model may be formatted on a second thread; that must
// change the time only: the scene text, and so the converted file, are the same
// bytes whatever the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "converter/save_ovx_file.h"
#include "export/export_document.h"
#include "export/model_queue.h"
#include "export/sdf_writer.h"
#include "export/text_writer.h"
#include "host/document.h"
#include "host/host_session.h"
#include "host/obj_reader.h"
#include "hostapi/host_function_table.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// A scene large enough for many runs of every block, with the faces that
// write nothing (two and five points) falling on and near run edges, material
// indices out of range, and an object without faces.
void BuildGeneratedScene(standin::Document &doc) {
    doc.AddMaterial("stone").color = {0.5f, 0.25f, 1.0f};
    doc.AddMaterial("wood").texture = "wood.bmp";
    doc.AddMaterial("glass");

    standin::Object &grid = doc.AddObject("grid");
    grid.shading = 1;
    // 129 x 129 quads: 33,282 triangles, 16,900 vertices; 17 runs of
    // triangles, so that the helper's buffers each serve more than once.
    constexpr int kSide = 130;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            grid.vertices.push_back(
                {i * 0.125f, j * 0.0625f, 0.3f * std::sin(i * 0.7f) * std::cos(j * 0.3f)});
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            const int a = j * kSide + i;
            const float u = static_cast<float>(i) / kSide, v = static_cast<float>(j) / kSide;
            grid.AddFace({a, a + 1, a + kSide + 1, a + kSide}, (i + j) % 5 - 1,
                         {u, v, u + 0.01f, v, u + 0.01f, v + 0.01f, u, v + 0.01f});
        }

    standin::Object &mixed = doc.AddObject("mixed \"quoted\"");
    for (int i = 0; i < 9000; ++i)
        mixed.vertices.push_back({std::cos(i * 0.01f) * i, std::sin(i * 0.013f), -0.001f * i});
    for (int f = 0; f < 7000; ++f) {
        const int a = f % 8990;
        switch (f % 7) {
            case 0:
                mixed.AddFace({a, a + 1});
                break;
            case 1:
                mixed.AddFace({a, a + 1, a + 2, a + 3, a + 4}, 2);
                break;
            case 2:
                mixed.AddFace({a, a + 2, a + 1, a + 3}, 1);
                break;
            default:
                mixed.AddFace({a, a + 1, a + 2}, f % 4);
                break;
        }
    }

    standin::Object &points = doc.AddObject("points");
    points.vertices = {{1, 2, 3}, {0, 0, 0}, {-0.0000001f, 5, 6}};
}

void ReadSample(standin::Document &doc) {
    standin::ObjReadReport report;
    ASSERT_TRUE(standin::ReadObjFile(OVX_SAMPLES_DIR "/sample.obj", {}, doc, &report))
        << report.messages.error;
}

struct SceneCase {
    const char *name;
    std::function<void(standin::Document &)> build;
};

class FormatThreadsTest : public testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1);
        standin::Options() = standin::ExportOptions{};
    }

    // Writes the whole scene with `threads` formatting threads and converts it;
    // returns the scene text and the converted file.
    std::pair<std::string, std::string> Export(standin::Document &doc, unsigned threads) {
        const std::string base = dir_.File("scene" + std::to_string(threads));
        TextWriter writer;
        writer.set_format_threads(threads);
        EXPECT_TRUE(writer.Open((base + ".sdf").c_str()));
        WriteSceneHeader(writer);
        {
            // As the export does: small models are formatted whole on workers.
            ModelQueue models(writer);
            MaterialArrayText material_text;
            for (const auto &object : doc.objects) {
                std::unique_ptr<ModelParts> parts = models.TakeParts();
                ReadModelParts(&doc, object.get(), DefaultDialogRecord(), parts.get());
                // The one-thread run formats every material block anew.
                if (threads >= 2) material_text.Share(parts.get());
                models.Add(std::move(parts));
            }
            models.Finish();
        }
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(SaveOVXFile((base + ".sdf").c_str(), (base + ".ovx").c_str()), 1);
        return {ReadFile(base + ".sdf"), ReadFile(base + ".ovx")};
    }

    TempDir dir_;
};

TEST_P(FormatThreadsTest, OneAndTwoThreadsWriteTheSameBytes) {
    standin::Document doc;
    GetParam().build(doc);
    const auto [one_sdf, one_ovx] = Export(doc, 1);
    const auto [two_sdf, two_ovx] = Export(doc, 2);
    ASSERT_FALSE(one_sdf.empty());
    ASSERT_FALSE(one_ovx.empty());
    EXPECT_TRUE(one_sdf == two_sdf) << "the scene texts differ";
    EXPECT_TRUE(one_ovx == two_ovx) << "the converted files differ";
    // More threads than runs in flight must not change anything either.
    EXPECT_TRUE(Export(doc, 8).first == one_sdf);
}

// A full disk is noticed whichever thread writes the buffers out: ok() turns
// false once a write has failed and Close reports it.
TEST(TextWriterTest, AFullDiskIsReportedWithWritesOnEitherThread) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextWriter writer;
        writer.set_format_threads(threads);
        ASSERT_TRUE(writer.Open("/dev/full"));
        const std::string line(1000, 'x');
        for (int i = 0; i < 5000 && writer.ok(); ++i) writer.Write(line);
        EXPECT_FALSE(writer.ok());
        EXPECT_FALSE(writer.Close());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FormatThreadsTest,
                         testing::Values(SceneCase{"Sample", ReadSample},
                                         SceneCase{"Generated", BuildGeneratedScene}),
                         [](const testing::TestParamInfo<SceneCase> &scene) { return scene.param.name; });

}  // namespace
