// The test seam for file-system changes, shared by both systems.
#include "platform/last_error.h"
#include "platform/test_seams.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<FileOperationHook> g_hook{nullptr};
std::atomic<void*> g_context{nullptr};

} // namespace

void SetFileOperationHook(FileOperationHook hook, void* context) {
    g_context.store(context);
    g_hook.store(hook);
}

bool HookIsSet() { return g_hook.load(std::memory_order_acquire) != nullptr; }

bool HookRefuses(FileOperation operation, const std::string& path) {
    const FileOperationHook hook = g_hook.load(std::memory_order_acquire);
    if (hook == nullptr || !hook(operation, path, g_context.load()))
        return false;
    // A refused operation fails with a reason, as one the system refused would.
    SetLastErrorAccessDenied();
    return true;
}

} // namespace platform
