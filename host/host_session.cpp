#include "host/host_session.h"

#if defined(_WIN32)
#include "platform/win_types.h"
#else
#include <dlfcn.h>
#endif

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "host/session_internal.h"

namespace standin {
namespace {

struct Session {
    std::mutex mutex;
    ExportOptions options;
    std::vector<const char *> calls;
    std::vector<FileDialogInfo> dialogs;
    std::vector<std::string> dialog_titles;
    std::unordered_map<MQObject, std::unique_ptr<Object>> detached;
};

Session &TheSession() {
    static Session session;
    return session;
}

}  // namespace

// A namespace-scope flag rather than a member of the session, so the test on
// every host call is one load with no guard of a function-local static.
std::atomic<bool> g_recording_calls{false};

ExportOptions &Options() {
    return TheSession().options;
}

void StartRecordingCalls() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.dialogs.clear();
    s.dialog_titles.clear();
    // The flag goes up only after the old records are cleared, so a new recording starts empty.
    g_recording_calls = true;
}

void StopRecordingCalls() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    g_recording_calls = false;
}

std::vector<std::string> RecordedCalls() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Each name is kept as the pointer it was given, so a recorded name must outlive the record;
    // here each becomes an owned string.
    return {s.calls.begin(), s.calls.end()};
}

std::vector<FileDialogInfo> RecordedDialogs() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dialogs;
}

std::vector<std::string> RecordedDialogTitles() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dialog_titles;
}

void RecordCallSlow(const char *name) {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_recording_calls) s.calls.push_back(name);
}

void RecordDialog(const char *title, const FileDialogInfo &record) {
    Session &s = TheSession();
    // A relaxed look skips the lock when nothing is recording, and the flag is read again under
    // the lock because StopRecordingCalls may have cleared it in between.
    if (!g_recording_calls.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!g_recording_calls) return;
    s.dialogs.push_back(record);
    // A null title is stored as empty text, so titles stay one for one with dialogs.
    s.dialog_titles.emplace_back(title != nullptr ? title : "");
}

MQObject AdoptDetached(std::unique_ptr<Object> object) {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The handle is the object's own address, which is unique while the map owns the object.
    MQObject handle = object.get();
    s.detached.emplace(handle, std::move(object));
    return handle;
}

std::unique_ptr<Object> ReleaseDetached(MQObject object) {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.detached.find(object);
    // An unknown handle, or one already released, gives null and changes nothing.
    if (it == s.detached.end()) return nullptr;
    std::unique_ptr<Object> owned = std::move(it->second);
    s.detached.erase(it);
    return owned;
}

bool DeleteDetached(MQObject object) {
    // True only for a live handle; the object is destroyed when the returned pointer goes.
    return ReleaseDetached(object) != nullptr;
}

std::size_t LiveDetachedObjects() {
    Session &s = TheSession();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.detached.size();
}

#if defined(_WIN32)
std::string HostModulePath() {
    // The module that holds this function is the one exporting the host functions.
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    // UNCHANGED_REFCOUNT leaves the module's load count alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&HostModulePath), &module)) return {};
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A full buffer means the path was cut short.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}
#else
std::string HostModulePath() {
    Dl_info info{};
    // dladdr maps this function's own address to the shared object holding it; failure gives an
    // empty path.
    if (dladdr(reinterpret_cast<void *>(&HostModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}
#endif

}  // namespace standin
