// The words of a refusal (sync/refusals.h) as the window says it, also written by brenvale-sync in
// Chinese and by both in the run logs. Each one that concerns a path names it, and the reason where
// there is one: "远程目录无法访问：/x/y（没有那个文件或目录），未做任何更改!".
#pragma once

#include "sync/refusals.h"

#include <cstdint>
#include <string>

namespace brenvale {

// The refusal's text in the window's words: "WORDS：PATH（REASON），未做任何更改!". Kinds that carry a
// reason always show one: an empty reason reads "reason not known" in the user's language, so that
// a path ending in brackets is never taken for one. Empty for kNone. An exclusion list's problem
// reads "无法读取排除列表：PATH（REASON）" or "排除列表的模式无法使用：PATH 第 N 行 “LINE”（空的、只有
// /，或以 ! 开头）".
std::string RefusalText(const RefusalParts& parts);

// The refusal's reason: the system's words, or the program's reason in the user's language.
std::string ReasonText(const RefusalParts& parts);
// One of the program's reasons in the user's language, as the system gives its own; empty for kNone.
std::string ProgramReasonText(ProgramReason why);

// "将删除 N 个本地文件（共 M 个）", as the deletion refusals and the window's question say it.
std::string LocalFilesToDelete(std::int64_t files, std::int64_t local_files);

const std::string& OverlapText();     // "远程目录和本地目录不能相同或互相包含！"
const std::string& EmptyRemoteText(); // "远程目录不能为空！"
const std::string& EmptyLocalText();  // "本地目录不能为空！"

// One of the program's texts in the user's language.
std::string InUserLanguage(const char* chinese, const char* english);

} // namespace brenvale
