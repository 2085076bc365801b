// Why a run was refused before it touched anything, as parts: which refusal, the path it is about,
// and its reason (the system's words, or one of the program's own reasons as a value). Each front end
// words the parts in its own language (app/report/refusal_texts.h).
#pragma once

#include "sync/deletion_plan.h"
#include "sync/program_reason.h"

#include <cstdint>
#include <string>

namespace brenvale {

enum class Refusal : std::uint8_t {
    kNone,               // not a refusal
    kEmptyRemote,        // the remote path is empty
    kEmptyLocal,         // the local path is empty
    kOverlap,            // the two folders are one, or one holds the other
    kRemoteUnreadable,   // the remote folder: missing, not a folder, unreadable, an unmounted share
    kLocalNotFolder,     // the local path names a file (or a link to one)
    kLocalParentMissing, // the folder above the local folder (a run makes one level only)
    kLocalLinkBroken,    // the local path is a link that leads nowhere: never replaced nor written through
    kLocalBusy,          // another run holds the local folder
    kLocalReplaced,      // the local folder judged is not the one held
    kTooManyDeletions,   // more deletions planned than the run allows
    kTooLargeAShare,     // a larger share of the local files to delete than the run allows
    kDeletionsDeclined,  // the user chose not to make the large deletion the run asked about
    kNoTrash,            // deletions cannot go to a trash on the local folder's file system
    kBackupUnusable,     // deletions cannot go to the backup folder
    kListUnreadable,     // a list of exclusion patterns cannot be read: its path and the system's reason
    kListLineUnusable,   // a line of such a list is no pattern: its path, the line's number and text
};

// What a refusal says: which it is, the path it is about and the reason (both empty for the three
// that need no path), for the deletion limits their numbers: the deletions planned, the limit
// (entries, or a percentage of the local files), and the local files; and for a list's line that
// is no pattern, the line.
struct RefusalParts {
    Refusal kind = Refusal::kNone;
    std::string path;
    std::string reason;                       // the system's words, when why is kNone
    ProgramReason why = ProgramReason::kNone; // else the program's reason
    std::int64_t planned = 0, limit = 0, local_files = 0;
    std::size_t line = 0;  // kListLineUnusable: the line's number, from 1
    std::string line_text; // and the line, without its line end
    bool refused() const { return kind != Refusal::kNone; }
    bool operator==(const RefusalParts&) const = default;
};

// A refusal of that kind about that path, for that reason.
RefusalParts RefusalOf(Refusal kind, std::string path = {}, std::string reason = {});
RefusalParts RefusalOf(Refusal kind, std::string path, ProgramReason why);
// More deletions planned than the limit allows.
RefusalParts TooManyDeletions(std::int32_t planned, std::int32_t limit, const std::string& path);
// A larger share of the local files to delete than the percentage allows.
RefusalParts TooLargeAShare(const DeletionPlan& plan, std::int32_t percent, const std::string& path);
// The user said no to the large deletion the run asked about.
RefusalParts DeletionsDeclined(const DeletionPlan& plan, const std::string& path);

} // namespace brenvale
