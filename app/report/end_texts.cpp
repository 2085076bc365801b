// The end texts of a run.
#include "app/report/end_texts.h"

#include "app/report/number_text.h"
#include "app/report/refusal_texts.h"
#include "platform/text.h"

namespace brenvale {

const std::string& CompletionText() { return platform::Literal<"文件同步完成!">(); }

const std::string& StoppedText() { return platform::Literal<"同步已停止，部分文件未同步!">(); }

const std::string& CalculatingText() { return platform::Literal<"正在计算更新...">(); }

std::string FailuresText(std::int32_t count) {
    // The count goes in as plain digits, with no grouping: 3 gives "同步结束，有 3 个文件未能同步!".
    return platform::Literal<"同步结束，有 ">() + IntToText(count) + platform::Literal<" 个文件未能同步!">();
}

// A refusal leaves the switch and is worded by RefusalText from the refusal's parts, so its path
// and reason reach the end text.
std::string EndText(const RunResult& result) {
    switch (result.end) {
    case RunEnd::kClean:
        return CompletionText();
    case RunEnd::kFailures:
        return FailuresText(result.failures);
    case RunEnd::kStopped:
        return StoppedText();
    case RunEnd::kRefused:
        // A break rather than a return, so the refusal's wording is done once, after the switch.
        break;
    }
    return RefusalText(result.refusal);
}

} // namespace brenvale
