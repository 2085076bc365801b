// The Recycle Bin of a local volume, through the shell.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

std::unique_ptr<Trash> Trash::For(const HeldFolder&, std::string& reason) {
    reason = "not built yet";
    return nullptr;
}

} // namespace platform
