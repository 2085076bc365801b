// A folder held open for changes: names used exactly as given, links deleted as links and never
// entered, every change landing in the folder held even after its path names another place, and
// copies that replace an entry whole or leave it as it was, with the source's time; and every read
// of an entry giving its time with its size.
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"

#include "tests/platform/system_errors.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;
using testing_support::Exists;
using testing_support::Fs;
using testing_support::MakeDirectories;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using testing_support::CopyInto;
using testing_support::Hold;

std::vector<std::string> Listed(const platform::HeldFolder& folder) {
    std::vector<platform::FoundEntry> entries;
    EXPECT_TRUE(folder.List(entries)) << platform::LastErrorText();
    std::vector<std::string> names;
    for (const platform::FoundEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// A link to a folder, where the system lets this process make one; false when it cannot (Wine
// makes none, and Windows wants a privilege or developer mode).
bool MakeFolderLink(const std::string& target, const std::string& link) {
    std::error_code error;
    std::filesystem::create_directory_symlink(Fs(target), Fs(link), error);
    platform::FoundEntry entry;
    return !error && platform::LookUpEntry(link, entry) && entry.kind == platform::EntryKind::kLink;
}

constexpr const char* kNoLinks =
    "this system made no link to a folder for the test (Wine makes none; Windows "
    "wants the right to make links)";

TEST(HeldFolder, UsesNamesExactlyAsGiven) {
    // Names the Win32 path functions would trim or take for devices.
    const std::vector<std::string> files = {"a", "a.", "b ", "CON", "aux.c", "名字 .."};
    // The source holds the four bytes "data", so every lookup below expects size 4 and every read
    // of a copy expects that text.
    ScratchDir remote, local;
    WriteFile(remote / "source", "data");
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    // Each name is copied in through its own temporary name, the name plus ".partial", with no
    // progress or cancel callback.
    for (const std::string& name : files)
        ASSERT_TRUE(CopyInto(*folder, remote / "source", name, name + ".partial", nullptr, nullptr))
            << name << ": " << platform::LastErrorText();
    // "dir." keeps its trailing dot, so the child opened next must be that very folder for "NUL"
    // to land inside it rather than beside it.
    ASSERT_TRUE(folder->CreateFolder("dir.")) << platform::LastErrorText();
    platform::ReadStatus status;
    auto child = folder->OpenChild("dir.", status);
    ASSERT_TRUE(child) << platform::LastErrorText();
    ASSERT_TRUE(CopyInto(*child, remote / "source", "NUL", "NUL.partial", nullptr, nullptr));

    std::vector<std::string> expected = files;
    expected.push_back("dir.");
    EXPECT_THAT(Listed(*folder), UnorderedElementsAreArray(expected));
    // The system's own listing must match the held folder's listing, so no name was trimmed or
    // turned into a device on the way to the disk.
    EXPECT_THAT(Names(local.path()), UnorderedElementsAreArray(expected)) << "as the system lists them";
    EXPECT_THAT(Listed(*child), ElementsAre("NUL"));
    for (const std::string& name : files) {
        platform::FoundEntry entry;
        ASSERT_TRUE(folder->LookUp(name, entry)) << name;
        EXPECT_EQ(entry.name, name);
        EXPECT_EQ(entry.size, 4) << name;
        EXPECT_EQ(entry.kind, platform::EntryKind::kFile) << name;
        EXPECT_EQ(ReadFile(local / name), "data") << name;
    }

    for (const std::string& name : files)
        EXPECT_TRUE(folder->DeleteEntry(name)) << name << ": " << platform::LastErrorText();
    // The removal is refused while "NUL" is still inside the folder.
    EXPECT_FALSE(folder->RemoveFolder("dir.")) << "not empty";
    EXPECT_TRUE(child->DeleteEntry("NUL")) << platform::LastErrorText();
    child.reset(); // where deletion waits for the last handle (no POSIX semantics), this is it
    EXPECT_TRUE(folder->RemoveFolder("dir.")) << platform::LastErrorText();
    EXPECT_THAT(Listed(*folder), IsEmpty());
}

// Each case makes one change that must be refused, and the check afterwards proves the named entry
// survived the attempt.
TEST(HeldFolder, DeletesNothingThatIsNotItsToDelete) {
    struct Case {
        const char* what;
        bool (*change)(const platform::HeldFolder&);
        const char* stays; // the entry that must still be there
    } const cases[] = {
        {"deleting a folder as a file", [](const platform::HeldFolder& f) { return f.DeleteEntry("full"); },
         "full"},
        {"removing a folder that is not empty",
         [](const platform::HeldFolder& f) { return f.RemoveFolder("full"); }, "full/inside"},
        {"removing a file as a folder", [](const platform::HeldFolder& f) { return f.RemoveFolder("file"); },
         "file"},
        {"a name that reaches into a subfolder",
         [](const platform::HeldFolder& f) {
             // A name joined with the platform separator must be refused as a single name; it must
             // not be resolved into the subfolder's entry.
             return f.DeleteEntry("full" + std::string(1, platform::kSeparator) + "inside");
         },
         "full/inside"},
        {"a name that reaches out of the folder",
         [](const platform::HeldFolder& f) { return f.RemoveFolder(".."); }, "file"},
    };
    // Each case gets fresh scratch folders and a fresh hold, so a change one case wrongly made
    // cannot hide or fake the result of the next.
    for (const Case& c : cases) {
        ScratchDir local;
        MakeDirectories(local / "full");
        WriteFile(local / "full/inside", "kept");
        WriteFile(local / "file", "kept");
        const auto folder = Hold(local.path());
        ASSERT_TRUE(folder);
        EXPECT_FALSE(c.change(*folder)) << c.what;
        EXPECT_TRUE(Exists(local / c.stays)) << c.what;
    }
}

TEST(HeldFolder, DeletesALinkAsALinkAndNeverEntersIt) {
    const struct Case {
        const char* what;
        bool (*remove)(const platform::HeldFolder&);
    } cases[] = {
        {"deleted as an entry", [](const platform::HeldFolder& f) { return f.DeleteEntry("link"); }},
        {"removed as a folder", [](const platform::HeldFolder& f) { return f.RemoveFolder("link"); }},
    };
    platform::ReadStatus missing;
    // The path is a scratch directory's path with a suffix, which nothing created, so Open must
    // return null and report it missing rather than failed.
    EXPECT_EQ(platform::HeldFolder::Open(ScratchDir().path() + "-missing", false, missing), nullptr);
    EXPECT_EQ(missing, platform::ReadStatus::kMissing);
    for (const Case& c : cases) {
        ScratchDir outside, local;
        WriteFile(outside / "keep", "outside");
        // Each case makes its own link, and the whole test is skipped where the system makes none.
        if (!MakeFolderLink(outside.path(), local / "link"))
            GTEST_SKIP() << kNoLinks;
        const auto folder = Hold(local.path());
        ASSERT_TRUE(folder);
        platform::ReadStatus status;
        // A link is never entered: opening it as a child fails with kFailed, not kMissing, because
        // the entry is there.
        EXPECT_EQ(folder->OpenChild("link", status), nullptr) << c.what;
        EXPECT_EQ(status, platform::ReadStatus::kFailed) << c.what;
        platform::FoundEntry entry;
        ASSERT_TRUE(folder->LookUp("link", entry)) << c.what;
        EXPECT_EQ(entry.kind, platform::EntryKind::kLink) << c.what;

        // Both ways of removing succeed on the link itself, leaving the held folder empty while
        // the folder it pointed to keeps its file.
        EXPECT_TRUE(c.remove(*folder)) << c.what << ": " << platform::LastErrorText();
        EXPECT_THAT(Listed(*folder), IsEmpty()) << c.what;
        EXPECT_THAT(Names(outside.path()), ElementsAre("keep")) << c.what;
        EXPECT_EQ(ReadFile(outside / "keep"), "outside") << c.what;
    }
}

TEST(HeldFolder, KeepsActingOnTheFolderHeldAfterItsPathNamesAnotherPlace) {
    ScratchDir remote, base;
    WriteFile(remote / "source", "remote data");
    MakeDirectories(base / "local");
    MakeDirectories(base / "decoy");
    WriteFile(base / "decoy/own", "decoy");
    const auto folder = Hold(base / "local");
    ASSERT_TRUE(folder);
    platform::EntryIdentity held;
    // The held folder's identity is taken before anything moves, to compare with the moved folder
    // later.
    ASSERT_EQ(folder->Identity(held), platform::ReadStatus::kRead);

    // The folder moves away, and its old path leads to another folder: through a link where the
    // system makes one, else as that folder itself.
    std::filesystem::rename(Fs(base / "local"), Fs(base / "moved"));
    // If a link was made, base/decoy still exists and base/local points to it; otherwise the decoy
    // folder itself was renamed to base/local.
    if (!MakeFolderLink(base / "decoy", base / "local"))
        std::filesystem::rename(Fs(base / "decoy"), Fs(base / "local"));
    // The decoy is therefore whichever of the two paths exists; in the rename case base/decoy is
    // gone, so the decoy is base/local.
    const std::string decoy = Exists(base / "decoy") ? base / "decoy" : base / "local";

    // The new folder must appear in base/moved and not at the old path, which now leads to the
    // decoy.
    EXPECT_TRUE(folder->CreateFolder("made")) << platform::LastErrorText();
    platform::ReadStatus status;
    const auto made = folder->OpenChild("made", status);
    ASSERT_TRUE(made) << platform::LastErrorText();
    EXPECT_THAT(Listed(*folder), ElementsAre("made"));
    EXPECT_THAT(Names(base / "moved"), ElementsAre("made"));
    EXPECT_THAT(Names(decoy), ElementsAre("own"));

    platform::EntryIdentity moved, still;
    ASSERT_EQ(platform::ReadIdentity(base / "moved", moved), platform::ReadStatus::kRead);
    ASSERT_EQ(folder->Identity(still), platform::ReadStatus::kRead);
    // The identity read after the move equals the one read before it and the one read through
    // base/moved, so the handle followed the folder.
    EXPECT_TRUE(still.SameEntry(held));
    EXPECT_TRUE(still.SameEntry(moved));
    platform::FolderLock::Result result;
    // The lock is taken through the held folder; the other thread then asks for it by the folder's
    // new path.
    const auto lock = platform::FolderLock::Take(*folder, result);
    EXPECT_EQ(result, platform::FolderLock::Result::kTaken);
    // From another thread: a Windows mutex lets its owner take it again.
    std::thread([&] {
        platform::FolderLock::Result second;
        // Another thread is used because a Windows mutex lets its owner take it again. Take by
        // path must return null with kHeld, because the lock belongs to the folder whatever path
        // reaches it.
        EXPECT_EQ(platform::FolderLock::Take(base / "moved", second), nullptr);
        EXPECT_EQ(second, platform::FolderLock::Result::kHeld)
            << "the lock is the folder's, whatever its path";
    }).join();

    if (std::getenv("WINEPREFIX") != nullptr)
        GTEST_SKIP() << "Wine renames relative to a folder handle by the folder's old path, so a copy "
                        "cannot take its name there (it fails)";
    // The copies land in the folder held and in its child, checked through base/moved, while the
    // decoy keeps only "own" with its text.
    EXPECT_TRUE(CopyInto(*folder, remote / "source", "copied", "copied.partial", nullptr, nullptr))
        << platform::LastErrorText();
    EXPECT_TRUE(CopyInto(*made, remote / "source", "inner", "inner.partial", nullptr, nullptr))
        << platform::LastErrorText();
    EXPECT_THAT(Listed(*folder), UnorderedElementsAreArray({"made", "copied"}));
    EXPECT_THAT(Names(base / "moved"), UnorderedElementsAreArray({"made", "copied"}));
    EXPECT_EQ(ReadFile(base / "moved/made/inner"), "remote data");
    EXPECT_THAT(Names(decoy), ElementsAre("own"));
    EXPECT_EQ(ReadFile(decoy + platform::kSeparator + "own"), "decoy");
}

// Refuses a copy's last step, putting it into place.
bool RefuseReplace(platform::FileOperation operation, const std::string&, void*) {
    // Returns true only for kReplace, so the data is written to the temporary and only putting it
    // into place is refused; that case expects kAccessDenied.
    return operation == platform::FileOperation::kReplace;
}

// Holds what the progress callback saw during one copy: every transferred count in order, the last
// total, and which call should cancel.
struct Calls {
    std::vector<std::int64_t> transferred;
    std::int64_t total = 0;
    std::size_t cancel_at = 0; // the call that cancels; 0: none
};

std::uint32_t Record(std::int64_t total, std::int64_t transferred, void* data) {
    auto* calls = static_cast<Calls*>(data);
    calls->transferred.push_back(transferred);
    calls->total = total;
    // Returns 1, which cancels, on the cancel_at-th call counted from 1. For example, cancel_at 2
    // lets the first call (0 bytes) pass and cancels on the second. cancel_at 0 never matches,
    // because the size is at least 1 after the push.
    return calls->transferred.size() == calls->cancel_at ? 1 : 0;
}

TEST(HeldFolder, CopyReplacesTheEntryWholeOrLeavesItAsItWas) {
    // 3 << 20 is 3,145,728 bytes, enough to be reported over several progress calls.
    const std::string big(3 << 20, 'x'); // several chunks
    const struct Case {
        const char* what;
        std::size_t cancel_at;
        bool refuse_replace;
        bool copied;
        testing_support::SystemError error;
    } cases[] = {
        {"a copy over an older file", 0, false, true, {}},
        {"a copy cancelled before any data", 1, false, false, testing_support::SystemError::kCancelled},
        {"a copy cancelled halfway", 2, false, false, testing_support::SystemError::kCancelled},
        {"a copy not let into place", 0, true, false, testing_support::SystemError::kAccessDenied},
    };
    for (const Case& c : cases) {
        ScratchDir remote, local;
        WriteFile(remote / "source", big);
        WriteFile(local / "copy", "older");
        const auto folder = Hold(local.path());
        ASSERT_TRUE(folder);
        Calls calls;
        calls.cancel_at = c.cancel_at;
        // The hook is set just before the copy and cleared before any assertion, because an ASSERT
        // leaving the loop would otherwise keep refusing replaces in later cases.
        if (c.refuse_replace)
            platform::SetFileOperationHook(RefuseReplace, nullptr);
        const bool copied = CopyInto(*folder, remote / "source", "copy", "copy.partial", Record, &calls);
        // The error text is taken right after the copy, before clearing the hook, so it is the
        // copy's own error.
        const std::string error = platform::LastErrorText();
        platform::SetFileOperationHook(nullptr, nullptr);
        ASSERT_EQ(copied, c.copied) << c.what << ": " << error;
        // Whether the copy succeeded, was cancelled or was refused, "copy.partial" must be gone
        // and "copy" must be the only entry.
        EXPECT_THAT(Names(local.path()), ElementsAre("copy")) << c.what << ": no temporary stays";
        EXPECT_EQ(ReadFile(local / "copy"), c.copied ? big : "older") << c.what;
        ASSERT_FALSE(calls.transferred.empty()) << c.what;
        // Even a copy cancelled on its first call was told once with 0 bytes moved.
        EXPECT_EQ(calls.transferred.front(), 0) << c.what << ": told before any data moves";
        if (c.copied) {
            EXPECT_EQ(calls.transferred.back(), static_cast<std::int64_t>(big.size())) << c.what;
            EXPECT_EQ(calls.total, static_cast<std::int64_t>(big.size())) << c.what;
        } else {
            EXPECT_EQ(error, testing_support::ExpectedErrorText(c.error)) << c.what;
        }
    }
}

// A time in whole seconds, well in the past, and the same in nanoseconds since 1970 as the platform
// layer gives it. Whole seconds: some systems set no finer times through std::filesystem.
struct KnownTime {
    std::filesystem::file_time_type file_time;
    std::int64_t since_1970;
};
KnownTime PastTime() {
    // Now is floored to whole seconds; 400 days (9,600 hours) earlier gives a time that is clearly
    // in the past.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now());
    KnownTime time;
    time.file_time = now - std::chrono::hours(24 * 400);
    // The time is converted to the system clock and counted in nanoseconds, so a whole-second time
    // of T seconds since 1970 becomes T × 1,000,000,000.
    time.since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::file_clock::to_sys(time.file_time).time_since_epoch())
                          .count();
    return time;
}

TEST(EntryTimes, EveryReadThatGivesASizeGivesTheModificationTime) {
    ScratchDir dir;
    WriteFile(dir / "f", "12345");
    const KnownTime time = PastTime();
    // The file gets the known time after it is written, so each way of reading it below must
    // report that time.
    std::filesystem::last_write_time(Fs(dir / "f"), time.file_time);
    // Each way an entry is read, giving what it found of "f" (an incomplete one completed as its
    // readers complete it).
    const struct Way {
        const char* what;
        std::function<bool(platform::FoundEntry&)> read;
    } ways[] = {
        {"LookUpEntry", [&](platform::FoundEntry& entry) { return platform::LookUpEntry(dir / "f", entry); }},
        {"DirectorySearch",
         [&](platform::FoundEntry& entry) {
             platform::DirectorySearch search;
             // The search walks the entries until it finds "f". That entry is left in the
             // out-parameter, and the search fails if "f" is never found.
             for (bool found = search.Start(dir.path(), entry); found; found = search.Next(entry))
                 if (entry.name == "f")
                     return true;
             return false;
         }},
        {"OpenDirectory",
         [&](platform::FoundEntry& entry) {
             platform::ReadStatus status;
             const auto open = platform::OpenDirectory::Open(dir.path(), status);
             std::vector<platform::FoundEntry> entries;
             // The folder holds only "f", so any count other than one entry is a failure.
             if (!open || open->ReadEntries(entries) != platform::ReadStatus::kRead || entries.size() != 1)
                 return false;
             entry = entries[0];
             // An entry that is not complete gets its size and time from ReadDetails, as its
             // readers complete it.
             return entry.complete || open->ReadDetails(entry) == platform::ReadStatus::kRead;
         }},
        {"HeldFolder::List",
         [&](platform::FoundEntry& entry) {
             const auto folder = Hold(dir.path());
             std::vector<platform::FoundEntry> entries;
             if (!folder || !folder->List(entries) || entries.size() != 1)
                 return false;
             entry = entries[0];
             // A negative size means List gave no details for the entry, so LookUp fills the entry
             // for "f".
             return entry.size >= 0 || folder->LookUp("f", entry);
         }},
        {"HeldFolder::LookUp",
         [&](platform::FoundEntry& entry) {
             const auto folder = Hold(dir.path());
             return folder && folder->LookUp("f", entry);
         }},
    };
    for (const Way& way : ways) {
        platform::FoundEntry entry;
        ASSERT_TRUE(way.read(entry)) << way.what << ": " << platform::LastErrorText();
        if (entry.size < 0)
            continue; // a search on POSIX gives no sizes, and no times either
        // 5 is the length of "12345".
        EXPECT_EQ(entry.size, 5) << way.what;
        EXPECT_EQ(entry.modified, time.since_1970) << way.what;
    }
}

TEST(HeldFolder, CopyKeepsTheSourceModificationTime) {
    const struct Case {
        const char* what;
        std::string folder; // below the scratch directories, "/"-separated
        std::int64_t size;  // a sized file, sparse where the system makes one; 0: a few bytes
        bool read_only;
    } cases[] = {
        {"a file", "", 0, false},
        {"a sparse file", "", std::int64_t{64} << 20, false},
        {"a read-only file", "", 0, true},
        // Beyond the 260 characters of a Windows path, on both sides.
        {"a file at a long path",
         std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c'), 0, false},
    };
    for (const Case& c : cases) {
        ScratchDir remote, local;
        // Source and target sit at the same relative path under each scratch folder, so a
        // long-path case is long on both sides.
        const std::string source = c.folder.empty() ? remote / "source" : remote / (c.folder + "/source");
        const std::string target = c.folder.empty() ? local.path() : local / c.folder;
        if (!c.folder.empty()) {
            MakeDirectories(remote / c.folder);
            MakeDirectories(target);
        }
        if (c.size > 0)
            testing_support::MakeSizedFile(source, c.size);
        else
            WriteFile(source, "content");
        const KnownTime time = PastTime();
        std::filesystem::last_write_time(Fs(source), time.file_time);
        if (c.read_only)
            std::filesystem::permissions(Fs(source), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        const auto folder = Hold(target);
        ASSERT_TRUE(folder) << c.what;
        ASSERT_TRUE(CopyInto(*folder, source, "copy", "copy.partial", nullptr, nullptr))
            << c.what << ": " << platform::LastErrorText();
        platform::FoundEntry entry;
        ASSERT_TRUE(folder->LookUp("copy", entry)) << c.what;
        // The copy's time is checked twice: as nanoseconds through the platform layer, and through
        // std::filesystem at the path ChildPath gives.
        EXPECT_EQ(entry.modified, time.since_1970) << c.what;
        EXPECT_EQ(std::filesystem::last_write_time(Fs(folder->ChildPath("copy"))), time.file_time) << c.what;
    }
}

} // namespace
