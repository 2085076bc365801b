// Whole runs of a job on real trees, on both systems, observed through the display writes.
#include "app/window/sync_job.h"

#include "sync/file_ops.h"
#include "tests/app/window/window_job_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

namespace brenvale::window_job_test {
namespace {

using platform::FileOperation;
using testing::ElementsAre;
using testing::ElementsAreArray;

TEST_F(WindowJobTest, EqualTreesShowZeroAndOnlyFillTheBars) {
    Build({{"a.txt", "abc"}, {"sub/", ""}, {"sub/b", "12345"}},
          {{"a.txt", "abc"}, {"sub/", ""}, {"sub/b", "12345"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_THAT(Lines(), ElementsAre("标签7=" + T("正在计算更新..."), "标签5=0", "进度条1.pos=100",
                                     "进度条2.pos=100", "标签7=" + T("文件同步完成!")));
    EXPECT_EQ(toolkit.ScreenOf(main_window::kOverallBar).position, 100);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(WindowJobTest, BringsANestedTreeInLine) {
    Build(
        {
            {"a.txt", "same"},
            {"b.txt", "remote b"},
            {"c.txt", "abc"},
            {"empty dir/", ""},
            {"deep/1/2/3/leaf", "leaf"},
            {"deep/1/x", "x"},
            {"data/f", "f"},
            {"new/n1", "n1"},
            {"new/n2", ""},
        },
        {
            {"a.txt", "same"},
            {"b.txt", "old"},
            {"c.txt", "xyz"}, // same size, other content: sizes alone decide, so it stays
            {"extra.txt", "gone"},
            {"deep/1/x", "x"},
            {"deep/1/obsolete/o", "o"},
            {"Data/f", "f"}, // not the same name as "data": removed, then "data" is made
            {"stale/s", "s"},
            {"stale/inner/t", "t"},
        });
    EXPECT_EQ(Sync(), Clean());
    Snapshot expected = TakeSnapshot(remote);
    expected["c.txt"] = "file:xyz";
    EXPECT_EQ(TakeSnapshot(local), expected);
}

TEST_F(WindowJobTest, ShowsEachCopyWithThePathsThePassesBuilt) {
    Build({{"a.txt", "1"}, {"sub/b.txt", "22"}});
    EXPECT_EQ(Sync(), Clean());
    const std::string top = local + sep + sep + sep; // each of the three passes adds one
    EXPECT_THAT(Lines({"进度条2", "标签6"}), ElementsAreArray({
                                                 "标签7=" + T("正在计算更新..."),
                                                 std::string("标签5=2"),
                                                 std::string("进度条1.min=0"),
                                                 std::string("进度条1.pos=0"),
                                                 std::string("进度条1.max=2"),
                                                 "标签7=" + top + "sub" + sep, // subdirectories first
                                                 std::string("标签8=b.txt"),
                                                 std::string("进度条1.pos=1"),
                                                 std::string("标签5=50%"),
                                                 "标签7=" + top,
                                                 std::string("标签8=a.txt"),
                                                 std::string("进度条1.pos=2"),
                                                 std::string("标签5=100%"),
                                                 std::string("进度条1.pos=2"),
                                                 "标签7=" + T("文件同步完成!"),
                                             }));
}

TEST_F(WindowJobTest, UnreadableRemoteRootChangesNothing) {
    BuildTree(local, {{"precious", "keep"}, {"sub/deeper", "keep too"}});
    Freeze();
    const Snapshot local_before = TakeSnapshot(local);
    Start(scratch / "no such remote", local);
    EXPECT_EQ(WaitForEnd().refusal, Refusal::kRemoteUnreadable);
    EXPECT_EQ(TakeSnapshot(local), local_before);

    Start(scratch / "no such remote", scratch / "no such local");
    EXPECT_EQ(WaitForEnd().refusal, Refusal::kRemoteUnreadable);
    EXPECT_FALSE(testing_support::Exists(scratch / "no such local"))
        << "not even the local directory is made";
}

TEST_F(WindowJobTest, UnreadableRemoteSubdirectoryLeavesItsLocalLevelAlone) {
    Build({{"ok.txt", "ok"}, {"locked/secret", "s"}},
          {{"locked/mine", "local only"}, {"locked/inner/deep", "d"}});
    const std::string locked = remote + sep + "locked";
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kListDirectory && SamePath(path, locked);
    };
    EXPECT_EQ(Sync(), Failures(1));
    EXPECT_EQ(testing_support::ReadFile(local + sep + "locked" + sep + "mine"), "local only");
    EXPECT_EQ(testing_support::ReadFile(local + sep + "locked" + sep + "inner" + sep + "deep"), "d");
    EXPECT_EQ(testing_support::ReadFile(local + sep + "ok.txt"), "ok");
}

TEST_F(WindowJobTest, ARemoteThatGoesAwayAfterItWasReadCausesNoDeletion) {
    Build({{"a", "a"}, {"sub/b", "b"}, {"new", "n"}}, {{"a", "a"}, {"sub/b", "b"}, {"extra", "x"}});
    const std::string moved = remote + ".gone";
    bool gone = false;
    hooks.on_operation = [&](FileOperation operation, const std::string&) {
        // The share disappears as soon as the local side is first changed: its path names nothing
        // more, and the folders the run holds of it answer every read with an error.
        if (operation == FileOperation::kCreateDirectory && !gone)
            gone = std::rename(remote.c_str(), moved.c_str()) == 0;
        return gone && operation == FileOperation::kCopy;
    };
    const Ending end = Sync();
    ASSERT_TRUE(gone);
    ASSERT_EQ(std::rename(moved.c_str(), remote.c_str()), 0);
    EXPECT_EQ(end, Failures(1)) << "the copy of \"new\" fails and is counted";
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("a"), "file:a");
    EXPECT_EQ(after.at("sub/b"), "file:b");
    EXPECT_EQ(after.count("extra"), 0u) << "the remote tree as read lacks it";
    EXPECT_EQ(after.count("new"), 0u);
}

// A stop asked at one moment of a run: from then on nothing is deleted, created or copied, the
// stop stays asked, and the run goes straight to its end writes.
struct StopCase {
    const char* when;
    FileOperation operation;
    const char* path; // the first such operation on this path under the remote (R/) or local (L/)
                      // tree asks to stop; null: the first such operation anywhere
    bool count_shown; // whether 标签5 shows the count before the stop
    std::int32_t transfers = 1;
};

class StopTest : public WindowJobTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, NothingChangesAfterAStop) {
    const StopCase& c = GetParam();
    transfers = c.transfers;
    const std::string big(300000, 'b');
    Build({{"sub/s", "s"}, {"new/big", big}, {"new/d2", "2"}, {"t1", "1"}, {"t2", "2"}},
          {{"x1", "1"}, {"x2", "2"}, {"gone/g", "g"}, {"sub/extra", "e"}});
    const std::string where = c.path ? (c.path[0] == 'R' ? remote : local) + sep + (c.path + 2) : "";
    std::vector<std::string> changes_after_stop;
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        // With several copies in flight the others may still start, or finish, when the stop
        // comes: then only a deletion or a new folder would be a change after it.
        const bool changes =
            c.transfers == 1
                ? operation != FileOperation::kListDirectory && operation != FileOperation::kReadDetails
                : operation == FileOperation::kDeleteFile || operation == FileOperation::kRemoveDirectory ||
                      operation == FileOperation::kCreateDirectory;
        if (StopFlag != 0 && changes)
            changes_after_stop.push_back(path);
        if (operation == c.operation && (where.empty() || SamePath(path, where)))
            StopFlag = 1; // the operation itself goes ahead
        return false;
    };
    const Snapshot local_before = TakeSnapshot(local);

    EXPECT_EQ(Sync(), Stopped());
    EXPECT_EQ(StopFlag.load(), 1) << "only a start clears the stop";
    // The operation under way when the stop came is the only change after it.
    EXPECT_LE(changes_after_stop.size(), 1u) << testing::PrintToString(changes_after_stop);

    std::vector<std::string> count_label;
    for (const RecordedWrite& write : Writes())
        if (write.control == "标签5")
            count_label.push_back(write.value);
    EXPECT_EQ(count_label, c.count_shown ? std::vector<std::string>{"5"} : std::vector<std::string>{})
        << "no copy is counted after the stop";
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre(testing::StartsWith("进度条1.pos="), testing::StartsWith("进度条2.pos="),
                            "标签7=" + StoppedText()));

    const Snapshot after = TakeSnapshot(local);
    if (c.operation == FileOperation::kListDirectory) {
        EXPECT_EQ(after, local_before) << "nothing changes before the remote tree is read";
    }
    if (c.operation == FileOperation::kDeleteFile) {
        EXPECT_EQ(after.count("x1") + after.count("x2") + after.count("gone/g") + after.count("sub/extra"),
                  3u)
            << "one deletion, then none";
    }
    EXPECT_EQ(after.count("t1") + after.count("t2") + after.count("new/d2") + after.count("sub/s"), 0u)
        << "no copy after the stop";
    // A copy cancelled by the stop lands nothing: the file is whole or absent, with no temporary.
    if (after.count("new/big")) {
        EXPECT_EQ(after.at("new/big"), "file:" + big);
    }
    for (const auto& [name, kind] : after)
        EXPECT_EQ(name.find(kTemporaryFilePrefix), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    EachPass, StopTest,
    testing::Values(StopCase{"WhileTheRemoteTreeIsRead", FileOperation::kListDirectory, "R/sub", false},
                    StopCase{"AtThePrunePassFirstDeletion", FileOperation::kDeleteFile, nullptr, false},
                    StopCase{"AsTheCountPassMakesADirectory", FileOperation::kCreateDirectory, "L/new",
                             false},
                    StopCase{"AsTheFirstCopyStarts", FileOperation::kCopy, nullptr, true},
                    StopCase{"AsTheFirstOfEightCopiesStarts", FileOperation::kCopy, nullptr, true, 8}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.when); });

TEST_F(WindowJobTest, FailuresAreCountedNotHidden) {
    Build({{"blocked", "abc"}, {"refused", "new"}, {"missing", "m"}},
          {{"blocked/.keep", ""}, {"refused", "old!"}, {"stuck extra", "x"}});
    // A directory that keeps a dot file cannot make way for the remote file "blocked" (a real
    // failure on every system); the replace of "refused" and the deletion of "stuck extra" are
    // refused through the hook.
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return (operation == FileOperation::kReplace && SamePath(path, local + sep + "refused")) ||
               (operation == FileOperation::kDeleteFile && SamePath(path, local + sep + "refused")) ||
               (operation == FileOperation::kDeleteFile && SamePath(path, local + sep + "stuck extra"));
    };
    RecordingObserver observer;
    changes = &observer;
    EXPECT_EQ(Sync(), Failures(3));
    // Only "missing" had no local entry, so one copy was planned; each copy tried ended, the two
    // failed ones too.
    EXPECT_EQ(observer.planned_files(), 1);
    EXPECT_EQ(observer.ended_files(), 3);
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("missing"), "file:m");
    EXPECT_EQ(after.at("refused"), "file:old!");
    EXPECT_EQ(after.at("blocked"), "dir");
    EXPECT_EQ(after.count("stuck extra"), 1u);
    EXPECT_THAT(testing_support::Names(local),
                testing::Not(testing::Contains(testing::StartsWith(kTemporaryFilePrefix))));
}

// Folders count like files: one that should have gone, or been made, and was not is a failure; one
// that stays only for what the dot rule keeps is not.
TEST_F(WindowJobTest, FoldersThatCannotGoOrBeMadeAreCounted) {
    struct Case {
        const char* what;
        TreeSpec local;
        FileOperation refused;
        const char* refused_path; // under the local tree
        Ending end;
    } const cases[] = {
        {"an extra folder that cannot be removed",
         {{"extra/inner/", ""}},
         FileOperation::kRemoveDirectory,
         "extra/inner",
         Failures(1)},
        {"the folder above it is not counted again",
         {{"extra/inner/f", "f"}},
         FileOperation::kDeleteFile,
         "extra/inner/f",
         Failures(1)},
        {"a folder kept for its dot entry",
         {{"extra/inner/.keep", ""}},
         FileOperation::kRemoveDirectory,
         "none",
         Clean()},
        {"a remote folder that cannot be made locally",
         {},
         FileOperation::kCreateDirectory,
         "empty remote folder",
         Failures(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDir fresh;
        const std::string r = fresh / "remote", l = fresh / "local";
        BuildTree(r, {{"a", "a"}, {"empty remote folder/", ""}});
        BuildTree(l, c.local);
        const std::string refused_path = testing_support::Join(l, c.refused_path);
        hooks.on_operation = [&](FileOperation operation, const std::string& path) {
            return operation == c.refused && SamePath(path, refused_path);
        };
        Start(r, l);
        EXPECT_EQ(WaitForEnd(), c.end);
        hooks.on_operation = nullptr;
    }
}

TEST_F(WindowJobTest, ADifferingFileThatCannotBeDeletedFailsEvenWithNothingMissing) {
    Build({{"f", "remote"}}, {{"f", "local, longer"}});
    hooks.on_operation = [&](FileOperation operation, const std::string&) {
        return operation == FileOperation::kDeleteFile;
    };
    EXPECT_EQ(Sync(), Failures(1));
}

// The folder stays for what the dot rule keeps in it, so the remote file of its name cannot arrive:
// a failure whether or not anything else is missing (then the copy pass tries it and counts it).
TEST_F(WindowJobTest, AFolderThatStaysWhereTheRemoteHasAFileFailsEvenWithNothingMissing) {
    Build({{"blocked", "x"}}, {{"blocked/.keep", ""}});
    EXPECT_EQ(Sync(), Failures(1));
    EXPECT_EQ(TakeSnapshot(local).at("blocked/.keep"), "file:");
}

TEST_F(WindowJobTest, LeftoverTemporaryFilesAreCleanedUp) {
    const std::string leftover = std::string(kTemporaryFilePrefix) + "0000abcd-7.partial";
    Build({{"a", "a"}, {"sub/b", "bb"}}, {{leftover, "half a copy"}, {"sub/" + leftover, ""}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(WindowJobTest, SizesCompareAsWholeSixtyFourBitValues) {
    Build({{"small", "0123456789"}}, {{"big", ""}, {"small", ""}});
    testing_support::MakeSizedFile(remote + sep + "big", (std::int64_t{1} << 32) + 10);
    testing_support::MakeSizedFile(local + sep + "big", (std::int64_t{1} << 32) + 10);
    testing_support::MakeSizedFile(local + sep + "small", (std::int64_t{1} << 32) + 10);
    Freeze();
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(std::filesystem::file_size(testing_support::Fs(local + sep + "big")),
              (std::uint64_t{1} << 32) + 10)
        << "equal sizes: left alone";
    EXPECT_EQ(testing_support::ReadFile(local + sep + "small"), "0123456789")
        << "4 GiB + 10 bytes is not 10 bytes";
}

TEST_F(WindowJobTest, NamesInTheCodePageSync) {
    Build({{T("数据/备份 1.txt"), "x"}, {T("乗/嘰"), "yy"}}, {{T("乗/旧"), "old"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// Names of every script, on both systems: synced exactly, then a second run finds nothing to do.
TEST_F(WindowJobTest, EveryNameSyncsAndResyncsClean) {
    const std::vector<std::string> names = {
        "a😀.txt", "한국어 파일.txt", "カタカナ",        "CAFÉ.txt",       "âbc.txt", "naïve résumé", "Ωmega",
        "嘰",     "乗 目录/乗.txt",  "数据/备份 1.txt", "😀 folder/ü.txt",
    };
    TreeSpec remote_spec, local_spec;
    for (std::size_t i = 0; i < names.size(); ++i)
        remote_spec.push_back({names[i], "remote " + std::to_string(i)});
    local_spec = {{"a😀.txt", "a local copy of another size"}, // replaced
                  {"한국어 파일.txt", "remote 1"},            // the same: kept
                  {"😀 local only.txt", "x"},                  // deleted
                  {"한국 local only/ü", "y"}};                // removed
    Build(remote_spec, local_spec);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    EXPECT_EQ(Sync(), Clean());
    EXPECT_THAT(Lines(), testing::Contains("标签5=0")) << "the second run has nothing to copy";
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// Files match as the system's lookup matches them (letter case ignored on Windows); folders match
// byte for byte on every system.
TEST_F(WindowJobTest, LetterCaseFollowsTheSystemForFilesAndCountsForFolders) {
    Build({{"Mixed.txt", "same"}, {"Data/x", "x"}}, {{"MIXED.TXT", "same"}, {"DATA/x", "x"}});
    EXPECT_EQ(Sync(), Clean());
    const Snapshot after = TakeSnapshot(local);
    if (platform::SameEntryName("a", "A")) {
        EXPECT_EQ(after.count("MIXED.TXT"), 1u) << "the same file, kept under its own name";
    } else {
        EXPECT_EQ(after.count("MIXED.TXT"), 0u);
        EXPECT_EQ(after.at("Mixed.txt"), "file:same");
    }
    EXPECT_EQ(after.count("DATA/x"), 0u) << "another folder, removed";
    EXPECT_EQ(after.at("Data/x"), "file:x");
}

// Paths beyond 260 and beyond 1,000 characters, and roots whose names no legacy code page holds.
TEST_F(WindowJobTest, PathsOfAnyLengthAndRootsOfAnyName) {
    std::string deep;
    while (deep.size() < 1100)
        deep += std::string(60, static_cast<char>('a' + deep.size() / 61 % 26)) + "/";
    const std::string remote_root = scratch / "远程 😀 한국";
    const std::string local_root = scratch / "本地 CAFÉ";
    BuildTree(remote_root, {{deep.substr(0, 300) + "beyond 260.txt", "260"},
                            {deep + "beyond 1000.txt", "1000"},
                            {"near the top", "top"}});
    BuildTree(local_root,
              {{deep + "local only.txt", "gone"}, {deep.substr(0, 300) + "beyond 260.txt", "old!"}});
    Freeze();
    Start(remote_root, local_root);
    EXPECT_EQ(WaitForEnd(), Clean());
    EXPECT_EQ(TakeSnapshot(local_root), TakeSnapshot(remote_root));
    EXPECT_THAT(testing_support::Names(local_root),
                testing::Not(testing::Contains(testing::StartsWith(kTemporaryFilePrefix))));
    Start(remote_root, local_root);
    EXPECT_EQ(WaitForEnd(), Clean());
    EXPECT_EQ(TakeSnapshot(local_root), TakeSnapshot(remote_root));
}

TEST_F(WindowJobTest, OverlappingDirectoriesAreRefusedUntouched) {
    Build({{"a", "a"}, {"sub/b", "b"}});
    Start(remote, remote + sep + "sub");
    EXPECT_EQ(WaitForEnd(), Refused(Refusal::kOverlap));
    Start(remote + sep + "sub", remote);
    EXPECT_EQ(WaitForEnd(), Refused(Refusal::kOverlap));
}

TEST_F(WindowJobTest, ALocalFolderLockedByAnotherHolderRefusesTheRun) {
    Build({{"a", "a"}, {"sub/b", "b"}}, {{"extra", "stays while locked"}});
    const Snapshot local_before = TakeSnapshot(local);
    {
        platform::FolderLock::Result result;
        const std::unique_ptr<platform::FolderLock> held = platform::FolderLock::Take(local, result);
        ASSERT_EQ(result, platform::FolderLock::Result::kTaken);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(Sync(), Refused(Refusal::kLocalBusy, local));
        EXPECT_EQ(TakeSnapshot(local), local_before);
        // Any other holder, another thread included, is refused while it is held.
        platform::FolderLock::Result second = platform::FolderLock::Result::kTaken;
        std::thread([&] { EXPECT_EQ(platform::FolderLock::Take(local, second), nullptr); }).join();
        EXPECT_EQ(second, platform::FolderLock::Result::kHeld);
    }
    EXPECT_EQ(Sync(), Clean()) << "the released lock no longer stands in the way";
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    // The run gave its lock back: it can be taken again, and nothing was left in the folder for it.
    platform::FolderLock::Result after;
    EXPECT_NE(platform::FolderLock::Take(local, after), nullptr);
}

class TakeOverTest : public WindowJobTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(TakeOverTest, ASecondStartTakesOverFromARunningJob) {
    transfers = GetParam();
    Build({{"1", "one"}, {"2", "two"}, {"3", "three"}});
    std::atomic<bool> in_hook{false}, blocked_once{false};
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    hooks.on_operation = [&](FileOperation operation, const std::string&) {
        if (operation == FileOperation::kCopy && !blocked_once.exchange(true)) {
            in_hook = true;
            released.wait_for(std::chrono::seconds(10));
        }
        return false;
    };
    Start(remote, local);
    ASSERT_TRUE(toolkit.RunUntil([&] { return in_hook.load(); }, std::chrono::seconds(30)));
    Start(remote, local); // the UI thread does not wait for the first worker
    release.set_value();
    // Waits for every run of the job, the first too: nothing of it can come after.
    EXPECT_EQ(WaitForEnd(), Clean());

    const std::vector<RecordedWrite> writes = Writes();
    const std::string calculating = T("正在计算更新...");
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (writes[i].value == calculating)
            starts.push_back(i);
    ASSERT_EQ(starts.size(), 2u);
    const std::thread::id second = writes[starts[1]].thread;
    EXPECT_NE(writes[starts[0]].thread, second);
    for (std::size_t i = starts[1]; i < writes.size(); ++i)
        EXPECT_EQ(writes[i].thread, second) << "write " << writes[i].Line() << " came from the first worker";
    std::size_t end_texts = 0;
    for (const RecordedWrite& write : writes)
        end_texts += write.value == CompletionText() || write.value == StoppedText();
    EXPECT_EQ(end_texts, 1u) << "the job that was taken over shows no end";
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

INSTANTIATE_TEST_SUITE_P(OneAndEightCopies, TakeOverTest, testing::Values(1, 8));

TEST_F(WindowJobTest, RunsOneAfterAnother) {
    Build({{"a", "a"}, {"b/c", "c"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TheSyncJob().RemoteDir, remote) << "the record keeps the texts as given";
    EXPECT_EQ(Sync(), Clean());
    EXPECT_THAT(Lines(), testing::Contains("标签5=0")) << "the second run found nothing missing";
}

// The window's words for each end, made from the result alone.
TEST(EndTexts, WordEachEndInTheWindowsText) {
    const auto result = [](RunEnd end, std::int32_t failures = 0, RefusalParts refusal = {}) {
        RunResult made;
        made.end = end;
        made.failures = failures;
        made.refusal = std::move(refusal);
        made.totals.files_copied = 7; // the totals never change the text
        return made;
    };
    EXPECT_EQ(EndText(result(RunEnd::kClean)), std::string("文件同步完成!"));
    EXPECT_EQ(EndText(result(RunEnd::kStopped)), std::string("同步已停止，部分文件未同步!"));
    EXPECT_EQ(EndText(result(RunEnd::kFailures, 12)), std::string("同步结束，有 12 个文件未能同步!"));
    EXPECT_EQ(EndText(result(RunEnd::kFailures, 32768)), std::string("同步结束，有 32768 个文件未能同步!"));
    EXPECT_EQ(EndText(result(RunEnd::kRefused, 0, RefusalOf(Refusal::kOverlap))),
              std::string("远程目录和本地目录不能相同或互相包含！"));
    EXPECT_EQ(EndText(result(RunEnd::kRefused, 0, RefusalOf(Refusal::kLocalBusy, "/x/l"))),
              std::string("本地目录正在被另一个程序同步：/x/l，未做任何更改!"));
}

} // namespace
} // namespace brenvale::window_job_test
