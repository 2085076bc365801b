// The texts a run ends with when it was refused before it touched anything. Each one that concerns a
// path names it, and the reason where there is one, in the window's style:
// "远程目录无法访问：/x/y（没有那个文件或目录），未做任何更改!". A run hands its refusal on as parts
// (RefusalParts), which each front end words in its own language.
#pragma once

#include <cstdint>
#include <string>

namespace brenvale {

struct DeletionPlan;

enum class Refusal : std::uint8_t {
    kNone,               // not a refusal
    kEmptyRemote,        // "远程目录不能为空！"
    kEmptyLocal,         // "本地目录不能为空！"
    kOverlap,            // "远程目录和本地目录不能相同或互相包含！"
    kRemoteUnreadable,   // the remote folder: missing, not a folder, unreadable, an unmounted share
    kLocalNotFolder,     // the local path names a file (or a link to one)
    kLocalParentMissing, // the folder above the local folder (a run makes one level only)
    kLocalLinkBroken,    // the local path is a link that leads nowhere: never replaced nor written through
    kLocalBusy,          // another run holds the local folder
    kLocalReplaced,      // the local folder judged is not the one held
    kTooManyDeletions,   // more deletions planned than the job allows
    kTooLargeAShare,     // a larger share of the local files to delete than the job allows
    kDeletionsDeclined,  // the user chose not to make the large deletion the run asked about
    kNoTrash,            // deletions cannot go to a trash on the local folder's file system
    kBackupUnusable,     // deletions cannot go to the backup folder
};

// What a refusal says: which it is, the path it is about and the reason (both empty for the three
// that need no path), and for the deletion limits their numbers: the deletions planned, the limit
// (entries, or a percentage of the local files), and the local files.
struct RefusalParts {
    Refusal kind = Refusal::kNone;
    std::string path;
    std::string reason;
    std::int64_t planned = 0, limit = 0, local_files = 0;
    bool refused() const { return kind != Refusal::kNone; }
};

// A refusal of that kind about that path, for that reason.
RefusalParts RefusalOf(Refusal kind, std::string path = {}, std::string reason = {});
// "将删除 N 个文件和目录，超过上限 M：PATH，未做任何更改!"
RefusalParts TooManyDeletions(std::int32_t planned, std::int32_t limit, const std::string& path);
// "将删除 N 个本地文件（共 M 个），超过 P%：PATH，未做任何更改!"
RefusalParts TooLargeAShare(const DeletionPlan& plan, std::int32_t percent, const std::string& path);
// "同步已取消，将删除 N 个本地文件（共 M 个）：PATH，未做任何更改!"
RefusalParts DeletionsDeclined(const DeletionPlan& plan, const std::string& path);
// "将删除 N 个本地文件（共 M 个）", as those two refusals and the window's question say it.
std::string LocalFilesToDelete(std::int64_t files, std::int64_t local_files);

// The refusal's text in the window's words: "WORDS：PATH（REASON），未做任何更改!". Kinds that carry a
// reason always show one: an empty reason reads "reason not known" in the user's language, so that
// a path ending in brackets is never taken for one. Empty for kNone.
std::string RefusalText(const RefusalParts& parts);

const std::string& OverlapText();     // "远程目录和本地目录不能相同或互相包含！"
const std::string& EmptyRemoteText(); // "远程目录不能为空！"
const std::string& EmptyLocalText();  // "本地目录不能为空！"

// One of the program's reasons, in the user's language, as the system gives its own.
std::string InUserLanguage(const char* chinese, const char* english);
// Reasons the program gives where the system gives none, in the user's language.
std::string NotAFolderReason(); // "不是文件夹" / "not a folder"
std::string NotMountedReason(); // the share of its mount point is not mounted

} // namespace brenvale
