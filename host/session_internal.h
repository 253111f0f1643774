// The host functions' side of the session state; not part of the host's interface.
#pragma once

#include <memory>

#include "host/document.h"
#include "hostapi/host_types.h"

namespace standin {

void RecordCall(const char *name);
void RecordDialog(const char *title, const FileDialogInfo &record);

// Takes ownership of an object that no document holds and returns its handle.
MQObject AdoptDetached(std::unique_ptr<Object> object);
// Hands a detached object's ownership back to the caller; null when `object`
// is not one (a document's own object is never released this way).
std::unique_ptr<Object> ReleaseDetached(MQObject object);
// Destroys a detached object; false when `object` is not one.
bool DeleteDetached(MQObject object);

}  // namespace standin
