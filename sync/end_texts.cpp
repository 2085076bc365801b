// The end texts of a run, written and recognised.
#include "sync/end_texts.h"

#include "platform/platform.h"
#include "sync/number_text.h"
#include "sync/passes.h"

namespace brenvale {
namespace {

// The program's own texts, kept once.
const std::string& FailuresPrefix() { return platform::Literal<"同步结束，有 ">(); }

const std::string& FailuresSuffix() { return platform::Literal<" 个文件未能同步!">(); }

} // namespace

const std::string& CompletionText() { return platform::Literal<"文件同步完成!">(); }

const std::string& StoppedText() { return platform::Literal<"同步已停止，部分文件未同步!">(); }

const std::string& CalculatingText() { return platform::Literal<"正在计算更新...">(); }

std::string FailuresText(std::int32_t count) {
    return FailuresPrefix() + IntToText(count) + FailuresSuffix();
}

bool IsCleanEndText(const std::string& status) { return status == CompletionText(); }

bool IsEndText(const std::string& status) {
    if (status == CompletionText() || status == StoppedText() || IsRefusalText(status))
        return true;
    // Any failures text is recognised whatever its count, provided NumberBetween finds a
    // non-negative number between the program's own prefix and suffix.
    return NumberBetween(status, FailuresPrefix(), FailuresSuffix()) >= 0;
}

std::string EndTextOf(const SyncRun& run) {
    // A stop outranks any failures counted so far, so a run cut short never reports a count.
    if (run.cut_short)
        return StoppedText();
    // Every kind of counted failure adds to one total, together with the places the snapshot could
    // not read; for example, 2 failed copies and 1 unmade directory give FailuresText(3).
    std::int32_t failures = run.failed_copies + run.undeleted_extras + run.unmade_directories +
                            run.unlistable_local + run.name_collisions + run.snapshot.unreadable_places();
    if (!run.copy_pass_ran)
        failures += run.undeleted_changed; // otherwise the copy pass tried them again and counted them
    // A total of zero gives the completion text, the only text IsCleanEndText accepts.
    return failures > 0 ? FailuresText(failures) : CompletionText();
}

} // namespace brenvale
