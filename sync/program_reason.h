// The program's own reasons, where the system gives none, as values: the engine names them, the
// front ends word them (app/report).
#pragma once

#include <cstdint>

namespace brenvale {

enum class ProgramReason : std::uint8_t {
    kNone,                 // the reason, if any, is the system's text
    kNotAFolder,           // something other than a folder is there
    kShareNotMounted,      // a mount point whose share is not mounted
    kBackupEmpty,          // the backup folder's path is empty
    kBackupOverlapsRemote, // the backup folder and the remote folder are one or one holds the other
    kBackupHoldsLocal,     // the backup folder is the local folder or holds it
    kBackupOnOtherVolume,  // the backup folder is not on the local folder's file system
    kNameCollision,        // the remote name equals another's but for letter case, where the local
                           // file system takes them for one entry: only the first is synced
    kSourceChanged,        // the remote file changed while it was copied: its copy did not land
};

} // namespace brenvale
