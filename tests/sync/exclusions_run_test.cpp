// Whole runs with exclusions: what the patterns and the built-in list name is left alone on both
// sides (not copied, not deleted, not replaced, not entered, not told), a folder the run removes
// keeps the excluded entries in it, the totals count them, and a plan and the deletion limit see
// the same.
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

namespace brenvale::engine_test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

class ExclusionsRunTest : public EngineTest {
  protected:
    void BuildTrees() {
        Build({{"a.txt", "a"},
               {"build/out.o", "remote build"},
               {"sub/Thumbs.db", "t"},
               {"sub/~$report.docx", "owner"},
               {"sub/b.txt", "b"},
               {"cache.tmp", "remote tmp"},
               {"System Volume Information/locked", "s"},
               {"$RECYCLE.BIN/x", "r"}},
              {{"notes.txt", "mine"},
               {".git/config", "c"},
               {"build/out.o", "local build, kept"},
               {"sub/Thumbs.db", "local thumbs"},
               {"sub/~$report.docx", "local owner"},
               {"old/keep.tmp", "kept inside a removed folder"},
               {"old/gone.txt", "g"},
               {"extra.txt", "x"}});
        // The system's folder cannot be read, as on a drive's root.
        hooks.on_operation = [this](platform::FileOperation operation, const std::string& path) {
            return operation == platform::FileOperation::kListDirectory &&
                   path.find("System Volume Information") != std::string::npos && path.rfind(remote, 0) == 0;
        };
        exclusions = {.patterns = {"notes.txt", "*.tmp"}, .lists = {"# mine\r\n/build/\r\n.git/\r\n"}};
    }
};

TEST_F(ExclusionsRunTest, WhatIsExcludedIsLeftAloneOnBothSidesAndCounted) {
    BuildTrees();
    RecordingObserver told;
    changes = &told;
    EXPECT_EQ(Sync(), Clean()) << "the unreadable system folder is excluded, not a failure";
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("notes.txt"), "file:mine");
    EXPECT_EQ(after.at(".git/config"), "file:c");
    EXPECT_EQ(after.at("build/out.o"), "file:local build, kept");
    EXPECT_EQ(after.at("sub/Thumbs.db"), "file:local thumbs");
    EXPECT_EQ(after.at("sub/~$report.docx"), "file:local owner");
    EXPECT_EQ(after.at("old/keep.tmp"), "file:kept inside a removed folder");
    EXPECT_EQ(after.count("old/gone.txt"), 0u) << "the rest of the removed folder goes";
    EXPECT_EQ(after.count("extra.txt"), 0u);
    EXPECT_EQ(after.count("cache.tmp"), 0u) << "an excluded remote file is not copied";
    EXPECT_EQ(after.count("System Volume Information"), 0u);
    EXPECT_EQ(after.at("a.txt"), "file:a");
    EXPECT_EQ(after.at("sub/b.txt"), "file:b");
    for (const std::string& line : told.lines())
        for (const char* excluded :
             {"notes", ".git", "build", "Thumbs", "report", "keep.tmp", "cache", "System"})
            EXPECT_THAT(line, Not(HasSubstr(excluded))) << "an excluded entry was told";
    EXPECT_THAT(told.lines(), Contains("deleted old/gone.txt"));
    EXPECT_THAT(told.lines(), Not(Contains("removed old"))) << "it keeps what is excluded in it";
    // Remote: build, Thumbs.db, ~$report.docx, cache.tmp (the system's folders are the trash
    // rule's); local only: notes.txt, .git.
    EXPECT_EQ(result.totals.excluded, 6);

    EXPECT_EQ(Sync(), Clean()) << "the next run";
    EXPECT_EQ(result.totals.files_copied + result.totals.files_deleted + result.totals.folders_removed, 0);
}

// The list files are the run's to read, on its thread: a file that may be missing and is counts as
// empty, the others join the patterns. One that cannot be read (missing, or over the size limit) or
// holds a line that is no pattern refuses the run before it begins, changing nothing, and says which
// file, which line and why.
TEST_F(ExclusionsRunTest, ListFilesAreReadByTheRunAndAProblemRefusesItUntouched) {
    BuildTrees();
    const Snapshot before = TakeSnapshot(local);
    const std::string list = scratch / "list.txt", bad = scratch / "bad.txt", big = scratch / "big.txt";
    testing_support::WriteFile(list, "# mine\r\n/build/\r\n.git/\r\n");
    testing_support::WriteFile(bad, "ok\r\n\r\n!kept\r\n");
    testing_support::WriteFile(big, std::string(kMostListBytes, '#') + "\n");
    struct Case {
        std::string file;
        Refusal kind;
        std::size_t line;
        std::string line_text;
    } const cases[] = {
        {bad, Refusal::kListLineUnusable, 3, "!kept"},
        {scratch / "no list.txt", Refusal::kListUnreadable, 0, ""},
        {big, Refusal::kListUnreadable, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        exclusions = {.patterns = {"notes.txt"}, .files = {{list}, {c.file}}};
        EXPECT_EQ(Sync(), Refused(c.kind, c.file));
        EXPECT_FALSE(result.began);
        EXPECT_EQ(result.refusal.line, c.line);
        EXPECT_EQ(result.refusal.line_text, c.line_text);
        EXPECT_EQ(result.refusal.reason.empty(), c.kind == Refusal::kListLineUnusable)
            << result.refusal.reason;
        EXPECT_EQ(TakeSnapshot(local), before);
    }

    exclusions = {.patterns = {"notes.txt", "*.tmp"}, .files = {{list}, {scratch / "no list.txt", true}}};
    EXPECT_EQ(Sync(), Clean());
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at(".git/config"), "file:c") << "the list file's pattern";
    EXPECT_EQ(after.at("build/out.o"), "file:local build, kept");
    EXPECT_EQ(after.count("extra.txt"), 0u);
}

TEST_F(ExclusionsRunTest, APlanAndTheDeletionLimitSeeWhatTheRunDoes) {
    BuildTrees();
    RecordingObserver planned;
    changes = &planned;
    dry_run = true;
    EXPECT_EQ(Sync(), Clean());
    const ChangeTotals plan_totals = result.totals;
    // Deleted: old/gone.txt and extra.txt; the excluded ones never count.
    dry_run = false;
    max_delete = 1;
    EXPECT_EQ(Sync(), Refused(Refusal::kTooManyDeletions, local));
    EXPECT_EQ(result.refusal.planned, 2);
    max_delete = 2;
    RecordingObserver done;
    changes = &done;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(planned.lines(), done.lines());
    EXPECT_EQ(plan_totals.excluded, result.totals.excluded);
}

TEST_F(ExclusionsRunTest, WithoutTheBuiltInListTheDesktopsFilesAreSynced) {
    BuildTrees();
    exclusions.built_in = false;
    EXPECT_EQ(Sync(), Clean()) << "the system's folders stay out by the trash rule";
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("sub/Thumbs.db"), "file:t");
    EXPECT_EQ(after.at("sub/~$report.docx"), "file:owner");
    EXPECT_EQ(after.at("notes.txt"), "file:mine") << "the user's patterns still hold";
}

TEST_F(ExclusionsRunTest, LettersCompareAsTheLocalFileSystemComparesNames) {
    Build({{"Build/out.o", "remote"}}, {{"Build/out.o", "local, other size"}});
    exclusions = {.patterns = {"/build/"}, .built_in = false};
    platform::ReadStatus status;
    const auto held = platform::HeldFolder::Open(local, true, status);
    ASSERT_TRUE(held);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local).at("Build/out.o"),
              held->FoldsCase() ? "file:local, other size" : "file:remote");
}

} // namespace
} // namespace brenvale::engine_test
