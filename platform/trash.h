// The system's trash: where a run's deleted local entries go so that the user can get them back.
// Failures follow the error rule of platform/errors.h.
#pragma once

#include "platform/held_folder.h"
#include "platform/identity.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Where deleted local entries go so that the user can get them back: the freedesktop.org trash
// (POSIX: the home trash when the entry lies on its mount, else the top folder's .Trash/UID or
// .Trash-UID) or the Recycle Bin of the entry's volume (Windows, through the shell, never with its
// dialogs). An entry is never copied into a trash: it goes by a rename, or not at all.
class Trash {
  public:
    virtual ~Trash() = default;
    // The trash for entries of the file system (POSIX: the mount) the folder lies on. Null when it
    // has none the program may use, with reason in the user's language: Windows says so for a
    // network or removable drive, whose "Recycle Bin" deletes for good; POSIX when no trash folder
    // on that mount exists or can be made. The seam is asked kFindTrash with the folder's path.
    static std::unique_ptr<Trash> For(const HeldFolder& folder, std::string& reason);
    // Moves name (a file, a link as a link, or a folder with all it holds) out of folder into the
    // trash. original_path: the entry's full path as the user knows it, which the trash records so
    // the entry can be restored there. False when the entry did not go (the last error says why);
    // the seam is asked kMoveEntry with the entry's path.
    virtual bool Put(const HeldFolder& folder, const std::string& name, const std::string& original_path) = 0;
    // The folder the trash keeps entries in, where that is an ordinary folder a local tree could
    // hold (the home trash), so that a run leaves it alone; nothing otherwise.
    virtual std::optional<EntryIdentity> Location() const = 0;
};

} // namespace platform
