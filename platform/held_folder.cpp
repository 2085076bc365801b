// What both systems share of the folders a run holds and of the lock on them.
#include "platform/held_folder.h"
#include "platform/entries.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"

namespace platform {

// Adds a separator only when the path lacks one at its end, so "/tmp" and "a" give "/tmp/a", but
// "/" gives "/a" and an empty path gives just "a".
std::string HeldFolder::ChildPath(const std::string& name) const {
    if (path_.empty() || FindLastSeparator(path_) == path_.size() - 1)
        return path_ + name;
    return path_ + kSeparator + name;
}

bool HeldFolder::RefusedAt(FileOperation operation, const std::string& name) const {
    return HookIsSet() && HookRefuses(operation, ChildPath(name));
}

bool HeldFolder::CopyInto(const OpenDirectory& source_folder, const std::string& source_name,
                          const std::string& name, const std::string& temporary, CopyProgressRoutine routine,
                          void* data, const CopyOptions& options) const {
    const std::unique_ptr<WrittenCopy> written =
        WriteCopy(source_folder, source_name, name, temporary, routine, data, options);
    // Place runs only once Flush has succeeded, so a copy takes its name only with its data on the
    // disk; on any failure the unplaced copy is dropped and leaves nothing behind.
    return written && written->Flush() && written->Place();
}

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder, Result& result) {
    ReadStatus status;
    const std::shared_ptr<HeldFolder> held = HeldFolder::Open(folder, true, status);
    // Missing and failed alike become kUnavailable, the last error still being Open's.
    if (!held) {
        result = Result::kUnavailable;
        return nullptr;
    }
    return Take(*held, result);
}

} // namespace platform
