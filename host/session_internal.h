// The host functions' side of the session state; not part of the host's interface.
#pragma once

#include <atomic>
#include <memory>

#include "host/document.h"
#include "hostapi/host_types.h"

namespace standin {

// True while a test records the host calls. Read without the lock on every
// host call: an export makes millions of calls and records none of them unless
// a test asked, so the call that is not recorded costs one load and a branch.
extern std::atomic<bool> g_recording_calls;
void RecordCallSlow(const char *name);
inline void RecordCall(const char *name) {
    if (g_recording_calls.load(std::memory_order_relaxed)) RecordCallSlow(name);
}
void RecordDialog(const char *title, const FileDialogInfo &record);

// Takes ownership of an object that no document holds and returns its handle.
MQObject AdoptDetached(std::unique_ptr<Object> object);
// Hands a detached object's ownership back to the caller; null when `object`
// is not one (a document's own object is never released this way).
std::unique_ptr<Object> ReleaseDetached(MQObject object);
// Destroys a detached object; false when `object` is not one.
bool DeleteDetached(MQObject object);

}  // namespace standin
