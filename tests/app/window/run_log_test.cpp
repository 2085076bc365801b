// The window's run logs, written by whole runs: a log's contents from its header to its end text
// with the run's failures kept for the failure box, none for a run its start checks refuse, the
// newest 30 kept and nothing else touched, two runs in one millisecond, a log that cannot be made,
// and more failures than the box lists.
#include "app/window/run_log.h"

#include "app/report/end_texts.h"
#include "app/report/sync_report.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "sync/run.h"
#include "tests/platform/system_errors.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brenvale {
namespace {

using platform::FileOperation;
using std::chrono::system_clock;
using testing::ElementsAreArray;
using testing_support::BuildTree;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::SystemError;
using testing_support::TakeSnapshot;

const char kSep = platform::kSeparator;

// A moment with a known millisecond, as the window's clock would give it.
system_clock::time_point Moment(std::time_t seconds, int milliseconds) {
    return system_clock::from_time_t(seconds) + std::chrono::milliseconds(milliseconds);
}

std::string LocalTime(std::time_t seconds, const char* format) {
    char text[64];
    std::strftime(text, sizeof text, format, std::localtime(&seconds));
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The test's refusals: the operations on paths that end with one of the names (every path when the
// list is empty), and the run's lock.
struct Refusals {
    std::vector<FileOperation> operations;
    std::vector<std::string> names;
    bool lock = false;
};

bool Refuse(FileOperation operation, const std::string& path, void* context) {
    const auto& refusals = *static_cast<const Refusals*>(context);
    if (operation == FileOperation::kLockFolder)
        return refusals.lock;
    if (std::find(refusals.operations.begin(), refusals.operations.end(), operation) ==
        refusals.operations.end())
        return false;
    for (const std::string& name : refusals.names)
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == kSep)
            return true;
    return refusals.names.empty();
}

// One run as the window runs it, with the log as the change observer and the listener.
RunResult RunLogged(RunRequest request, RunLog& log, const Refusals* refusals = nullptr) {
    request.Options.changes = &log;
    if (refusals != nullptr)
        platform::SetFileOperationHook(Refuse, const_cast<Refusals*>(refusals));
    const RunResult result = RunSync(request, log);
    platform::SetFileOperationHook(nullptr, nullptr);
    return result;
}

TEST(RunLog, HoldsTheRunFromItsHeaderToItsEndTextAndKeepsItsFailures) {
    ScratchDir scratch;
    const std::string remote = scratch / "remote", local = scratch / "local", logs = scratch / "日志";
    BuildTree(remote, {{"a", "aa"}, {"same", "s"}, {"sub/b", "bbb"}, {"locked", "remote size"}});
    BuildTree(local, {{"same", "s"}, {"old", "o"}, {"gone/x", "x"}, {"locked", "l"}, {"mine.tmp", "t"}});
    testing_support::WriteFile(scratch / "list.txt", "# the run reads it\n*.tmp\n");
    RunRequest request{
        remote, local,
        RunOptions{.transfers = 1, .exclusions = {.built_in = false, .files = {{scratch / "list.txt"}}}}};
    const std::time_t seconds = std::time(nullptr);
    RunLog log(logs, request, Moment(seconds, 7));
    EXPECT_EQ(log.path(), "") << "made once the run begins";
    EXPECT_FALSE(testing_support::Exists(logs));

    // "locked" can be neither deleted nor replaced (as a read-only file on Windows): one path that
    // failed twice. The folder cannot be locked either.
    const Refusals refusals{{FileOperation::kDeleteFile, FileOperation::kReplace}, {"locked"}, true};
    const RunResult result = RunLogged(request, log, &refusals);
    ASSERT_EQ(result.end, RunEnd::kFailures) << ReadFile(log.path()).value_or("");
    ASSERT_EQ(result.failures, 1);
    EXPECT_EQ(log.path(), logs + kSep + LocalTime(seconds, "%Y-%m-%d %H.%M.%S") + ".007.log");
    const std::string denied = testing_support::ExpectedErrorText(SystemError::kAccessDenied);
    const std::vector<std::string> expected = {
        "# brenvale " BRENVALE_VERSION " " + LocalTime(seconds, "%Y-%m-%d %H:%M:%S") + " " +
            EscapedText(remote) + " -> " + EscapedText(local),
        "# exclude *.tmp",
        "not locked: " + EscapedText(local) + ": " + denied,
        "failed locked\t" + denied,
        "deleted old",
        "deleted gone/x",
        "removed gone/",
        "created sub/",
        "copied sub/b",
        "copied a",
        "failed locked\t" + denied,
        "复制文件: 2 个, 5 B",
        "删除文件: 2 个",
        "目录: 新建 1 个, 删除 1 个",
        "失败: 1 个",
        "跳过: 0 个",
        "排除: 1 个",
        "用时: ",
        FailuresText(1),
    };
    const std::optional<std::string> written = ReadFile(log.path());
    ASSERT_TRUE(written);
    std::vector<std::string> lines = Lines(*written);
    ASSERT_EQ(lines.size(), expected.size()) << *written;
    // The time the run took cannot be known: only its line's beginning is compared.
    lines[expected.size() - 2].resize(std::string("用时: ").size());
    EXPECT_THAT(lines, ElementsAreArray(expected)) << *written;
    EXPECT_EQ(written->back(), '\n');
    EXPECT_EQ(written->find('\r'), std::string::npos);

    ASSERT_EQ(result.first_failures.size(), 1u) << "a path is listed once, with the first reason";
    EXPECT_EQ(result.first_failures[0].reason, denied);
    EXPECT_EQ(result.totals.failed, 1);
    EXPECT_EQ(log.problem(), "");
    EXPECT_EQ(FailureBoxText(result, log),
              FailuresText(1) + "\n\nlocked（" + denied + "）\n\n是否打开本次同步的日志？");
}

// A run its start checks refuse leaves no log (not even the folder); one refused once it has begun
// logs its header and its end text.
TEST(RunLog, ARefusedRunLogsItsEndTextOnlyOnceItHasBegun) {
    ScratchDir scratch;
    BuildTree(scratch / "remote", {{"sub/a", "a"}});
    const RunRequest overlapping{scratch / "remote", scratch / "remote" + kSep + "sub", {}};
    RunLog unmade(scratch / "日志", overlapping, system_clock::now());
    const RunResult refused = RunLogged(overlapping, unmade);
    ASSERT_EQ(refused.end, RunEnd::kRefused);
    EXPECT_FALSE(refused.began);
    EXPECT_EQ(unmade.path(), "");
    EXPECT_EQ(unmade.problem(), "");
    EXPECT_FALSE(testing_support::Exists(scratch / "日志"));

    const RunRequest request{scratch / "no remote", scratch / "local", {}};
    const system_clock::time_point start = system_clock::now();
    RunLog log(scratch / "日志", request, start);
    const RunResult result = RunLogged(request, log);
    ASSERT_EQ(result.end, RunEnd::kRefused);
    EXPECT_TRUE(result.began);
    const std::optional<std::string> written = ReadFile(log.path());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, LogHeader({"brenvale", start, false, request.RemoteDir, request.LocalDir},
                                  Exclusions(request.Options.exclusions, false)) +
                            EndText(result) + "\n");
}

// The names of logs a folder holds already, oldest first: a moment's later runs carry higher numbers.
std::vector<std::string> EarlierLogs(const std::string& year) {
    std::vector<std::string> names;
    const auto at = [&](int second, const char* number) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-01-01 00.00.%02d.000%s.log", year.c_str(), second, number);
        names.push_back(name);
    };
    for (int second = 0; second < 4; ++second)
        at(second, "");
    at(5, "");
    at(5, "_2");
    at(5, "_10");
    for (int second = 6; second < 34; ++second)
        at(second, "");
    return names;
}

TEST(RunLog, KeepsTheNewestThirtyLogsWithItsOwnAndNothingElseIsTouched) {
    // Logs older than the run's, and logs that seem newer (the clock was put back): either way the
    // run's own log stays, with the 29 newest others.
    for (const std::string year : {"2020", "2099"}) {
        SCOPED_TRACE(year);
        ScratchDir scratch;
        const std::string logs = scratch / "日志";
        const std::vector<std::string> earlier = EarlierLogs(year);
        ASSERT_EQ(earlier.size(), 35u);
        testing_support::TreeSpec spec;
        for (const std::string& name : earlier)
            spec.push_back({name, "earlier run"});
        // The user's own files, some named much like a log, and a folder named as one.
        const std::vector<std::string> users = {
            "notes.txt", year + "-01-01 00.00.00.000.log.txt", year + "-01-01 00.00.00.000_1.log",
            year + "-01-01 00.00.00.000_02.log", year + "-01-01 00.00.00.00.log"};
        for (const std::string& name : users)
            spec.push_back({name, "the user's"});
        spec.push_back({year + "-01-01 00.00.00.001.log/", ""});
        spec.push_back({year + "-01-01 00.00.00.001.log/inside", "the user's"});
        BuildTree(logs, spec);
        const testing_support::Snapshot before = TakeSnapshot(logs);

        BuildTree(scratch / "remote", {{"a", "a"}});
        RunLog log(logs, RunRequest{scratch / "remote", scratch / "local", {}}, system_clock::now());
        ASSERT_EQ(RunLogged(RunRequest{scratch / "remote", scratch / "local", {}}, log).end, RunEnd::kClean);

        testing_support::Snapshot expected;
        for (const auto& [name, content] : before)
            if (std::find(earlier.begin(), earlier.end() - 29, name) == earlier.end() - 29)
                expected[name] = content;
        const std::string own = log.path().substr(logs.size() + 1);
        expected[own] = "file:" + ReadFile(log.path()).value_or("(missing)");
        EXPECT_EQ(TakeSnapshot(logs), expected);
    }
}

TEST(RunLog, RunsStartedInOneMillisecondGetALogEach) {
    ScratchDir scratch;
    const std::string logs = scratch / "日志";
    const std::time_t seconds = std::time(nullptr);
    const system_clock::time_point start = Moment(seconds, 123);
    const std::string moment = logs + kSep + LocalTime(seconds, "%Y-%m-%d %H.%M.%S") + ".123";
    RunRequest request{scratch / "remote", scratch / "local", {}};
    const Exclusions in_force(false);
    const std::string header =
        LogHeader({"brenvale", start, false, request.RemoteDir, request.LocalDir}, in_force);
    RunLog first(logs, request, start), second(logs, request, start), third(logs, request, start);
    for (RunLog* log : {&first, &second, &third})
        log->OnRunBegins(in_force, DeletionMode::kPermanent);
    EXPECT_EQ(first.path(), moment + ".log");
    EXPECT_EQ(second.path(), moment + "_2.log");
    EXPECT_EQ(third.path(), moment + "_3.log");
    for (const RunLog* log : {&first, &second, &third}) {
        EXPECT_EQ(log->problem(), "");
        EXPECT_EQ(ReadFile(log->path()), header) << log->path();
    }
}

TEST(RunLog, ALogThatCannotBeMadeLeavesTheRunToRunAndSaysWhy) {
    ScratchDir scratch;
    BuildTree(scratch.path(), {{"日志", "a file where the folder would be"}, {"remote/a", "a"}});
    RunRequest request{scratch / "remote", scratch / "local", {}};
    RunLog log(scratch / "日志", request, system_clock::now());
    const RunResult result = RunLogged(request, log);
    EXPECT_EQ(result.end, RunEnd::kClean);
    EXPECT_EQ(TakeSnapshot(scratch / "local"), TakeSnapshot(scratch / "remote"));
    EXPECT_EQ(log.path(), "");
    const std::string why = testing_support::ExpectedErrorText(SystemError::kNotAFolder);
    EXPECT_EQ(log.problem(), why);
    EXPECT_EQ(ReadFile(scratch / "日志"), "a file where the folder would be");
    EXPECT_EQ(FailureBoxText(result, log), CompletionText() + "\n\n本次同步的日志无法写入（" + why + "）。");
}

TEST(RunLog, TheBoxListsTenFailuresThenAnEllipsis) {
    for (const int files : {10, 11}) {
        SCOPED_TRACE(files);
        ScratchDir scratch;
        testing_support::TreeSpec remote;
        for (int i = 0; i < files; ++i)
            remote.push_back({"sub/file " + std::to_string(i), std::to_string(i)});
        BuildTree(scratch / "remote", remote);
        RunRequest request{scratch / "remote", scratch / "local", {}};
        RunLog log(scratch / "日志", request, system_clock::now());
        const Refusals refusals{{FileOperation::kCopy}, {}};
        const RunResult result = RunLogged(request, log, &refusals);
        ASSERT_EQ(result.end, RunEnd::kFailures);
        ASSERT_EQ(result.failures, files);
        EXPECT_EQ(result.totals.failed, files);

        // The box lists the log's first ten failures in their order.
        std::string listed;
        int shown = 0;
        for (const std::string& line : Lines(ReadFile(log.path()).value_or("")))
            if (line.rfind("failed ", 0) == 0 && shown++ < static_cast<int>(kFailuresListed)) {
                const std::size_t tab = line.find('\t');
                listed += line.substr(7, tab - 7) + "（" + line.substr(tab + 1) + "）\n";
            }
        ASSERT_EQ(shown, files);
        EXPECT_EQ(FailureBoxText(result, log), FailuresText(files) + "\n\n" + listed +
                                                   (files > 10 ? "…\n" : "") + "\n是否打开本次同步的日志？");
    }
}

} // namespace
} // namespace brenvale
