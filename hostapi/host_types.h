// The types shared with the host modeller: opaque handles, the calling
// convention of host functions, and the export dialog's record.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Host functions use the Windows API convention (the callee removes arguments),
// which only differs from the default on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define MQAPI __stdcall
#else
#define MQAPI
#endif

// Handles belong to the host; the plug-in only passes them back.
struct MQCDocument;
struct MQCObject;
struct MQCMaterial;
struct MQCScene;
using MQDocument = MQCDocument *;
using MQObject = MQCObject *;
using MQMaterial = MQCMaterial *;
using MQScene = MQCScene *;

// The record the export dialog fills and the axis conversion reads. The plug-in
// sets it up before the dialog and never reads a field back.
struct FileDialogInfo {
    DWORD size;            // sizeof(FileDialogInfo)
    DWORD host_field_1;    // the host's own
    DWORD host_field_2;    // the host's own
    const char *exporter;  // the exporter's name
    std::int32_t axis_1;
    std::int32_t axis_2;
    std::int32_t axis_3;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(FileDialogInfo) == 28, "the host reads a 28-byte record");
#endif

// Text buffers handed to the host hold this many characters, terminator included.
constexpr int kHostTextSize = 256;

// The mask for MQObj_Freeze: every bit but the sign bit, so that the host
// applies everything a freeze can apply.
constexpr DWORD kFreezeAll = 0x7fffffff;
