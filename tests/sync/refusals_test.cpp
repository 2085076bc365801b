// Each way a run is refused, as a table: the refusal names the path it is about and, where there is
// one, the reason (the system's words, or the program's where the system has none), the front ends'
// checks and the run refuse alike, and nothing in the local tree changes.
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

// The reason a case expects: none, one of the system's words, one of the program's reasons, or one
// the case cannot foresee (a trash's).
struct Reason {
    // The refusal's reason must equal one of these texts; when the list is empty and no other
    // field is set, the refusal must carry no reason at all.
    std::vector<std::string> system; // one of these
    // When set, this is checked instead of the system's words, so a case expecting the program's
    // reason leaves the system list empty.
    ProgramReason program = ProgramReason::kNone;
    // When true, only the presence of some reason is checked, since a trash's words cannot be
    // known ahead.
    bool any = false;
};
const Reason kNoReason{};
const Reason kAnyReason{{}, ProgramReason::kNone, true};
// The system list stays empty, so only the program reason is compared.
Reason Program(ProgramReason why) { return {{}, why}; }

// The system's words for a path that is not there: a name or a folder on the way (Windows tells
// them apart).
Reason Missing() {
    // Both texts are accepted because the check uses Contains, letting one case pass whichever
    // error the system reports for a missing name or folder.
    return {{ExpectedErrorText(SystemError::kNoSuchFile), ExpectedErrorText(SystemError::kNoSuchFolder)}};
}

// Returns false where the link cannot be made, and the case that arranged it is then skipped.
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
    std::string path;        // the path the refusal names
    Reason reason;           // why it says it was refused
    // True means the run never began, so only "run ended" is told; false means "calculating" comes
    // first.
    bool start_check = true; // the run's start checks refuse it: the run never begins
    // Runs just before its case starts; returning false skips the case.
    std::function<bool()> arrange = [] { return true; }; // false: not possible here
};

TEST_F(RefusalsTest, EachNamesItsPathAndReasonAndChangesNothing) {
    Build({{"a", "a"}, {"sub/b", "b"}}, {{"extra", "x"}}, {{"a file", "f"}});
    const std::string file = outside + sep + "a file";
    const std::string missing = scratch / "missing";
    // Outlives its arranging lambda so the hold lasts through the run; it is reset after each case
    // so later cases are not refused as busy.
    std::unique_ptr<platform::FolderLock> lock;
    const std::vector<Case> cases = {
        {"a remote that is missing", missing, local, Refusal::kRemoteUnreadable, missing, Missing(), false},
        {"a remote that is a file", file, local, Refusal::kRemoteUnreadable, file,
         Program(ProgramReason::kNotAFolder), false},
        {"a remote that cannot be listed",
         remote,
         local,
         Refusal::kRemoteUnreadable,
         remote,
         {{ExpectedErrorText(SystemError::kAccessDenied)}},
         false,
         [&] {
             // Returning true refuses the listing of the remote folder alone, which is why this
             // case expects the access-denied text.
             hooks.on_operation = [&](FileOperation operation, const std::string& path) {
                 return operation == FileOperation::kListDirectory && SamePath(path, remote);
             };
             return true;
         }},
        {"a local path that is a file", remote, file, Refusal::kLocalNotFolder, file, kNoReason},
        {"a local path that is a link to a file", remote, scratch / "file link", Refusal::kLocalNotFolder,
         scratch / "file link", kNoReason, true,
         [&] { return MakeLink(file, scratch / "file link", false); }},
        {"a local folder whose parent is missing", remote, missing + sep + "new",
         Refusal::kLocalParentMissing, platform::CanonicalPath(missing), Missing()},
        {"a local folder whose parent is a file", remote, file + sep + "new", Refusal::kLocalParentMissing,
         platform::CanonicalPath(file), Program(ProgramReason::kNotAFolder)},
        {"a local path that is a link to nothing", remote, scratch / "dangling", Refusal::kLocalLinkBroken,
         scratch / "dangling", Missing(), true,
         [&] { return MakeLink(scratch / "nowhere", scratch / "dangling", true); }},
        {"a local folder another run holds", remote, local, Refusal::kLocalBusy, local, kNoReason, false,
         [&] {
             platform::FolderLock::Result result;
             // Taken before Start, so the run finds the local folder already held.
             lock = platform::FolderLock::Take(local, result);
             return lock != nullptr;
         }},
        {"a local folder replaced between its check and its hold", remote, local, Refusal::kLocalReplaced,
         local, kNoReason, true,
         [&] {
             // On the run's first opening of the local folder, moves that folder aside and puts an
             // empty one in its place.
             hooks.on_operation = [&](FileOperation operation, const std::string& path) {
                 if (operation != FileOperation::kOpenFolder || !SamePath(path, local))
                     return false;
                 // Cleared inside its own call so only the first open is tampered with.
                 hooks.on_operation = nullptr; // once
                 std::error_code error;
                 std::filesystem::rename(Fs(local), Fs(scratch / "local.aside"), error);
                 std::filesystem::create_directory(Fs(local), error);
                 // The open itself is let through, so the refusal has to come from the run
                 // noticing the folder changed, not from a failed open.
                 return false;
             };
             return true;
         }},
        {"more deletions than the limit", remote, local, Refusal::kTooManyDeletions, local, kNoReason, false,
         [&] {
             // A limit of zero means any planned deletion goes over it.
             max_delete = 0;
             return true;
         }},
        {"a file system without a trash", remote, local, Refusal::kNoTrash, platform::CanonicalPath(local),
         kAnyReason, true,
         [&] {
             // The trash lookup is always refused by the hook, so no trash is found.
             deletion = {DeletionMode::kTrash, {}};
             hooks.on_operation = [](FileOperation operation, const std::string&) {
                 return operation == FileOperation::kFindTrash;
             };
             return true;
         }},
        {"a backup folder inside the remote folder", remote, local, Refusal::kBackupUnusable,
         remote + sep + "bk", Program(ProgramReason::kBackupOverlapsRemote), true,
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
        // Taken before Start and compared after the replaced folder is put back, so only the run's
        // own changes would show.
        const Snapshot scratch_before = TakeSnapshot(scratch.path());
        Start(c.remote, c.local);
        const Ending ending = WaitForEnd();
        const RefusalParts& parts = result.refusal;
        std::error_code error;
        if (testing_support::Exists(scratch / "local.aside")) {
            // The folder put in the local folder's place got nothing either.
            EXPECT_TRUE(testing_support::Names(local).empty());
            std::filesystem::remove_all(Fs(local), error);
            std::filesystem::rename(Fs(scratch / "local.aside"), Fs(local), error);
        }
        EXPECT_EQ(TakeSnapshot(scratch.path()), scratch_before) << "a refused run changed something";
        // began is true only for refusals found once the run started, the reverse of start_check.
        EXPECT_EQ(result.began, !c.start_check) << "refused by its start checks, or once it began";
        EXPECT_EQ(ending.end, RunEnd::kRefused);
        EXPECT_EQ(parts.kind, c.kind);
        EXPECT_EQ(parts.path, c.path);
        // Checked in this order: any reason, then the program's, then none, then one of the
        // system's texts with no program reason.
        if (c.reason.any) {
            EXPECT_TRUE(HasReason(parts)) << testing::PrintToString(parts);
        } else if (c.reason.program != ProgramReason::kNone) {
            EXPECT_EQ(parts.why, c.reason.program);
        } else if (c.reason.system.empty()) {
            EXPECT_FALSE(HasReason(parts)) << testing::PrintToString(parts);
        } else {
            EXPECT_EQ(parts.why, ProgramReason::kNone);
            EXPECT_THAT(c.reason.system, testing::Contains(parts.reason));
        }
        const std::vector<std::string> told = c.start_check
                                                  ? std::vector<std::string>{"run ended"}
                                                  : std::vector<std::string>{"calculating", "run ended"};
        EXPECT_EQ(Events(), told) << "nothing else is told";

        // Every case's shared settings go back to their defaults, so a hook, hold, limit or
        // deletion mode from one case cannot refuse the next.
        hooks.on_operation = nullptr;
        lock.reset();
        max_delete = -1;
        deletion = {};
    }
    // The broken link pointed at this name, so its absence shows the run made nothing through the
    // link.
    EXPECT_FALSE(testing_support::Exists(scratch / "nowhere")) << "nothing was made through the link";
}

} // namespace
} // namespace brenvale::engine_test
