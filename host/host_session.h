// The stand-in host's process-wide state: the export options its dialog offers,
// the record of host calls that tests read, and the objects it has handed out
// that no document owns (working copies and new objects).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/standin_api.h"
#include "hostapi/host_types.h"

namespace standin {

// What the export dialog shows and the axis conversion applies. Axis codes name
// the host axis each output axis takes: 1 = x, 2 = y, 4 = z; a negative code
// takes it negated.
struct ExportOptions {
    int axis[3] = {1, 2, 4};
    float scale = 1.0f;
    // False: the dialog reports that the user dismissed it.
    bool dialog_accepted = true;
};

STANDIN_API ExportOptions &Options();

// Starts recording the names of host functions as they are called, dropping
// any earlier record. Recording is off until started, so big exports pay nothing.
STANDIN_API void StartRecordingCalls();
STANDIN_API void StopRecordingCalls();
STANDIN_API std::vector<std::string> RecordedCalls();
// The titles the dialog was shown with, and each record as the dialog received it.
STANDIN_API std::vector<FileDialogInfo> RecordedDialogs();
STANDIN_API std::vector<std::string> RecordedDialogTitles();

// Objects made by MQObj_Clone or MQ_CreateObject and not yet deleted.
STANDIN_API std::size_t LiveDetachedObjects();

// The path of the module that exports the host functions, as MQInit expects it.
STANDIN_API std::string HostModulePath();

}  // namespace standin
