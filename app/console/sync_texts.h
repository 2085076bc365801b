// brenvale-sync's own texts, in Chinese or in English as the user reads: its help, its reasons for
// refusing a run, the time left on its live line. The job's end texts are the job's own and the
// same in both.
#pragma once

#include "sync/refusals.h"

#include <cstdint>
#include <string>

namespace brenvale {

std::string HelpText(bool chinese);
std::string UnknownOptionText(bool chinese, const std::string& option);
std::string MissingValueText(bool chinese, const std::string& option);
// A rate that cannot be used: "--bwlimit needs a rate in bytes per second such as 500k or 1.5M, not "x"".
std::string BadRateText(bool chinese, const std::string& option, const std::string& value);
// An option that only means something with another one: "--backup-keep-days needs --backup-dir".
std::string OptionNeedsText(bool chinese, const std::string& option, const std::string& needed);
// A value that is not a whole number from low to high.
std::string BadNumberText(bool chinese, const std::string& option, const std::string& value, std::int64_t low,
                          std::int64_t high);
std::string TwoFoldersText(bool chinese);
// A pattern that cannot be used, and where it was given ("--exclude", "FILE:LINE").
std::string BadPatternText(bool chinese, const std::string& where, const std::string& pattern);
std::string ListNotReadText(bool chinese, const std::string& file, const std::string& reason);
std::string LogNotOpenedText(bool chinese, const std::string& file, const std::string& reason);
std::string LogNotWrittenText(bool chinese, const std::string& file);
// Why a run was refused: the window's text for it in Chinese, English words otherwise ("the remote
// folder cannot be read: /x/y (No such file or directory); nothing was changed"), the path escaped
// as a change line's is but for its "\".
std::string RefusalReasonText(bool chinese, RefusalParts refusal);
// "about 3 min left", "剩余约 3 分钟": the time left, rounded to what a reader needs: seconds to the
// next 5 below a minute, whole minutes below an hour, then hours and tens of minutes.
std::string TimeLeftText(bool chinese, double seconds);
// The labels of the live line's two counts: "files" and "this file"; "文件" and "当前文件".
std::string FilesLabel(bool chinese);
std::string ThisFileLabel(bool chinese);

} // namespace brenvale
