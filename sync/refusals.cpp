// The refusals' texts, written and read back.
#include "sync/refusals.h"

#include "platform/platform.h"
#include "sync/number_text.h"

#include <vector>

namespace brenvale {
namespace {

// Between what is refused and the path, around the reason, and at the end of every text with a path.
const std::string& Colon() { return platform::Literal<"：">(); }
const std::string& Open() { return platform::Literal<"（">(); }
const std::string& Close() { return platform::Literal<"）">(); }
const std::string& Unchanged() { return platform::Literal<"，未做任何更改!">(); }

const std::string& DeletionsPrefix() { return platform::Literal<"将删除 ">(); }
const std::string& DeletionsMiddle() { return platform::Literal<" 个文件和目录，超过上限 ">(); }

struct Head {
    Refusal kind;
    const std::string& words;
    bool reason; // the text always carries one
};

// Made on first use: the texts are the program's kept literals.
const std::vector<Head>& Heads() {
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

const Head* HeadOf(Refusal kind) {
    for (const Head& head : Heads())
        if (head.kind == kind)
            return &head;
    return nullptr;
}

bool EndsWith(const std::string& text, std::size_t end, const std::string& suffix) {
    return end >= suffix.size() && text.compare(end - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits "PATH（REASON）" at the bracket that opens the last one, brackets inside the reason
// matched; false when the text does not end with a whole bracket.
bool SplitReason(const std::string& middle, std::string& path, std::string& reason) {
    std::size_t end = middle.size();
    if (!EndsWith(middle, end, Close()))
        return false;
    int depth = 0;
    while (end > 0) {
        if (EndsWith(middle, end, Close())) {
            ++depth;
            end -= Close().size();
        } else if (EndsWith(middle, end, Open())) {
            end -= Open().size();
            if (--depth == 0) {
                path = middle.substr(0, end);
                reason =
                    middle.substr(end + Open().size(), middle.size() - Close().size() - end - Open().size());
                return true;
            }
        } else {
            --end;
        }
    }
    return false;
}

RefusalParts Parts(Refusal kind, const std::string& path, const std::string& reason = {}) {
    RefusalParts parts;
    parts.kind = kind;
    parts.path = path;
    parts.reason = reason;
    return parts;
}

} // namespace

const std::string& OverlapText() { return platform::Literal<"远程目录和本地目录不能相同或互相包含！">(); }
const std::string& EmptyRemoteText() { return platform::Literal<"远程目录不能为空！">(); }
const std::string& EmptyLocalText() { return platform::Literal<"本地目录不能为空！">(); }

std::string InUserLanguage(const char* chinese, const char* english) {
    return platform::UserPrefersChinese() ? chinese : english;
}

std::string NotAFolderReason() { return InUserLanguage("不是文件夹", "not a folder"); }

std::string NotMountedReason() {
    return InUserLanguage("挂载点上的共享没有挂载", "the share of its mount point is not mounted");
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
        return DeletionsPrefix() + std::to_string(parts.planned) + DeletionsMiddle() +
               std::to_string(parts.limit) + Colon() + parts.path + Unchanged();
    default:
        break;
    }
    const Head& head = *HeadOf(parts.kind);
    std::string text = head.words + Colon() + parts.path;
    if (head.reason)
        text += Open() +
                (parts.reason.empty() ? InUserLanguage("原因不明", "reason not known") : parts.reason) +
                Close();
    return text + Unchanged();
}

RefusalParts ReadRefusal(const std::string& text) {
    if (text == EmptyRemoteText())
        return Parts(Refusal::kEmptyRemote, {});
    if (text == EmptyLocalText())
        return Parts(Refusal::kEmptyLocal, {});
    if (text == OverlapText())
        return Parts(Refusal::kOverlap, {});
    // "WORDS：PATH（REASON），未做任何更改!": no words hold the colon, a path may.
    const std::size_t colon = text.find(Colon());
    if (colon == std::string::npos || !EndsWith(text, text.size(), Unchanged()) ||
        text.size() < colon + Colon().size() + Unchanged().size())
        return {};
    const std::string words = text.substr(0, colon);
    const std::string middle =
        text.substr(colon + Colon().size(), text.size() - Unchanged().size() - colon - Colon().size());
    for (const Head& head : Heads()) {
        if (words != head.words)
            continue;
        RefusalParts parts = Parts(head.kind, middle);
        if (head.reason && !SplitReason(middle, parts.path, parts.reason))
            return {};
        return parts;
    }
    // "将删除 N 个文件和目录，超过上限 M"
    const std::size_t between = words.find(DeletionsMiddle());
    if (between == std::string::npos)
        return {};
    RefusalParts parts = Parts(Refusal::kTooManyDeletions, middle);
    parts.planned = NumberBetween(words.substr(0, between + DeletionsMiddle().size()), DeletionsPrefix(),
                                  DeletionsMiddle());
    parts.limit = NumberBetween(words.substr(between) + Colon(), DeletionsMiddle(), Colon());
    return parts.planned >= 0 && parts.limit >= 0 ? parts : RefusalParts{};
}

bool IsRefusalText(const std::string& status) { return ReadRefusal(status).kind != Refusal::kNone; }

std::string RemoteUnreadableText(const std::string& path, const std::string& reason) {
    return RefusalText(Parts(Refusal::kRemoteUnreadable, path, reason));
}

std::string LocalNotFolderText(const std::string& path) {
    return RefusalText(Parts(Refusal::kLocalNotFolder, path));
}

std::string LocalParentMissingText(const std::string& parent, const std::string& reason) {
    return RefusalText(Parts(Refusal::kLocalParentMissing, parent, reason));
}

std::string LocalLinkBrokenText(const std::string& path, const std::string& reason) {
    return RefusalText(Parts(Refusal::kLocalLinkBroken, path, reason));
}

std::string LocalBusyText(const std::string& path) { return RefusalText(Parts(Refusal::kLocalBusy, path)); }

std::string LocalReplacedText(const std::string& path) {
    return RefusalText(Parts(Refusal::kLocalReplaced, path));
}

std::string TooManyDeletionsText(std::int32_t planned, std::int32_t limit, const std::string& path) {
    RefusalParts parts = Parts(Refusal::kTooManyDeletions, path);
    parts.planned = planned;
    parts.limit = limit;
    return RefusalText(parts);
}

std::string NoTrashText(const std::string& path, const std::string& reason) {
    return RefusalText(Parts(Refusal::kNoTrash, path, reason));
}

std::string BackupUnusableText(const std::string& path, const std::string& reason) {
    return RefusalText(Parts(Refusal::kBackupUnusable, path, reason));
}

} // namespace brenvale
