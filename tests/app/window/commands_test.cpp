// The window's handlers on the headless toolkit: the start/stop command with its messages (the run's
// start checks and questions on its own thread, the window answering meanwhile), the completion
// watcher after clean and other ends, and the folder pickers with the settings file.
#include "app/report/refusal_texts.h"
#include "app/window/commands.h"
#include "app/window/deletion_question.h"
#include "app/window/run_log.h"

#include "app/report/end_texts.h"
#include "app/report/sync_report.h"
#include "app/window/sync_job.h"
#include "controls/control_properties.h"
#include "controls/headless_toolkit.h"
#include "platform/paths.h"
#include "platform/settings_file.h"
#include "platform/test_seams.h"
#include "settings/run_choices.h"
#include "settings/settings.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace brenvale {
namespace {

using namespace main_window;
using std::chrono::seconds;
using testing_support::ReadFile;
using testing_support::TakeSnapshot;

std::string T(const char* utf8) { return utf8; }

class CommandsTest : public testing::Test {
  protected:
    void SetUp() override {
        SetRunDirectoryForTesting(scratch.path());
        testing_support::BuildTree(remote, {{"a", "a"}, {"sub/b", "bb"}});
        LoadWindow(MainWindowDefinition(WindowHandlers()), toolkit);
    }
    void TearDown() override {
        hold.Release();
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        platform::SetFileOperationHook(nullptr, nullptr);
        SetRunDirectoryForTesting("");
    }

    std::string Text(std::uint32_t control, std::uint32_t property = kLabelCaption) {
        return GetControlText(MainWindowControl(control), property);
    }
    std::int32_t Integer(std::uint32_t control, std::uint32_t property) {
        return GetControlInteger(MainWindowControl(control), property);
    }
    void Type(const std::string& remote_text, const std::string& local_text) {
        toolkit.TypeText(kRemoteBox, remote_text);
        toolkit.TypeText(kLocalBox, local_text);
    }
    // Runs the UI thread until the worker has written its end text and ended.
    void WaitForTheWorker() {
        EXPECT_TRUE(toolkit.RunUntil([&] { return SyncJobEnded().has_value(); }, seconds(60)));
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        toolkit.RunPending();
    }
    void ExpectIdleAfterACleanRun() {
        EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
        EXPECT_EQ(Integer(kOverallBar, kBarPosition), 0);
        EXPECT_EQ(Integer(kFileBar, kBarPosition), 0);
        EXPECT_EQ(Text(kCountLabel), "100%");
        EXPECT_EQ(Text(kFilePercentLabel), "100%");
        EXPECT_EQ(Text(kFileNameLabel), "");
        EXPECT_EQ(Text(kStatusLabel), CompletionText());
    }

    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    HeadlessToolkit toolkit;
    testing_support::WorkerHold hold; // made on the UI thread
};

// Empty boxes are told at once and start nothing. Every other path the run cannot use is found by
// the run, on its thread: the button reads "停止对比" until the watcher sees the run's end, which
// shows nothing on the labels and bars, and the refusal is told once, in the same box as ever.
TEST_F(CommandsTest, EmptyOrUnusablePathsOnlyShowAMessage) {
    const std::string file = scratch / "a file";
    testing_support::WriteFile(file, "not a folder");
    const std::string s(1, platform::kSeparator);
    struct Case {
        std::string remote, local, message;
        std::string after_reason = {}; // when given, message is the text up to a reason, this after it
        bool run = true;               // the run finds it, not the click
    } const cases[] = {
        {"", "", T("远程目录不能为空！"), {}, false},
        {"", local, T("远程目录不能为空！"), {}, false},
        {remote, "", T("本地目录不能为空！"), {}, false},
        {remote, remote + s + "sub", OverlapText()},
        {remote, file, T("本地目录不是文件夹：") + file + T("，未做任何更改!")},
        // The system's reason between the brackets.
        {remote, local + s + "missing" + s + "new",
         T("本地目录的上级目录不存在：") + platform::CanonicalPath(local + s + "missing") + T("（"),
         T("），未做任何更改!")},
    };
    SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, T("上次的结果"));
    const std::vector<std::string> shown_before = {Text(kStatusLabel), Text(kCountLabel),
                                                   Text(kFileNameLabel)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        toolkit.messages.clear();
        Type(c.remote, c.local);
        toolkit.Click(kStartButton);
        if (c.run) {
            EXPECT_TRUE(toolkit.messages.empty()) << "the click waits for no check";
            EXPECT_EQ(Text(kStartButton, kButtonCaption), T("停止对比"));
            WaitForTheWorker();
            EXPECT_FALSE(SyncJobEnded()->began);
            toolkit.AdvanceTime(2000); // two ticks: the box comes once
        }
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].second, T("信息："));
        const std::string& shown = toolkit.messages[0].first;
        if (c.after_reason.empty()) {
            EXPECT_EQ(shown, c.message);
        } else {
            EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
            EXPECT_GT(shown.size(), c.message.size() + c.after_reason.size()) << "a reason: " << shown;
            EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.after_reason.size())),
                      c.after_reason);
        }
        EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
        EXPECT_EQ(GetControlInteger(MainWindowControl(kWatchTimer), kTimerPeriod), c.run ? 1000 : 0);
        EXPECT_EQ((std::vector<std::string>{Text(kStatusLabel), Text(kCountLabel), Text(kFileNameLabel)}),
                  shown_before)
            << "the labels keep what they showed before the press";
    }
    EXPECT_FALSE(testing_support::Exists(local));
    EXPECT_FALSE(testing_support::Exists(RunLogFolder()))
        << "a run refused by its start checks leaves no log";
    EXPECT_EQ(testing_support::ReadFile(file), "not a folder");
}

// A start check held back (a disk or share that does not answer) by the seam until the test lets it
// go, at most 30 s so that nothing can hang.
struct HeldCheck {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, released = false;
};
HeldCheck* g_held_check = nullptr;

// Holds the first folder the run opens (the local folder its checks hold, or the folder above it).
bool HoldFirstFolderOpening(platform::FileOperation operation, const std::string&, void*) {
    if (operation != platform::FileOperation::kOpenFolder || g_held_check == nullptr)
        return false;
    std::unique_lock lock(g_held_check->mutex);
    if (g_held_check->reached)
        return false;
    g_held_check->reached = true;
    g_held_check->changed.notify_all();
    g_held_check->changed.wait_for(lock, seconds(30), [] { return g_held_check->released; });
    return false;
}

// While a start check does not answer, the window does: posted work runs, the watcher ticks, and a
// stop press takes effect at once. Once the check answers, the run ends as stopped before it began:
// nothing changed, nothing shown, no box and no log.
TEST_F(CommandsTest, AStartCheckThatDoesNotAnswerHoldsTheRunNeverTheWindow) {
    testing_support::BuildTree(local, {{"extra", "x"}});
    const testing_support::Snapshot local_before = TakeSnapshot(local);
    SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, T("上次的结果"));
    HeldCheck held;
    g_held_check = &held;
    platform::SetFileOperationHook(HoldFirstFolderOpening, nullptr);
    Type(remote, local);
    toolkit.Click(kStartButton);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("停止对比"));
    {
        std::unique_lock lock(held.mutex);
        ASSERT_TRUE(held.changed.wait_for(lock, seconds(30), [&] { return held.reached; }));
    }

    bool posted_work_ran = false;
    std::thread([&] { PostToUiThread([&] { posted_work_ran = true; }); }).join();
    toolkit.RunPending();
    EXPECT_TRUE(posted_work_ran);
    const std::size_t ticks = toolkit.ticks.size();
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(toolkit.ticks.size(), ticks + 1) << "the watcher ticked";
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("停止对比")) << "the run is still going";
    toolkit.Click(kStartButton);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(StopFlag.load(), 1);

    {
        std::lock_guard lock(held.mutex);
        held.released = true;
    }
    held.changed.notify_all();
    WaitForTheWorker();
    g_held_check = nullptr;
    ASSERT_TRUE(SyncJobEnded().has_value());
    EXPECT_EQ(SyncJobEnded()->end, RunEnd::kStopped);
    EXPECT_FALSE(SyncJobEnded()->began);
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(Text(kStatusLabel), T("上次的结果"));
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_EQ(TakeSnapshot(local), local_before);
    EXPECT_FALSE(testing_support::Exists(RunLogFolder()));
}

TEST_F(CommandsTest, ARunEndsWithTheWindowIdleWithinATick) {
    Type(remote, local);
    toolkit.Click(kStartButton);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("停止对比"));
    EXPECT_EQ(GetControlInteger(MainWindowControl(kWatchTimer), kTimerPeriod), 1000);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    ExpectIdleAfterACleanRun();
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));

    // A second start keeps the timer's rhythm, and an old end text cannot end the new run early.
    hold.Hold(); // the worker waits at its first file operation; the UI thread's checks pass
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    toolkit.Click(kStartButton);
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("停止对比")) << "a running job looked idle";
    hold.Release();
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    ExpectIdleAfterACleanRun();
    EXPECT_EQ(std::count(toolkit.applied.begin(), toolkit.applied.end(),
                         "start " + std::to_string(kWatchTimer) + " 1000"),
              1);
}

TEST_F(CommandsTest, StopRestoresTheCaptionAtOnce) {
    hold.Hold(); // the worker waits at its first file operation; the UI thread's checks pass
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    Type(remote, local);
    toolkit.Click(kStartButton);
    toolkit.Click(kStartButton);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(StopFlag.load(), 1);
    hold.Release();
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(Integer(kOverallBar, kBarPosition), 0);
}

TEST_F(CommandsTest, AnEndThatIsNotCleanKeepsItsNumbers) {
    testing_support::BuildTree(remote, {{"blocked", "x"}});
    testing_support::BuildTree(local, {{"blocked/.keep", ""}});
    Type(remote, local);
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    const std::string count = Text(kCountLabel);
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStatusLabel), FailuresText(1));
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(Integer(kOverallBar, kBarPosition), 0);
    EXPECT_EQ(Integer(kFileBar, kBarPosition), 0);
    EXPECT_EQ(Text(kFileNameLabel), "");
    EXPECT_EQ(Text(kCountLabel), count);
    EXPECT_NE(Text(kCountLabel), "100%");
}

// The names of the run logs in the log folder, oldest first.
std::vector<std::string> RunLogs() {
    std::vector<std::string> logs;
    for (const std::string& name : testing_support::Names(RunLogFolder()))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".log")
            logs.push_back(RunLogFolder() + platform::kSeparator + name);
    return logs;
}

TEST_F(CommandsTest, FailuresAreListedOnceTheWindowIsIdleAndYesOpensTheRunsLog) {
    Type(remote, local);
    toolkit.Click(kStartButton); // a clean run: a log, and no box
    WaitForTheWorker();
    toolkit.AdvanceTime(2000);
    EXPECT_TRUE(toolkit.questions.empty());
    EXPECT_TRUE(toolkit.messages.empty());
    ASSERT_EQ(RunLogs().size(), 1u);

    testing_support::BuildTree(remote, {{"blocked", "x"}});
    testing_support::BuildTree(local, {{"blocked/.keep", ""}});
    toolkit.yes_no_answers = {true};
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    EXPECT_TRUE(toolkit.questions.empty()) << "nothing before the watcher has made the window idle";
    toolkit.AdvanceTime(1000);
    ASSERT_EQ(toolkit.questions.size(), 1u);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比")) << "the box comes after the idle look";
    const std::vector<std::string> logs = RunLogs();
    ASSERT_EQ(logs.size(), 2u);
    const std::string box = toolkit.questions[0].first;
    EXPECT_EQ(toolkit.questions[0].second, T("信息："));
    EXPECT_EQ(box.rfind(FailuresText(1) + "\n\nblocked" + T("（"), 0), 0u) << box;
    EXPECT_EQ(box.substr(box.size() - T("\n\n是否打开本次同步的日志？").size()),
              T("\n\n是否打开本次同步的日志？"));
    EXPECT_EQ(toolkit.opened_files, std::vector<std::string>{logs[1]});
    const std::string log = ReadFile(logs[1]).value_or("");
    EXPECT_NE(log.find("\nfailed blocked\t"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - FailuresText(1).size() - 1), FailuresText(1) + "\n");

    toolkit.AdvanceTime(3000); // the watcher goes on ticking: the box came once
    EXPECT_EQ(toolkit.questions.size(), 1u);

    // 否 closes the box; a viewer that cannot be started is told.
    toolkit.yes_no_answers = {false};
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(toolkit.questions.size(), 2u);
    EXPECT_EQ(toolkit.opened_files.size(), 1u);
    toolkit.yes_no_answers = {true};
    toolkit.opening_succeeds = false;
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].first, T("无法打开日志：") + RunLogs().back());
}

TEST_F(CommandsTest, ARunWhoseLogCannotBeMadeStillRunsAndItsFailuresAreToldWithoutTheOffer) {
    testing_support::WriteFile(RunLogFolder(), "a file where the log folder would be");
    testing_support::BuildTree(remote, {{"blocked", "x"}});
    testing_support::BuildTree(local, {{"blocked/.keep", ""}});
    Type(remote, local);
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStatusLabel), FailuresText(1));
    EXPECT_EQ(ReadFile(local + platform::kSeparator + "a"), "a") << "the run ran";
    EXPECT_TRUE(toolkit.questions.empty());
    ASSERT_EQ(toolkit.messages.size(), 1u);
    const std::string& box = toolkit.messages[0].first;
    EXPECT_NE(box.find(T("\n\n本次同步的日志无法写入（")), std::string::npos) << box;
    EXPECT_TRUE(toolkit.opened_files.empty());
}

// "限速" holds the runs to a rate; a value that is no rate is told in a box and nothing starts.
TEST_F(CommandsTest, TheRateKeyLimitsTheRunsAndABadOneStartsNothing) {
    Type(remote, local);
    WriteSetting(RateKey(), T("很快"));
    toolkit.Click(kStartButton);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].first,
              T("限速的值无法使用：很快（应为每秒字节数，例如 500k、10M、1.5M；0 为不限速），未做任何更改!"));
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(GetControlInteger(MainWindowControl(kWatchTimer), kTimerPeriod), 0) << "nothing started";
    EXPECT_FALSE(testing_support::Exists(local));

    testing_support::BuildTree(remote, {{"big", std::string(192 * 1024, 'b')}});
    WriteSetting(RateKey(), "64k");
    const auto began = std::chrono::steady_clock::now();
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    EXPECT_EQ(Text(kStatusLabel), CompletionText());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1900))
        << "192 KiB at 64 KiB/s: two seconds beyond the first second's";
}

TEST_F(CommandsTest, PickersFillTheBoxAndStoreOnlyARealChoice) {
    const std::string settings = SettingsFilePath();
    ASSERT_TRUE(ReadFile(settings)) << "the created event made the settings file";
    toolkit.folder_answers = {remote, ""};
    toolkit.Click(kBrowseRemote);
    EXPECT_EQ(Text(kRemoteBox, kEditContent), remote);
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), remote);
    toolkit.Click(kBrowseRemote); // cancelled
    EXPECT_EQ(Text(kRemoteBox, kEditContent), "");
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), remote) << "a cancel stores nothing";
    toolkit.folder_answers = {local};
    toolkit.Click(kBrowseLocal);
    EXPECT_EQ(ReadSetting(LocalDirectoryKey()), local);
    EXPECT_THAT(toolkit.folder_prompts,
                testing::ElementsAre(T("请选择远程目录"), T("请选择远程目录"), T("请选择本地目录")));
}

TEST_F(CommandsTest, AChoiceTheSettingsFileCannotHoldIsUsedButNotStored) {
    // Emoji, Korean and an accented capital with a look-alike in GBK: the file must not get "?" or "é".
    const std::string unusual = remote + platform::kSeparator + "😀 한국 CAFÉ";
    toolkit.folder_answers = {remote, unusual};
    toolkit.Click(kBrowseRemote);
    const std::optional<std::string> before = ReadFile(SettingsFilePath());
    toolkit.Click(kBrowseRemote);
    EXPECT_EQ(Text(kRemoteBox, kEditContent), unusual) << "shown and used";
    if (platform::IniFileCanHold(unusual)) {
        EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), unusual); // Linux: the file is UTF-8
    } else {
        EXPECT_EQ(ReadFile(SettingsFilePath()), before) << "the file's bytes are unchanged";
        EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), remote);
    }
}

// What the window's runs leave alone: the patterns of "排除.txt" beside the settings file, and the
// built-in list; a line that cannot be used is told and nothing starts.
TEST_F(CommandsTest, TheExclusionListBesideTheSettingsIsHonouredAndABadLineStopsTheStart) {
    const std::string sep(1, platform::kSeparator);
    testing_support::BuildTree(local, {{"mine.txt", "m"}, {"Thumbs.db", "t"}, {"extra", "x"}});
    Type(remote, local);
    WriteSetting(DeletionKey(), T("永久删除"));
    testing_support::WriteFile(ExclusionListPath(), T("# 我的文件\r\nmine.txt\r\n"));
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    EXPECT_EQ(Text(kStatusLabel), CompletionText());
    EXPECT_EQ(ReadFile(local + sep + "mine.txt"), "m") << "the list's pattern";
    EXPECT_EQ(ReadFile(local + sep + "Thumbs.db"), "t") << "the built-in list";
    EXPECT_FALSE(testing_support::Exists(local + sep + "extra"));
    EXPECT_EQ(ReadFile(local + sep + "a"), "a");
    toolkit.AdvanceTime(1000); // idle again

    // What cannot be used is found by the run and told in the box it always had, the run showing
    // nothing; a list that cannot be read too.
    testing_support::BuildTree(local, {{"extra", "x"}});
    struct Problem {
        std::function<void()> arrange;
        std::string message, after_reason = {};
    } const problems[] = {
        {[] { testing_support::WriteFile(ExclusionListPath(), "ok\n!no\n"); },
         T("排除列表的模式无法使用：") + ExclusionListPath() +
             T(" 第 2 行 “!no”（空的、只有 /，或以 ! 开头）")},
        {[] {
             std::filesystem::remove(testing_support::Fs(ExclusionListPath()));
             std::filesystem::create_directory(testing_support::Fs(ExclusionListPath()));
         },
         T("无法读取排除列表：") + ExclusionListPath() + T("（"), T("）")},
    };
    for (const Problem& problem : problems) {
        SCOPED_TRACE(problem.message);
        problem.arrange();
        toolkit.messages.clear();
        const std::string status = Text(kStatusLabel);
        toolkit.Click(kStartButton);
        WaitForTheWorker();
        toolkit.AdvanceTime(1000);
        ASSERT_EQ(toolkit.messages.size(), 1u);
        const std::string& shown = toolkit.messages[0].first;
        if (problem.after_reason.empty()) {
            EXPECT_EQ(shown, problem.message);
        } else {
            EXPECT_EQ(shown.rfind(problem.message, 0), 0u) << shown;
            EXPECT_GT(shown.size(), problem.message.size() + problem.after_reason.size()) << shown;
            EXPECT_EQ(shown.substr(shown.size() - problem.after_reason.size()), problem.after_reason);
        }
        EXPECT_EQ(toolkit.messages[0].second, T("信息："));
        EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
        EXPECT_EQ(Text(kStatusLabel), status) << "nothing shown";
        EXPECT_EQ(ReadFile(local + sep + "extra"), "x") << "nothing changed";
    }
}

// "比较时间=1": a local file of the remote's size but another time is replaced; without the key,
// sizes alone decide, as they always did.
TEST_F(CommandsTest, TheTimeComparisonKeyDecidesWhetherTimesCount) {
    const std::string sep(1, platform::kSeparator);
    const std::string same_size = local + sep + "a";
    testing_support::BuildTree(local, {{"a", "b"}, {"sub/b", "bb"}});
    std::filesystem::last_write_time(
        testing_support::Fs(same_size),
        std::filesystem::last_write_time(testing_support::Fs(remote + sep + "a")) - std::chrono::hours(1));
    Type(remote, local);
    WriteSetting(DeletionKey(), T("永久删除"));
    for (const bool compare : {false, true}) {
        WriteSetting(CompareTimesKey(), compare ? "1" : "");
        toolkit.Click(kStartButton);
        WaitForTheWorker();
        toolkit.AdvanceTime(1000); // idle again
        EXPECT_EQ(ReadFile(same_size), compare ? "a" : "b") << "compare " << compare;
    }
}

// Where the window's runs put what they delete, from "删除方式": the trash unless the user says
// otherwise; a disk without one is asked about, and only 是 deletes for good.
class DeletionTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data_home);
        testing_support::BuildTree(local, {{"extra", "x"}});
        Type(remote, local);
    }
    void TearDown() override {
        CommandsTest::TearDown();
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data_home + "-unused");
    }
    bool OnLinux() const { return platform::kSeparator == '/'; }
    const std::string data_home = scratch / "data";
    const std::string trashed = scratch / "data/Trash/files/extra";
};

bool RefuseTrash(platform::FileOperation operation, const std::string&, void*) {
    return operation == platform::FileOperation::kFindTrash;
}

TEST_F(DeletionTest, TheTrashByDefaultAndForGoodOnlyWhenTheSettingSaysSo) {
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000); // the watcher makes the window idle again
    EXPECT_EQ(Text(kStatusLabel), CompletionText());
    EXPECT_FALSE(testing_support::Exists(local + platform::kSeparator + "extra"));
    if (OnLinux()) {
        EXPECT_EQ(ReadFile(trashed), "x");
    }
    EXPECT_TRUE(toolkit.questions.empty());

    testing_support::BuildTree(local, {{"extra", "y"}});
    WriteSetting(DeletionKey(), T("永久删除"));
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000); // the watcher makes the window idle again
    EXPECT_FALSE(testing_support::Exists(local + platform::kSeparator + "extra"));
    if (OnLinux()) {
        EXPECT_EQ(ReadFile(trashed), "x") << "the second went for good";
    }

    testing_support::BuildTree(local, {{"extra", "z"}});
    WriteSetting(DeletionKey(), scratch / "backup");
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000); // the watcher makes the window idle again
    const std::vector<std::string> runs = testing_support::Names(scratch / "backup");
    ASSERT_EQ(runs.size(), 1u) << "the run's own folder";
    EXPECT_EQ(ReadFile(scratch / ("backup/" + runs[0] + "/extra")), "z");
    const std::string log = ReadFile(RunLogs().back()).value_or("");
    EXPECT_NE(
        log.find(T("\n本次备份: ") +
                 EscapedText(platform::CanonicalPath(scratch / "backup") + platform::kSeparator + runs[0]) +
                 "\n"),
        std::string::npos)
        << "the run's log says where its files went: " << log;
}

// The run asks, through the UI thread, while it waits: 是 deletes for good this once (and the log
// says so), 否 refuses, changing nothing.
TEST_F(DeletionTest, ADiskWithoutATrashIsAskedAboutOnceAndNoChangesNothing) {
    platform::SetFileOperationHook(RefuseTrash, nullptr);
    toolkit.yes_no_answers = {true};
    toolkit.Click(kStartButton);
    EXPECT_TRUE(toolkit.questions.empty()) << "asked by the run, not by the click";
    EXPECT_FALSE(WaitForSyncWorkers(std::chrono::milliseconds(100))) << "the run waits for the answer";
    WaitForTheWorker();
    ASSERT_EQ(toolkit.questions.size(), 1u);
    EXPECT_EQ(toolkit.questions[0].second, T("信息："));
    const std::string question = toolkit.questions[0].first;
    const std::string head = T("本地目录所在的磁盘没有回收站（"),
                      tail = T("），本次同步删除的文件将无法恢复。\n是否仍要同步并永久删除？");
    ASSERT_EQ(question.rfind(head, 0), 0u) << question;
    ASSERT_GT(question.size(), head.size() + tail.size()) << "the reason is in the question";
    EXPECT_EQ(question.substr(question.size() - tail.size()), tail);
    EXPECT_EQ(Text(kStatusLabel), CompletionText());
    EXPECT_FALSE(testing_support::Exists(local + platform::kSeparator + "extra")) << "deleted for good";
    ASSERT_EQ(RunLogs().size(), 1u);
    const std::string log = ReadFile(RunLogs()[0]).value_or("");
    EXPECT_NE(log.find("\ndeleted extra\n"), std::string::npos) << log;
    toolkit.AdvanceTime(1000);

    testing_support::BuildTree(local, {{"extra", "x"}});
    toolkit.yes_no_answers = {false};
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    ASSERT_EQ(toolkit.questions.size(), 2u);
    EXPECT_EQ(toolkit.questions[1].first, question);
    const RefusalParts refusal = SyncJobEnded()->refusal;
    EXPECT_EQ(refusal.kind, Refusal::kNoTrash) << Text(kStatusLabel);
    EXPECT_EQ(refusal.path, platform::CanonicalPath(local));
    EXPECT_EQ(question, NoTrashQuestion(ReasonText(refusal)));
    EXPECT_EQ(Text(kStatusLabel), RefusalText(refusal));
    EXPECT_EQ(ReadFile(local + platform::kSeparator + "extra"), "x");
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_TRUE(toolkit.messages.empty()) << "the answer is not told back in a box";
}

TEST_F(DeletionTest, ARunThatWouldDeleteMostLocalFilesAsksFirstAndNoChangesNothing) {
    for (int i = 0; i < 24; ++i)
        testing_support::WriteFile(local + platform::kSeparator + "old" + std::to_string(i), "o");
    const testing_support::Snapshot before = TakeSnapshot(local);
    const std::string question =
        T("本次同步将删除 25 个本地文件（共 25 个），是否继续？\n删除的文件将移入回收站，可以从那里恢复。");
    toolkit.yes_no_answers = {false};
    toolkit.Click(kStartButton);
    WaitForTheWorker(); // the worker waits for the answer while the UI thread asks
    ASSERT_EQ(toolkit.questions.size(), 1u);
    EXPECT_EQ(toolkit.questions[0].first, question);
    EXPECT_EQ(toolkit.questions[0].second, T("信息："));
    EXPECT_EQ(SyncJobEnded()->refusal.kind, Refusal::kDeletionsDeclined);
    EXPECT_EQ(Text(kStatusLabel), T("同步已取消，将删除 25 个本地文件（共 25 个）：") +
                                      platform::CanonicalPath(local) + T("，未做任何更改!"));
    EXPECT_EQ(TakeSnapshot(local), before) << "a no changes nothing";
    toolkit.AdvanceTime(1000);
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));

    WriteSetting(DeletionKey(), scratch / "backup");
    toolkit.yes_no_answers = {true};
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    ASSERT_EQ(toolkit.questions.size(), 2u);
    EXPECT_EQ(toolkit.questions[1].first,
              T("本次同步将删除 25 个本地文件（共 25 个），是否继续？\n删除的文件将移入备份目录：") +
                  (scratch / "backup"));
    EXPECT_EQ(Text(kStatusLabel), CompletionText());
    const std::vector<std::string> runs = testing_support::Names(scratch / "backup");
    ASSERT_EQ(runs.size(), 1u) << "the run's own folder";
    EXPECT_EQ(ReadFile(scratch / ("backup/" + runs[0] + "/old7")), "o");
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(DeletionTest, ABackupFolderThatCannotBeUsedIsToldAndNothingStarts) {
    WriteSetting(DeletionKey(), remote + platform::kSeparator + "bk");
    const std::string status = Text(kStatusLabel);
    toolkit.Click(kStartButton);
    WaitForTheWorker();
    toolkit.AdvanceTime(1000);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(Text(kStatusLabel), status) << "nothing shown";
    EXPECT_FALSE(testing_support::Exists(remote + platform::kSeparator + "bk"));
    const std::string& message = toolkit.messages[0].first;
    const std::string head = T("备份目录不可用：") + remote + platform::kSeparator + "bk" + T("（");
    EXPECT_EQ(message.rfind(head, 0), 0u) << message;
    EXPECT_GT(message.size(), head.size() + T("），未做任何更改!").size()) << "the reason is in the message";
    EXPECT_EQ(Text(kStartButton, kButtonCaption), T("开始对比"));
    EXPECT_EQ(ReadFile(local + platform::kSeparator + "extra"), "x");
}

} // namespace
} // namespace brenvale
