// Each way a run is refused, as a table: the text names the path it is about and, where there is
// one, the reason (the system's words, or the program's where the system has none), the front ends
// and the job say the same, and nothing in the local tree changes. Then the texts read back.
#include "app/report/refusal_texts.h"
#include "sync/refusals.h"
#include "tests/platform/system_errors.h"
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>

namespace brenvale::engine_test {
namespace {

using platform::FileOperation;
using testing_support::ExpectedErrorText;
using testing_support::Fs;
using testing_support::SystemError;

const char* const kAnyReason = "*"; // a reason the case cannot foresee (a trash's), but one

// The system's words for a path that is not there: a name or a folder on the way (Windows tells
// them apart).
std::vector<std::string> MissingReasons() {
    return {ExpectedErrorText(SystemError::kNoSuchFile), ExpectedErrorText(SystemError::kNoSuchFolder)};
}

bool MakeLink(const std::string& target, const std::string& link, bool folder) {
    std::error_code error;
    if (folder)
        std::filesystem::create_directory_symlink(Fs(target), Fs(link), error);
    else
        std::filesystem::create_symlink(Fs(target), Fs(link), error);
    return !error;
}

using RefusalsTest = EngineTest;

struct Case {
    const char* what;
    std::string remote, local;
    Refusal kind;
    std::string path;                 // the path the text names
    std::vector<std::string> reasons; // one of these is the reason; none: the text has none
    bool start_check = true;          // the run's start checks refuse it: nothing is shown of it
    std::function<bool()> arrange = [] { return true; }; // false: not possible here
};

TEST_F(RefusalsTest, EachNamesItsPathAndReasonAndChangesNothing) {
    Build({{"a", "a"}, {"sub/b", "b"}}, {{"extra", "x"}}, {{"a file", "f"}});
    const std::string file = outside + sep + "a file";
    const std::string missing = scratch / "missing";
    const std::string not_a_folder = ProgramReasonText(ProgramReason::kNotAFolder);
    std::unique_ptr<platform::FolderLock> lock;
    const std::vector<Case> cases = {
        {"a remote that is missing", missing, local, Refusal::kRemoteUnreadable, missing, MissingReasons(),
         false},
        {"a remote that is a file", file, local, Refusal::kRemoteUnreadable, file, {not_a_folder}, false},
        {"a remote that cannot be listed",
         remote,
         local,
         Refusal::kRemoteUnreadable,
         remote,
         {ExpectedErrorText(SystemError::kAccessDenied)},
         false,
         [&] {
             hooks.on_operation = [&](FileOperation operation, const std::string& path) {
                 return operation == FileOperation::kListDirectory && SamePath(path, remote);
             };
             return true;
         }},
        {"a local path that is a file", remote, file, Refusal::kLocalNotFolder, file, {}},
        {"a local path that is a link to a file",
         remote,
         scratch / "file link",
         Refusal::kLocalNotFolder,
         scratch / "file link",
         {},
         true,
         [&] { return MakeLink(file, scratch / "file link", false); }},
        {"a local folder whose parent is missing", remote, missing + sep + "new",
         Refusal::kLocalParentMissing, platform::CanonicalPath(missing), MissingReasons()},
        {"a local folder whose parent is a file",
         remote,
         file + sep + "new",
         Refusal::kLocalParentMissing,
         platform::CanonicalPath(file),
         {not_a_folder}},
        {"a local path that is a link to nothing", remote, scratch / "dangling", Refusal::kLocalLinkBroken,
         scratch / "dangling", MissingReasons(), true,
         [&] { return MakeLink(scratch / "nowhere", scratch / "dangling", true); }},
        {"a local folder another run holds",
         remote,
         local,
         Refusal::kLocalBusy,
         local,
         {},
         false,
         [&] {
             platform::FolderLock::Result result;
             lock = platform::FolderLock::Take(local, result);
             return lock != nullptr;
         }},
        {"a local folder replaced between its check and its hold",
         remote,
         local,
         Refusal::kLocalReplaced,
         local,
         {},
         true,
         [&] {
             hooks.on_operation = [&](FileOperation operation, const std::string& path) {
                 if (operation != FileOperation::kOpenFolder || !SamePath(path, local))
                     return false;
                 hooks.on_operation = nullptr; // once
                 std::error_code error;
                 std::filesystem::rename(Fs(local), Fs(scratch / "local.aside"), error);
                 std::filesystem::create_directory(Fs(local), error);
                 return false;
             };
             return true;
         }},
        {"more deletions than the limit",
         remote,
         local,
         Refusal::kTooManyDeletions,
         local,
         {},
         false,
         [&] {
             max_delete = 0;
             return true;
         }},
        {"a file system without a trash",
         remote,
         local,
         Refusal::kNoTrash,
         platform::CanonicalPath(local),
         {kAnyReason},
         true,
         [&] {
             deletion = {DeletionMode::kTrash, {}};
             hooks.on_operation = [](FileOperation operation, const std::string&) {
                 return operation == FileOperation::kFindTrash;
             };
             return true;
         }},
        {"a backup folder inside the remote folder",
         remote,
         local,
         Refusal::kBackupUnusable,
         remote + sep + "bk",
         {kAnyReason},
         true,
         [&] {
             deletion = {DeletionMode::kBackup, remote + sep + "bk"};
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.arrange()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": not possible here\n";
            continue;
        }
        const Snapshot scratch_before = TakeSnapshot(scratch.path());
        Start(c.remote, c.local);
        const Ending ending = WaitForEnd();
        const RefusalParts& parts = result.refusal;
        const std::string text = RefusalText(parts); // the window's words for it
        std::error_code error;
        if (testing_support::Exists(scratch / "local.aside")) {
            // The folder put in the local folder's place got nothing either.
            EXPECT_TRUE(testing_support::Names(local).empty());
            std::filesystem::remove_all(Fs(local), error);
            std::filesystem::rename(Fs(scratch / "local.aside"), Fs(local), error);
        }
        EXPECT_EQ(TakeSnapshot(scratch.path()), scratch_before) << "a refused run changed something";
        EXPECT_EQ(result.began, !c.start_check) << text;
        EXPECT_EQ(Status(), c.start_check ? "" : text) << "a run refused before it began shows nothing";
        EXPECT_EQ(ending.end, RunEnd::kRefused) << text;
        EXPECT_EQ(parts.kind, c.kind) << text;
        EXPECT_EQ(parts.path, c.path) << text;
        const std::string reason = ReasonText(parts);
        if (c.reasons.empty()) {
            EXPECT_EQ(reason, "") << text;
        } else if (c.reasons[0] == kAnyReason) {
            EXPECT_NE(reason, "") << text;
        } else {
            EXPECT_THAT(c.reasons, testing::Contains(reason)) << text;
        }
        // The window's style: the path after a full-width colon, the reason in full-width brackets,
        // and nothing changed said at the end.
        EXPECT_NE(text.find(T("：") + c.path), std::string::npos) << text;
        if (!reason.empty()) {
            EXPECT_NE(text.find(T("（") + reason + T("）")), std::string::npos) << text;
        }
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), T("，未做任何更改!").size())),
                  T("，未做任何更改!"));

        hooks.on_operation = nullptr;
        lock.reset();
        max_delete = -1;
        deletion = {};
    }
    EXPECT_FALSE(testing_support::Exists(scratch / "nowhere")) << "nothing was made through the link";
}

std::string T(const char* utf8) { return utf8; }

// Every refusal's text in the window's words: the path after a full-width colon, the reason in
// full-width brackets (one always shown where a kind carries it), nothing changed said at the end.
TEST(RefusalTexts, SayWhatWasRefusedWhereAndWhy) {
    struct Case {
        RefusalParts parts;
        std::string text;
    } const cases[] = {
        {RefusalOf(Refusal::kRemoteUnreadable, "/x/y", T("没有那个文件或目录")),
         T("远程目录无法访问：/x/y（没有那个文件或目录），未做任何更改!")},
        {RefusalOf(Refusal::kLocalNotFolder, T("/x/a（b）：c")),
         T("本地目录不是文件夹：/x/a（b）：c，未做任何更改!")},
        {RefusalOf(Refusal::kLocalParentMissing, "C:\\x", "gone"),
         T("本地目录的上级目录不存在：C:\\x（gone），未做任何更改!")},
        {RefusalOf(Refusal::kLocalLinkBroken, "/l", "gone"),
         T("本地目录是无法跟随的链接：/l（gone），未做任何更改!")},
        {RefusalOf(Refusal::kLocalBusy, "/l"), T("本地目录正在被另一个程序同步：/l，未做任何更改!")},
        {RefusalOf(Refusal::kLocalReplaced, "/l"), T("本地目录在检查后被换成了另一个：/l，未做任何更改!")},
        {TooManyDeletions(4, 3, "/l 12"), T("将删除 4 个文件和目录，超过上限 3：/l 12，未做任何更改!")},
        {TooLargeAShare(DeletionPlan{30, 2, 40}, 50, "/l"),
         T("将删除 30 个本地文件（共 40 个），超过 50%：/l，未做任何更改!")},
        {DeletionsDeclined(DeletionPlan{30, 2, 40}, "/l"),
         T("同步已取消，将删除 30 个本地文件（共 40 个）：/l，未做任何更改!")},
        {RefusalOf(Refusal::kNoTrash, "/l", T("denied (really) （twice）")),
         T("本地目录所在的磁盘没有回收站：/l（denied (really) （twice）），未做任何更改!")},
        {RefusalOf(Refusal::kBackupUnusable, "/b", "empty"), T("备份目录不可用：/b（empty），未做任何更改!")},
        {RefusalOf(Refusal::kEmptyRemote), T("远程目录不能为空！")},
        {RefusalOf(Refusal::kEmptyLocal), T("本地目录不能为空！")},
        {RefusalOf(Refusal::kOverlap), T("远程目录和本地目录不能相同或互相包含！")},
        {RefusalParts{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusalText(c.parts), c.text);
    // A refusal that carries a reason shows one even when none was known.
    const std::string unknown = RefusalText(RefusalOf(Refusal::kRemoteUnreadable, "/x"));
    EXPECT_EQ(unknown.find(T("/x（")), unknown.find(T("：")) + T("：").size()) << unknown;
    EXPECT_EQ(unknown.find(T("（）")), std::string::npos) << unknown;
}

} // namespace
} // namespace brenvale::engine_test
