/*
 * Runs ExportDocument on documents built in the test and checks both the file it leaves and the
 * host calls it makes. Each test fills a Document, may turn on call recording, and exports into a
 * TempDir. It then inspects the recorded call names, the dialog record, or the output bytes and
 * whether the file exists. SetUp binds the host functions and resets the shared export options
 * before each test, and TearDown stops recording in case a failed assertion skipped the test's own
 * stop.
 */
#include "export/export_document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "host/host_session.h"
#include "hostapi/host_function_table.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;

class ExportDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(BindHostFunctions(standin::HostModulePath().c_str()), 1);
        // Options() is shared between tests, so it goes back to a default ExportOptions each time;
        // otherwise a dismissed dialog set by one test would carry into the next.
        standin::Options() = standin::ExportOptions{};
    }
    void TearDown() override { standin::StopRecordingCalls(); }

    // Adds a named object holding one triangle over three vertices and returns it, so a test can
    // set more fields such as refuse_clone.
    static standin::Object &AddTriangle(standin::Document &doc, const std::string &name) {
        standin::Object &object = doc.AddObject(name);
        object.vertices = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
        object.AddFace({0, 1, 2});
        return object;
    }
};

TEST_F(ExportDocumentTest, DocumentWithoutObjectsWritesTheHeadOnly) {
    const TempDir dir;
    standin::Document doc;
    ASSERT_EQ(ExportDocument(dir.File("a.sdf").c_str(), &doc), 1);
    const std::string text = ReadFile(dir.File("a.sdf"));
    // rfind from position 0 can only match at offset 0, so this checks that the file starts with
    // the head, its leading CR LF included.
    EXPECT_EQ(text.rfind("\r\nSDFFile \r\n{ \r\n", 0), 0u);
    EXPECT_EQ(text.find("Model"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\t} /* NodeTransform */ \r\n}\r\n"));
}

TEST_F(ExportDocumentTest, EachObjectIsClonedFrozenWrittenAndDeletedInOrder) {
    const TempDir dir;
    standin::Document doc;
    AddTriangle(doc, "first");
    // A null slot in the object list, which the export must fetch and pass over without cloning.
    doc.objects.emplace_back();  // an empty slot
    AddTriangle(doc, "refuses").refuse_clone = true;
    AddTriangle(doc, "last");
    // Kept to show afterwards that the export worked on clones and left the document's own
    // vertices as they were.
    const std::vector<standin::Vec3> before = doc.objects[0]->vertices;

    standin::StartRecordingCalls();
    ASSERT_EQ(ExportDocument(dir.File("a.sdf").c_str(), &doc), 1);
    standin::StopRecordingCalls();

    // The driver's own calls, in order; the writer's calls sit between Freeze and Delete.
    std::vector<std::string> driver_calls;
    for (const std::string &call : standin::RecordedCalls()) {
        if (call == "MQ_ShowFileDialog" || call == "MQDoc_GetObjectCount" || call == "MQDoc_GetObject" ||
            call == "MQObj_Clone" || call == "MQObj_Freeze" || call == "MQObj_Delete")
            driver_calls.push_back(call);
    }
    // The dialog comes before any object is read. Slot 0 is fetched, cloned, frozen, written and
    // deleted, and the null slot is only fetched. The refusing object is fetched but its clone
    // fails, so neither Freeze nor Delete follows. The last object goes like the first.
    const std::vector<std::string> expected = {
        "MQ_ShowFileDialog", "MQDoc_GetObjectCount", "MQDoc_GetObject", "MQObj_Clone", "MQObj_Freeze",
        "MQObj_Delete",      "MQDoc_GetObject",      "MQDoc_GetObject", "MQObj_Clone", "MQDoc_GetObject",
        "MQObj_Clone",       "MQObj_Freeze",         "MQObj_Delete"};
    EXPECT_EQ(driver_calls, expected);
    EXPECT_EQ(standin::LiveDetachedObjects(), 0u);
    EXPECT_EQ(doc.objects[0]->vertices.size(), before.size());
    EXPECT_EQ(doc.objects[0]->vertices[0].x, before[0].x);
}

TEST_F(ExportDocumentTest, DialogGetsTheDefaultRecordAndADismissalStillExports) {
    const TempDir dir;
    standin::Document doc;
    AddTriangle(doc, "t");
    standin::Options().dialog_accepted = false;
    standin::StartRecordingCalls();
    ASSERT_EQ(ExportDocument(dir.File("a.sdf").c_str(), &doc), 1);
    standin::StopRecordingCalls();
    ASSERT_EQ(standin::RecordedDialogs().size(), 1u);
    const FileDialogInfo record = standin::RecordedDialogs()[0];
    EXPECT_EQ(record.size, sizeof(FileDialogInfo));
    EXPECT_EQ(record.host_field_1, 0u);
    EXPECT_EQ(record.host_field_2, 0u);
    EXPECT_STREQ(record.exporter, "Orvane3D");
    // 1, 2 and 4 are the codes the axis tests in sdf_writer_test.cpp use for x, y and z, so the
    // default record keeps the host's axes.
    EXPECT_EQ(record.axis_1, 1);
    EXPECT_EQ(record.axis_2, 2);
    EXPECT_EQ(record.axis_3, 4);
    EXPECT_EQ(standin::RecordedDialogTitles()[0], "OVX Export");
    EXPECT_FALSE(ReadFile(dir.File("a.sdf")).empty());
}

TEST_F(ExportDocumentTest, UnwritableFolderFailsWithoutShowingTheDialog) {
    const TempDir dir;
    standin::Document doc;
    standin::StartRecordingCalls();
    EXPECT_EQ(ExportDocument(dir.File("no/such/folder/a.sdf").c_str(), &doc), 0);
    standin::StopRecordingCalls();
    // The file is opened before the dialog is shown, so a path that cannot be written never brings
    // the dialog up.
    for (const std::string &call : standin::RecordedCalls()) EXPECT_NE(call, "MQ_ShowFileDialog");
}

// A full disk, simulated in a child process whose file size limit is smaller
// than the scene: the write fails, the export reports 0 and no partial file stays.
TEST_F(ExportDocumentTest, FullDiskGivesZeroAndLeavesNoPartialFile) {
    const TempDir dir;
    const std::string path = dir.File("full.sdf");
    standin::Document doc;
    for (int i = 0; i < 200; ++i) AddTriangle(doc, "object" + std::to_string(i));

    // The file size limit and the ignored signal are set in a forked child, so they never reach
    // the test runner itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error the export must notice,
        // instead of the signal killing the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int result = ExportDocument(path.c_str(), &doc);
        // _exit skips the forked copy's exit handlers and destructors; exit status 0 stands for
        // the export having returned 0.
        _exit(result == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export reported success on a full disk";
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
