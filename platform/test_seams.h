// Test seams: how tests make the system fail or act where it cannot be made to (tests run as
// root), and point the system's files and folders into their own scratch folders. Nothing here is
// set outside tests; the implementations ask HookRefuses before each operation it names.
#pragma once

#include <string>

namespace platform {

// Lets tests make a change to the file system fail, or act at the moment it happens, where the
// system itself cannot be made to refuse (tests run as root). No hook is set outside tests.
// kListDirectory names the directory, kReadDetails the entry whose details are read.
enum class FileOperation {
    kListDirectory,
    kReadDetails,
    kCreateDirectory,
    kDeleteFile,
    kRemoveDirectory,
    kReplace,
    kCopy,
    kOpenFolder, // a local folder held open for the run (HeldFolder::Open and OpenChild)
    kLockFolder, // the run's lock on the folder held (FolderLock::Take): refused, it is unavailable
    kMoveEntry,  // an entry moved out of its folder (HeldFolder::MoveEntryTo, Trash::Put)
    kFindTrash   // the trash for a folder's file system (Trash::For): refused, there is none
};
// Called before the operation, on the calling thread (which may be any thread that reads a tree);
// true makes the operation fail untried.
using FileOperationHook = bool (*)(FileOperation operation, const std::string& path, void* context);
void SetFileOperationHook(FileOperationHook hook, void* context);   // null removes it
bool HookRefuses(FileOperation operation, const std::string& path); // for the implementations
bool HookIsSet(); // a hook is set: a path for it is worth building
// Sets one of the process's environment variables, for tests that point the system's folders (the
// desktop's trash, say) into their own scratch folders.
void SetEnvironmentForTesting(const std::string& name, const std::string& value);

// Points the check at other tables than /etc/fstab and /proc/self/mountinfo (the same formats);
// two empty paths restore the system's own. For tests.
void SetMountTablesForTesting(const std::string& fstab_path, const std::string& mountinfo_path);

} // namespace platform
