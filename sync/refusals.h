// The texts a run ends with when it was refused before it touched anything. Each one that concerns a
// path names it, and the reason where there is one, in the window's style:
// "远程目录无法访问：/x/y（没有那个文件或目录），未做任何更改!". Front ends read a status text back
// (ReadRefusal) to tell a refusal from the other ends and to word it in the user's language.
#pragma once

#include <cstdint>
#include <string>

namespace brenvale {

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
    kNoTrash,            // deletions cannot go to a trash on the local folder's file system
    kBackupUnusable,     // deletions cannot go to the backup folder
};

// What a refusal says: which it is, the path it is about and the reason (both empty for the three
// that need no path), and for kTooManyDeletions its two numbers.
struct RefusalParts {
    Refusal kind = Refusal::kNone;
    std::string path;
    std::string reason;
    std::int64_t planned = 0, limit = 0;
};

// The refusal's text. Kinds that carry a reason always show one: an empty reason reads "reason not
// known" in the user's language, so that a path ending in brackets is never taken for one.
std::string RefusalText(const RefusalParts& parts);
// The parts of a refusal's text; kind kNone for any other text.
RefusalParts ReadRefusal(const std::string& text);
// True for the end texts of a run refused before it touched anything.
bool IsRefusalText(const std::string& status);

const std::string& OverlapText();     // "远程目录和本地目录不能相同或互相包含！"
const std::string& EmptyRemoteText(); // "远程目录不能为空！"
const std::string& EmptyLocalText();  // "本地目录不能为空！"
// "远程目录无法访问：PATH（REASON），未做任何更改!"
std::string RemoteUnreadableText(const std::string& path, const std::string& reason);
// "本地目录不是文件夹：PATH，未做任何更改!"
std::string LocalNotFolderText(const std::string& path);
// "本地目录的上级目录不存在：PARENT（REASON），未做任何更改!"
std::string LocalParentMissingText(const std::string& parent, const std::string& reason);
// "本地目录是无法跟随的链接：PATH（REASON），未做任何更改!"
std::string LocalLinkBrokenText(const std::string& path, const std::string& reason);
// "本地目录正在被另一个程序同步：PATH，未做任何更改!"
std::string LocalBusyText(const std::string& path);
// "本地目录在检查后被换成了另一个：PATH，未做任何更改!"
std::string LocalReplacedText(const std::string& path);
// "将删除 N 个文件和目录，超过上限 M：PATH，未做任何更改!"
std::string TooManyDeletionsText(std::int32_t planned, std::int32_t limit, const std::string& path);
// "本地目录所在的磁盘没有回收站：PATH（REASON），未做任何更改!"
std::string NoTrashText(const std::string& path, const std::string& reason);
// "备份目录不可用：PATH（REASON），未做任何更改!"
std::string BackupUnusableText(const std::string& path, const std::string& reason);

// One of the program's reasons, in the user's language, as the system gives its own.
std::string InUserLanguage(const char* chinese, const char* english);
// Reasons the program gives where the system gives none, in the user's language.
std::string NotAFolderReason(); // "不是文件夹" / "not a folder"
std::string NotMountedReason(); // the share of its mount point is not mounted

} // namespace brenvale
