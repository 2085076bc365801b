// brenvale-sync's change lines, summary and sizes: the escaping that keeps a line one line and
// readable back, each tag, and the summary's counts in both languages.
#include "app/console/sync_texts.h"
#include "app/report/refusal_texts.h"
#include "app/report/sync_report.h"
#include "app/window/sync_job.h"
#include "sync/refusals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brenvale {
namespace {

TEST(EscapedText, KeepsValidTextAndWritesEveryOtherByteAsHex) {
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"资料/报告 😀.doc", "资料/报告 😀.doc"},
        {"tab\there", "tab\\x09here"},
        {"new\nline", "new\\x0Aline"},
        {"back\\slash", "back\\x5Cslash"},
        {"del\x7F", "del\\x7F"},
        {"latin1 caf\xE9", "latin1 caf\\xE9"},                   // a lone lead byte
        {"cut \xE4\xBD", "cut \\xE4\\xBD"},                      // a sequence cut short
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},            // "/" spelt long
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"}, // U+D800
        {"c1 \xC2\x85", "c1 \\xC2\\x85"},                        // U+0085, a control character
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedText(c.text), c.escaped) << c.escaped;
}

TEST(ChangeLine, TagSpacePathAndForAFailureTabAndReason) {
    const struct {
        Change change;
        std::string line;
    } cases[] = {
        {{ChangeKind::kDeletedFile, "a/b.txt", 0, ""}, "deleted a/b.txt"},
        {{ChangeKind::kRemovedFolder, "a/old", 0, ""}, "removed a/old/"},
        {{ChangeKind::kCreatedFolder, ".", 0, ""}, "created ./"},
        {{ChangeKind::kCopiedNew, "new file", 12, ""}, "copied new file"},
        {{ChangeKind::kCopiedReplacing, "x", 3, ""}, "replaced x"},
        {{ChangeKind::kFailed, "odd\tname", 0, "Permission denied"},
         "failed odd\\x09name\tPermission denied"},
        {{ChangeKind::kSkippedLink, "link", 0, ""}, "skipped link"},
        {{ChangeKind::kRemoteUnreadable, "locked/", 0, "Permission denied"},
         "failed locked/\tPermission denied"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeLine(c.change, false), c.line);
    EXPECT_EQ(ChangeLine({ChangeKind::kRemoteUnreadable, "r", 0, ""}, false),
              "failed r\tthe remote entry could not be read");
    EXPECT_EQ(ChangeLine({ChangeKind::kRemoteUnreadable, "r", 0, ""}, true), "failed r\t远程项目无法读取");
    // A name collision carries the name it collides with, worded in Chinese in either language.
    const Change collision{ChangeKind::kFailed, "d/A.txt", 0, "a.txt", ProgramReason::kNameCollision};
    for (const bool chinese : {false, true})
        EXPECT_EQ(ChangeLine(collision, chinese), "failed d/A.txt\t与 a.txt 同名：本地文件系统不区分大小写");
}

TEST(SyncReport, KeepsALinePerChangeTakenOnce) {
    SyncReport report(true, nullptr, false);
    const Change changes[] = {
        {ChangeKind::kDeletedFile, "a", 0, ""},
        {ChangeKind::kCopiedNew, "e/f", 100, ""},
        {ChangeKind::kFailed, "h", 0, "no"},
    };
    for (const Change& change : changes)
        report.OnChange(change);
    EXPECT_THAT(report.TakeLines(), testing::ElementsAre("deleted a", "copied e/f", "failed h\tno"));
    EXPECT_TRUE(report.TakeLines().empty()) << "each line is taken once";
}

TEST(SummaryLines, SayWhatTheRunChangedInBothLanguages) {
    ChangeTotals totals;
    totals.files_deleted = 2;
    totals.folders_removed = 1;
    totals.folders_created = 1;
    totals.files_copied = 2;
    totals.bytes_copied = 2148;
    totals.failed = 2;
    totals.skipped = 1;
    totals.excluded = 4;
    EXPECT_THAT(SummaryLines(totals, DeletionMode::kPermanent, "", 2.0, false, false),
                testing::ElementsAre("Files copied:   2 (2.1 KiB)", "Files deleted:  2",
                                     "Folders:        1 created, 1 removed", "Failed:         2",
                                     "Skipped:        1", "Excluded:       4",
                                     "Time:           2.00 s, 1.0 KiB/s"));
    EXPECT_THAT(SummaryLines(totals, DeletionMode::kPermanent, "", 2.0, true, true),
                testing::ElementsAre(testing::HasSubstr("预演"), "复制文件: 2 个, 2.1 KiB", "删除文件: 2 个",
                                     "目录: 新建 1 个, 删除 1 个", "失败: 2 个", "跳过: 1 个", "排除: 4 个",
                                     "用时: 2.00 秒, 1.0 KiB/s"));
    EXPECT_THAT(SummaryLines(totals, DeletionMode::kTrash, "", 2.0, false, false),
                testing::Contains("Files trashed:  2"));
    // The run's own backup folder, right below the count of what went there.
    const std::string run_folder = "/backup/2026-12-14 093000";
    EXPECT_THAT(SummaryLines(totals, DeletionMode::kBackup, run_folder, 2.0, false, false),
                testing::IsSupersetOf(
                    std::vector<std::string>{"Files backed up: 2", "Backed up in:   " + run_folder}));
    EXPECT_THAT(
        SummaryLines(totals, DeletionMode::kBackup, run_folder, 2.0, false, true),
        testing::IsSupersetOf(std::vector<std::string>{"移入备份目录: 2 个", "本次备份: " + run_folder}));
}

// brenvale-sync's refusals in both languages: English words with the path and the reason, the job's
// own text in Chinese; the path escaped as a change line's is.
TEST(RefusalReasonText, NamesThePathAndTheReasonInBothLanguages) {
    struct Case {
        RefusalParts refusal;
        std::string english;
    } const cases[] = {
        {RefusalOf(Refusal::kRemoteUnreadable, "/x/y", "No such file or directory"),
         "the remote folder cannot be read: /x/y (No such file or directory); nothing was changed"},
        {RefusalOf(Refusal::kLocalNotFolder, "/l/f"),
         "the local path is not a folder: /l/f; nothing was changed"},
        {RefusalOf(Refusal::kLocalParentMissing, "/l", "gone"),
         "the folder above the local folder does not exist: /l (gone); nothing was changed"},
        {RefusalOf(Refusal::kLocalLinkBroken, "/l/link", "gone"),
         "the local path is a link that cannot be followed: /l/link (gone); nothing was changed"},
        {RefusalOf(Refusal::kLocalBusy, "/l"),
         "the local folder is being synced by another program: /l; nothing was changed"},
        {RefusalOf(Refusal::kLocalReplaced, "/l"),
         "the local folder was replaced by another after it was checked: /l; nothing was changed"},
        {TooManyDeletions(7, 6, "/l"),
         "the run would delete 7 files and folders, more than --max-delete 6: /l; nothing was changed"},
        {TooLargeAShare(DeletionPlan{30, 2, 40}, 50, "/l"),
         "the run would delete 30 of the 40 local files, more than --max-delete-percent 50 %: /l; nothing "
         "was changed"},
        {DeletionsDeclined(DeletionPlan{30, 2, 40}, "/l"),
         "the user chose not to delete 30 of the 40 local files: /l; nothing was changed"},
        {RefusalOf(Refusal::kNoTrash, "/l", "none here"),
         "the local folder's file system has no trash: /l (none here); nothing was changed"},
        {RefusalOf(Refusal::kBackupUnusable, "/b", "elsewhere"),
         "the backup folder cannot be used: /b (elsewhere); nothing was changed"},
        {RefusalOf(Refusal::kEmptyRemote), "the remote folder is not given"},
        {RefusalOf(Refusal::kOverlap),
         "the remote and local folders are the same, or one is inside the other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefusalReasonText(false, c.refusal), c.english);
        EXPECT_EQ(RefusalReasonText(true, c.refusal), RefusalText(c.refusal)) << "the window's words";
    }
    const RefusalParts busy = RefusalOf(Refusal::kLocalBusy, "C:\\l\\");
    EXPECT_EQ(RefusalReasonText(true, busy), RefusalText(busy));
    const RefusalParts odd = RefusalOf(Refusal::kLocalNotFolder, "/l/new\nline");
    EXPECT_EQ(RefusalReasonText(true, odd),
              RefusalText(RefusalOf(Refusal::kLocalNotFolder, "/l/new\\x0Aline")));
    EXPECT_EQ(RefusalReasonText(false, odd),
              "the local path is not a folder: /l/new\\x0Aline; nothing was changed");
}

TEST(SizeAndTimeTexts, UseBinaryUnitsAndMinutesAndHours) {
    EXPECT_EQ(SizeText(0), "0 B");
    EXPECT_EQ(SizeText(1023), "1023 B");
    EXPECT_EQ(SizeText(1536), "1.5 KiB");
    EXPECT_EQ(SizeText(3.0 * 1024 * 1024 * 1024), "3.0 GiB");
    // The time left, rounded to what a reader needs.
    struct Case {
        double seconds;
        const char* english;
        const char* chinese;
    } const cases[] = {
        {0.2, "about 5 s left", "剩余约 5 秒"},
        {42, "about 45 s left", "剩余约 45 秒"},
        {55, "about 55 s left", "剩余约 55 秒"},
        {59.5, "about 1 min left", "剩余约 1 分钟"},
        {61, "about 1 min left", "剩余约 1 分钟"},
        {3 * 60 + 29, "about 3 min left", "剩余约 3 分钟"},
        {3 * 60 + 31, "about 4 min left", "剩余约 4 分钟"},
        {3723, "about 1 h left", "剩余约 1 小时"},
        {2 * 3600 + 17 * 60, "about 2 h 20 min left", "剩余约 2 小时 20 分钟"},
        {30 * 3600, "about 30 h left", "剩余约 30 小时"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeLeftText(false, c.seconds), c.english) << c.seconds;
        EXPECT_EQ(TimeLeftText(true, c.seconds), c.chinese) << c.seconds;
    }
}

} // namespace
} // namespace brenvale
