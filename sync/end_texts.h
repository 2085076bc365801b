// The status texts a run ends with, and how a front end tells them from the texts of a run that
// still goes on. A refused run ends with one of the refusals' texts (sync/refusals.h) instead.
#pragma once

#include "sync/refusals.h"

#include <cstdint>
#include <string>

namespace brenvale {

struct SyncRun;

// One of these or a refusal is the last status text of every run that was not given up for a
// newer start.
const std::string& CompletionText(); // "文件同步完成!": everything done
const std::string& StoppedText();    // "同步已停止，部分文件未同步!": a stop cut the run short
std::string FailuresText(std::int32_t count); // "同步结束，有 N 个文件未能同步!"
const std::string& CalculatingText();         // "正在计算更新...": the first status text of a run

bool IsEndText(const std::string& status);
bool IsCleanEndText(const std::string& status);

// The text a run that went through its passes ends with: stopped when it was cut short, else the
// failures it counted, else complete.
std::string EndTextOf(const SyncRun& run);

} // namespace brenvale
