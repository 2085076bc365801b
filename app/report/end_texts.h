// The status texts a run ends with, in the window's words, made from how it ended.
#pragma once

#include "sync/run_events.h"

#include <cstdint>
#include <string>

namespace brenvale {

const std::string& CompletionText(); // "文件同步完成!": everything done
const std::string& StoppedText();    // "同步已停止，部分文件未同步!": a stop cut the run short
std::string FailuresText(std::int32_t count); // "同步结束，有 N 个文件未能同步!"
const std::string& CalculatingText();         // "正在计算更新...": the first status text of a run

// The last status text of a run: one of the three above, or the refusal's text.
std::string EndText(const RunResult& result);

} // namespace brenvale
