// The refusals' texts in the window's words, and the program's reasons in the user's language.
#include "app/report/refusal_texts.h"

#include "platform/language.h"
#include "platform/text.h"

#include <utility>
#include <vector>

namespace brenvale {
namespace {

// Between what is refused and the path, around the reason, and at the end of every text with a path.
const std::string& Colon() { return platform::Literal<"：">(); }
// Full-width brackets around a reason, to match the Chinese words they sit in.
const std::string& Open() { return platform::Literal<"（">(); }
const std::string& Close() { return platform::Literal<"）">(); }
// Every text that names a path ends with this.
const std::string& Unchanged() { return platform::Literal<"，未做任何更改!">(); }

const std::string& DeletionsPrefix() { return platform::Literal<"将删除 ">(); }
// Both deletion refusals start with DeletionsPrefix; only the one over a fixed limit uses this
// middle.
const std::string& DeletionsMiddle() { return platform::Literal<" 个文件和目录，超过上限 ">(); }

// One refusal kind's leading words, for the kinds worded as words, colon, path, an optional
// bracketed reason, then Unchanged.
struct Head {
    Refusal kind;
    const std::string& words;
    bool reason; // the text always carries one
};

// Made on first use: the texts are the program's kept literals.
const std::vector<Head>& Heads() {
    // A function-local static, so the table is built on the first call and shared by every later
    // one.
    static const std::vector<Head> heads = {
        {Refusal::kRemoteUnreadable, platform::Literal<"远程目录无法访问">(), true},
        {Refusal::kLocalNotFolder, platform::Literal<"本地目录不是文件夹">(), false},
        {Refusal::kLocalParentMissing, platform::Literal<"本地目录的上级目录不存在">(), true},
        {Refusal::kLocalLinkBroken, platform::Literal<"本地目录是无法跟随的链接">(), true},
        {Refusal::kLocalBusy, platform::Literal<"本地目录正在被另一个程序同步">(), false},
        {Refusal::kLocalReplaced, platform::Literal<"本地目录在检查后被换成了另一个">(), false},
        {Refusal::kNoTrash, platform::Literal<"本地目录所在的磁盘没有回收站">(), true},
        {Refusal::kBackupUnusable, platform::Literal<"备份目录不可用">(), true},
    };
    return heads;
}

// A linear search over the table's eight entries; a kind not listed gives nullptr.
const Head* HeadOf(Refusal kind) {
    for (const Head& head : Heads())
        if (head.kind == kind)
            return &head;
    return nullptr;
}

} // namespace

const std::string& OverlapText() { return platform::Literal<"远程目录和本地目录不能相同或互相包含！">(); }
const std::string& EmptyRemoteText() { return platform::Literal<"远程目录不能为空！">(); }
const std::string& EmptyLocalText() { return platform::Literal<"本地目录不能为空！">(); }

std::string InUserLanguage(const char* chinese, const char* english) {
    // The language is asked at each call, so every text follows the user's setting at the moment
    // it is made.
    return platform::UserPrefersChinese() ? chinese : english;
}

std::string ProgramReasonText(ProgramReason why) {
    switch (why) {
    case ProgramReason::kNone:
    // These three give an empty text, as kNone does.
    case ProgramReason::kNameCollision: // no refusal's: a failure's, which FailureReason words with its name
    case ProgramReason::kSourceChanged: // no refusal's: a failure's, which FailureReason words
        break;
    case ProgramReason::kNotAFolder:
        return InUserLanguage("不是文件夹", "not a folder");
    case ProgramReason::kShareNotMounted:
        return InUserLanguage("挂载点上的共享没有挂载", "the share of its mount point is not mounted");
    case ProgramReason::kBackupEmpty:
        return InUserLanguage("备份目录为空", "the backup folder is empty");
    case ProgramReason::kBackupOverlapsRemote:
        return InUserLanguage("备份目录和远程目录相同或互相包含",
                              "the backup folder and the remote folder are the same or one holds the other");
    case ProgramReason::kBackupHoldsLocal:
        return InUserLanguage("备份目录是本地目录或包含本地目录",
                              "the backup folder is the local folder or holds it");
    case ProgramReason::kBackupOnOtherVolume:
        return InUserLanguage("备份目录和本地目录不在同一个文件系统上",
                              "the backup folder is not on the local folder's file system");
    }
    // Reached by the three kinds above and by any value that is none of the listed enumerators.
    return {};
}

std::string ReasonText(const RefusalParts& parts) {
    // The program's own reason wins when one is set; otherwise the reason carried in the parts is
    // used as it is.
    return parts.why == ProgramReason::kNone ? parts.reason : ProgramReasonText(parts.why);
}

// 120 files of 400 give "将删除 120 个本地文件（共 400 个）".
std::string LocalFilesToDelete(std::int64_t files, std::int64_t local_files) {
    return DeletionsPrefix() + std::to_string(files) + platform::Literal<" 个本地文件（共 ">() +
           std::to_string(local_files) + platform::Literal<" 个）">();
}

std::string RefusalText(const RefusalParts& parts) {
    switch (parts.kind) {
    case Refusal::kNone:
        return {};
    case Refusal::kEmptyRemote:
        return EmptyRemoteText();
    case Refusal::kEmptyLocal:
        return EmptyLocalText();
    case Refusal::kOverlap:
        return OverlapText();
    case Refusal::kTooManyDeletions:
        // For example, 1200 planned over a limit of 1000 under /a gives "将删除 1200 个文件和目录，超过上限
        // 1000：/a，未做任何更改!".
        return DeletionsPrefix() + std::to_string(parts.planned) + DeletionsMiddle() +
               std::to_string(parts.limit) + Colon() + parts.path + Unchanged();
    case Refusal::kTooLargeAShare:
        // Here the limit is a share of the local files, written with "%" after it.
        return LocalFilesToDelete(parts.planned, parts.local_files) + platform::Literal<"，超过 ">() +
               std::to_string(parts.limit) + "%" + Colon() + parts.path + Unchanged();
    case Refusal::kDeletionsDeclined:
        return platform::Literal<"同步已取消，">() + LocalFilesToDelete(parts.planned, parts.local_files) +
               Colon() + parts.path + Unchanged();
    case Refusal::kListUnreadable:
        // This text and the one below end without Unchanged.
        return platform::Literal<"无法读取排除列表：">() + parts.path + Open() + parts.reason + Close();
    case Refusal::kListLineUnusable:
        return platform::Literal<"排除列表的模式无法使用：">() + parts.path + platform::Literal<" 第 ">() +
               std::to_string(parts.line) + platform::Literal<" 行 “">() + parts.line_text +
               platform::Literal<"”（空的、只有 /，或以 ! 开头）">();
    // The kinds not handled above take their words from the table.
    default:
        break;
    }
    const Head& head = *HeadOf(parts.kind);
    std::string text = head.words + Colon() + parts.path;
    const std::string reason = ReasonText(parts);
    // With head.reason, an empty reason is replaced by "原因不明" or "reason not known", chosen by the
    // user's language while the rest stays Chinese; without it, any reason is left out: kLocalBusy
    // under /d gives "本地目录正在被另一个程序同步：/d，未做任何更改!".
    if (head.reason)
        text += Open() + (reason.empty() ? InUserLanguage("原因不明", "reason not known") : reason) + Close();
    return text + Unchanged();
}

} // namespace brenvale
