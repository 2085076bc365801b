// The system's reason for a failure: every change to the local tree, the listing and the lookup
// leave the error of the call that failed as the last error, whatever they clean up afterwards, and
// LastErrorText gives the system's own text for it. An operation the test seam refuses reads as
// "permission denied".
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/test_seams.h"

#include "tests/platform/system_errors.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Exists;
using testing_support::ExpectedErrorText;
using testing_support::MakeDirectories;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::SystemError;
using testing_support::WriteFile;

// Refuses one kind of operation, on every path.
struct Refusal {
    // The single kind of operation that the hook refuses; the path is not consulted.
    platform::FileOperation operation;
};

// Hook callback: context points at a Refusal, and the result is true exactly when the operation
// matches that Refusal's operation, whatever the path, so only that one kind of call is refused.
bool RefuseOne(platform::FileOperation operation, const std::string&, void* context) {
    return operation == static_cast<Refusal*>(context)->operation;
}

// Installs RefuseOne for its lifetime with a pointer to its own refusal_, and the destructor
// clears the hook before refusal_ goes away, so the seam never reads a dead Refusal.
class ScopedRefusal {
  public:
    explicit ScopedRefusal(platform::FileOperation operation) : refusal_{operation} {
        platform::SetFileOperationHook(RefuseOne, &refusal_);
    }
    ~ScopedRefusal() { platform::SetFileOperationHook(nullptr, nullptr); }

  private:
    Refusal refusal_;
};

// Progress routine that returns 1 on its first call; the "a copy its routine cancels" case expects
// this to end the copy as cancelled.
std::uint32_t CancelAtOnce(std::int64_t, std::int64_t, void*) { return 1; }

// Holds the scratch folder, then copies dir/source to "copy" by way of "copy.partial". If the
// folder cannot be held, the false result is also flagged as a test failure, so it is not mistaken
// for the copy failing as expected.
bool CopyInto(const ScratchDir& dir, const std::string& source,
              platform::CopyProgressRoutine routine = nullptr,
              std::optional<platform::EntryKind> kind = std::nullopt) {
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> folder = platform::HeldFolder::Open(dir.path(), true, status);
    if (!folder) {
        ADD_FAILURE() << "the scratch folder cannot be held";
        return false;
    }
    // kind stays empty unless a case says what a listing saw; the second missing-source case
    // passes kFile so the copy starts from that assumption.
    return testing_support::CopyInto(*folder, dir / source, "copy", "copy.partial", routine, nullptr, kind);
}

// One row: a label for messages, the error the failed call must leave, and the call itself.
struct Case {
    const char* what;
    SystemError expected;
    // Returning false here means the operation unexpectedly succeeded, and the loop then stops the
    // test.
    std::function<bool(const ScratchDir&)> fails; // true when the operation returned false
};

TEST(LastErrorText, NamesTheErrorOfEachFailedOperation) {
    platform::FoundEntry entry;
    // The listing and lookup cases write into this one entry by reference; its contents are never
    // checked.
    const Case cases[] = {
        {"a folder under a missing parent", SystemError::kNoSuchFolder,
         [](const ScratchDir& dir) { return !platform::CreateOneDirectory(dir / "missing/new"); }},
        {"a folder that exists", SystemError::kExists,
         [](const ScratchDir& dir) { return !platform::CreateOneDirectory(dir / "full"); }},
        {"a folder refused by the seam", SystemError::kAccessDenied,
         [](const ScratchDir& dir) {
             // The refusal is scoped inside the lambda, so the hook is gone again before
             // LastErrorText is read in the loop.
             const ScopedRefusal refusal(platform::FileOperation::kCreateDirectory);
             return !platform::CreateOneDirectory(dir / "new");
         }},
        {"deleting a missing file", SystemError::kNoSuchFile,
         [](const ScratchDir& dir) { return !platform::DeleteOneFile(dir / "missing"); }},
        {"deleting a file refused by the seam", SystemError::kAccessDenied,
         [](const ScratchDir& dir) {
             const ScopedRefusal refusal(platform::FileOperation::kDeleteFile);
             return !platform::DeleteOneFile(dir / "source");
         }},
        {"removing a folder that is not empty", SystemError::kNotEmpty,
         [](const ScratchDir& dir) { return !platform::RemoveEmptyDirectory(dir / "full"); }},
        {"removing a folder refused by the seam", SystemError::kAccessDenied,
         [](const ScratchDir& dir) {
             const ScopedRefusal refusal(platform::FileOperation::kRemoveDirectory);
             return !platform::RemoveEmptyDirectory(dir / "empty");
         }},
        {"copying a missing source", SystemError::kNoSuchFile,
         [](const ScratchDir& dir) { return !CopyInto(dir, "missing"); }},
        {"copying a missing source a listing saw as a file", SystemError::kNoSuchFile,
         [](const ScratchDir& dir) {
             // The source is still missing; only the caller's claim about its kind differs from
             // the previous case.
             return !CopyInto(dir, "missing", nullptr, platform::EntryKind::kFile);
         }},
        {"a copy refused by the seam", SystemError::kAccessDenied,
         [](const ScratchDir& dir) {
             const ScopedRefusal refusal(platform::FileOperation::kCopy);
             return !CopyInto(dir, "source");
         }},
        {"a finished copy the seam does not let into place", SystemError::kAccessDenied,
         [](const ScratchDir& dir) {
             // kReplace lets the copy itself run and refuses only the final move from
             // "copy.partial" to "copy".
             const ScopedRefusal refusal(platform::FileOperation::kReplace);
             return !CopyInto(dir, "source");
         }},
        {"a copy its routine cancels", SystemError::kCancelled,
         [](const ScratchDir& dir) { return !CopyInto(dir, "source", CancelAtOnce); }},
        {"listing a missing folder", SystemError::kNoSuchFolder,
         [&entry](const ScratchDir& dir) {
             // A fresh search per case; Start must fail on the missing folder rather than return
             // an empty listing.
             platform::DirectorySearch search;
             return !search.Start(dir / "missing", entry);
         }},
        {"a listing refused by the seam", SystemError::kAccessDenied,
         [&entry](const ScratchDir& dir) {
             const ScopedRefusal refusal(platform::FileOperation::kListDirectory);
             platform::DirectorySearch search;
             return !search.Start(dir.path(), entry);
         }},
        {"looking up a missing entry", SystemError::kNoSuchFile,
         [&entry](const ScratchDir& dir) { return !platform::LookUpEntry(dir / "missing", entry); }},
    };
    // Each case gets its own scratch tree: "source" holds data, "full" holds one file so it cannot
    // be removed, and "empty" can be.
    for (const Case& c : cases) {
        ScratchDir dir;
        WriteFile(dir / "source", "data");
        MakeDirectories(dir / "full");
        WriteFile(dir / "full/inside", "");
        MakeDirectories(dir / "empty");
        // Some other error beforehand, so that an operation that leaves the error alone fails here.
        testing_support::SetSystemError(c.expected == SystemError::kExists ? SystemError::kNotEmpty
                                                                           : SystemError::kExists);
        // ASSERT ends the whole test at the first case that does not fail, since the error checks
        // below would be meaningless.
        ASSERT_TRUE(c.fails(dir)) << c.what << ": did not fail";
        // The numeric code is only used in the failure message, to show what the system reported.
        const long code = testing_support::LastErrorCode();
        const std::string text = platform::LastErrorText();
        EXPECT_FALSE(text.empty()) << c.what;
        EXPECT_EQ(text, ExpectedErrorText(c.expected)) << c.what << " (error " << code << ")";
        // A failed copy leaves nothing behind, whatever it cleaned up.
        EXPECT_FALSE(Exists(dir / "copy.partial")) << c.what;
        // Neither the temporary name nor the final name may exist after any case, including the
        // cases that never copy.
        EXPECT_FALSE(Exists(dir / "copy")) << c.what;
    }
}

// A link copy cancelled before its link exists: cleaning up the temporary name fails too ("no such
// file"), and must not take the cancel's place. Links are copied as links on POSIX systems.
TEST(LastErrorText, KeepsTheFailureThroughTheCleanUpOfALinkCopy) {
    // A '/' separator is taken to mean a POSIX system.
    if (platform::kSeparator != '/')
        GTEST_SKIP() << "a link copy needs the right to make links on Windows";
    ScratchDir dir;
    WriteFile(dir / "target", "data");
    // The link is relative and names "target", so it resolves within the scratch folder.
    std::filesystem::create_symlink("target", testing_support::Fs(dir / "link"));
    // Cleared first, so any error seen afterwards can only come from the copy or its clean-up.
    testing_support::ClearSystemError();
    ASSERT_FALSE(CopyInto(dir, "link", CancelAtOnce));
    const std::string text = platform::LastErrorText(); // before anything else can set the error
    EXPECT_EQ(text, ExpectedErrorText(SystemError::kCancelled));
    EXPECT_FALSE(Exists(dir / "copy.partial"));
}

TEST(LastErrorText, IsEmptyWithoutAnErrorAndLeavesTheErrorAsItWas) {
    // With no error set, the text is empty and reading it leaves the code at 0.
    testing_support::ClearSystemError();
    EXPECT_EQ(platform::LastErrorText(), "");
    EXPECT_EQ(testing_support::LastErrorCode(), 0);

    const SystemError errors[] = {SystemError::kNoSuchFile, SystemError::kAccessDenied,
                                  SystemError::kNotEmpty};
    std::string previous;
    // For each error, the code and the text are read twice, to show that reading the text does not
    // change either one.
    for (const SystemError error : errors) {
        testing_support::SetSystemError(error);
        const long code = testing_support::LastErrorCode();
        const std::string text = platform::LastErrorText();
        EXPECT_EQ(testing_support::LastErrorCode(), code);
        EXPECT_EQ(platform::LastErrorText(), text);
        EXPECT_EQ(text, ExpectedErrorText(error));
        // The text must be a single line, with no carriage return or newline anywhere in it.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        // previous starts empty, so the first round also checks that the text is not empty, and
        // each later one that it differs from the error before it.
        EXPECT_NE(text, previous);
        previous = text;
    }
}

} // namespace
