// The count pass: builds the local directory tree and counts the remote files missing locally.
#include "sync/file_ops.h"
#include "sync/passes.h"

#include <optional>

namespace brenvale {

bool IsFileLoopEntry(const RemoteEntry& entry) {
    return entry.state == RemoteEntryState::kRead && EntryMatches(entry.attributes, 0, false);
}

std::int32_t CountMissingFiles(std::string& remote, std::string& local,
                               const RemoteDirectory& remote_directory, SyncRun& run) {
    remote += platform::kSeparator;
    local += platform::kSeparator;
    if (run.Halt())
        return 0;
    // A directory made just now is empty: every remote file of this level is missing from it.
    const bool made_empty = MakeDirectory(local);
    if (!made_empty && !IsDirectory(local))
        ++run.unmade_directories; // its files cannot arrive either; each failed copy is counted too
    if (remote_directory.status() != RemoteDirectory::Status::kListed)
        return 0; // its files cannot be synced; the snapshot counted the failure

    std::int32_t count = 0;
    std::optional<DirectoryNames> local_names; // listed when the first file needs it
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsFileLoopEntry(entry))
            continue;
        if (run.Halt())
            return count;
        if (!made_empty && !local_names)
            local_names.emplace(local);
        if (made_empty || !local_names->Contains(std::string(remote_directory.Name(entry))))
            ++count;
    }
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsDirectoryLoopEntry(entry))
            continue;
        if (run.Halt())
            return count;
        const std::string name(remote_directory.Name(entry));
        std::string remote_child = remote + name;
        std::string local_child = local + name;
        count += CountMissingFiles(remote_child, local_child, run.snapshot.Child(entry), run);
    }
    return count;
}

} // namespace brenvale
