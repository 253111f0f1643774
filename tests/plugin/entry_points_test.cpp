/*
 * Drives the exporter's entry points through the loaded plug-in module, with the test's own
 * Document standing in for the modeller's scene. Each test gets its own fixture and a successful
 * MQInit. It then checks the identity answers, the single file type and what MQExportFile leaves
 * on disk. On success that is the final file with no scene text; on a refused index or path,
 * nothing at all; on a failed conversion, the complete scene text.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/document.h"
#include "host/host_session.h"
#include "tests/support/plugin_module.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::PluginModule;
using testing_support::TempDir;

class EntryPoints : public testing::Test {
protected:
    // Every entry point below relies on MQInit having returned 1 for the host module's path; a
    // failed load or init stops the test here.
    void SetUp() override {
        ASSERT_TRUE(plugin_.loaded());
        ASSERT_EQ(plugin_->MQInit(standin::HostModulePath().c_str()), 1);
    }
    PluginModule plugin_;
};

TEST_F(EntryPoints, IdentityAnswers) {
    EXPECT_EQ(plugin_->MQCheckVersion(0), 561u);
    // The version answer does not depend on the value passed in.
    EXPECT_EQ(plugin_->MQCheckVersion(0xFFFFFFFF), 561u);
    unsigned product = 0, id = 0;
    plugin_->MQGetPlugInID(&product, &id);
    EXPECT_EQ(product, 0x10540024u);
    EXPECT_EQ(id, 0x493d0024u);
    EXPECT_EQ(plugin_->MQGetPlugInType(), 2);
    EXPECT_EQ(std::string(plugin_->MQGetPlugInName()).rfind("Orvane3D Exporter   ", 0), 0u);
}

TEST_F(EntryPoints, OneFileTypeIsOffered) {
    EXPECT_STREQ(plugin_->MQEnumFileType(0), "Orvane3D (*.ovx)");
    EXPECT_STREQ(plugin_->MQEnumFileExt(0), "ovx");
    // Only index 0 exists; indexes past it and negative ones both give null.
    for (int index : {1, 2, -1, -1000}) {
        EXPECT_EQ(plugin_->MQEnumFileType(index), nullptr) << index;
        EXPECT_EQ(plugin_->MQEnumFileExt(index), nullptr) << index;
    }
}

TEST_F(EntryPoints, ExportWritesTheFinalFileAndRemovesTheSceneText) {
    const TempDir dir;
    standin::Document doc;
    doc.AddObject("box");
    EXPECT_EQ(plugin_->MQExportFile(0, dir.File("scene.ovx").c_str(), &doc), 1);
    EXPECT_TRUE(FileExists(dir.File("scene.ovx")));
    EXPECT_FALSE(FileExists(dir.File("scene.sdf")));
}

TEST_F(EntryPoints, AnotherFileTypeIndexTouchesNothing) {
    const TempDir dir;
    standin::Document doc;
    doc.AddObject("box");
    standin::StartRecordingCalls();
    EXPECT_EQ(plugin_->MQExportFile(1, dir.File("scene.ovx").c_str(), &doc), 0);
    standin::StopRecordingCalls();
    // With index 1 the export returns 0 without calling the host or creating any file.
    EXPECT_TRUE(standin::RecordedCalls().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(EntryPoints, PathWhoseSceneFormDoesNotFitIsRefusedUntouched) {
    const TempDir dir;
    standin::Document doc;
    const std::string folder = dir.path().string() + "/";
    // 255 characters of output path ending in "x" give a 259-character SDF path.
    const std::string too_long = folder + std::string(255 - folder.size(), 'x');
    // An input beyond the 260-character working copy.
    const std::string huge = folder + std::string(400, 'y') + ".ovx";
    standin::StartRecordingCalls();
    EXPECT_EQ(plugin_->MQExportFile(0, too_long.c_str(), &doc), 0);
    EXPECT_EQ(plugin_->MQExportFile(0, huge.c_str(), &doc), 0);
    standin::StopRecordingCalls();
    EXPECT_TRUE(standin::RecordedCalls().empty());
    // Both paths are refused before any host call is made or any file is written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(EntryPoints, FailedConversionKeepsTheCompleteSceneText) {
    const TempDir dir;
    standin::Document doc;
    doc.AddObject("box");
    // The converter cannot replace a folder with its final file.
    const std::string output = dir.File("scene.ovx");
    std::filesystem::create_directory(output);
    EXPECT_EQ(plugin_->MQExportFile(0, output.c_str(), &doc), 0);
    // The folder survives the failed replacement, and the scene text written before conversion
    // stays.
    EXPECT_TRUE(std::filesystem::is_directory(output));
    const std::string scene = testing_support::ReadFile(dir.File("scene.sdf"));
    EXPECT_FALSE(scene.empty());
}

}  // namespace
