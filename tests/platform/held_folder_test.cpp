// A folder held open for changes: names used exactly as given, links deleted as links and never
// entered, every change landing in the folder held even after its path names another place, and
// copies that replace an entry whole or leave it as it was.
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"

#include "tests/platform/system_errors.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    ScratchDir remote, local;
    WriteFile(remote / "source", "data");
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    for (const std::string& name : files)
        ASSERT_TRUE(folder->CopyInto(remote / "source", name, name + ".partial", nullptr, nullptr))
            << name << ": " << platform::LastErrorText();
    ASSERT_TRUE(folder->CreateFolder("dir.")) << platform::LastErrorText();
    platform::ReadStatus status;
    auto child = folder->OpenChild("dir.", status);
    ASSERT_TRUE(child) << platform::LastErrorText();
    ASSERT_TRUE(child->CopyInto(remote / "source", "NUL", "NUL.partial", nullptr, nullptr));

    std::vector<std::string> expected = files;
    expected.push_back("dir.");
    EXPECT_THAT(Listed(*folder), UnorderedElementsAreArray(expected));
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
    EXPECT_FALSE(folder->RemoveFolder("dir.")) << "not empty";
    EXPECT_TRUE(child->DeleteEntry("NUL")) << platform::LastErrorText();
    child.reset(); // where deletion waits for the last handle (no POSIX semantics), this is it
    EXPECT_TRUE(folder->RemoveFolder("dir.")) << platform::LastErrorText();
    EXPECT_THAT(Listed(*folder), IsEmpty());
}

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
             return f.DeleteEntry("full" + std::string(1, platform::kSeparator) + "inside");
         },
         "full/inside"},
        {"a name that reaches out of the folder",
         [](const platform::HeldFolder& f) { return f.RemoveFolder(".."); }, "file"},
    };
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
    EXPECT_EQ(platform::HeldFolder::Open(ScratchDir().path() + "-missing", false, missing), nullptr);
    EXPECT_EQ(missing, platform::ReadStatus::kMissing);
    for (const Case& c : cases) {
        ScratchDir outside, local;
        WriteFile(outside / "keep", "outside");
        if (!MakeFolderLink(outside.path(), local / "link"))
            GTEST_SKIP() << kNoLinks;
        const auto folder = Hold(local.path());
        ASSERT_TRUE(folder);
        platform::ReadStatus status;
        EXPECT_EQ(folder->OpenChild("link", status), nullptr) << c.what;
        EXPECT_EQ(status, platform::ReadStatus::kFailed) << c.what;
        platform::FoundEntry entry;
        ASSERT_TRUE(folder->LookUp("link", entry)) << c.what;
        EXPECT_EQ(entry.kind, platform::EntryKind::kLink) << c.what;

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
    ASSERT_EQ(folder->Identity(held), platform::ReadStatus::kRead);

    // The folder moves away, and its old path leads to another folder: through a link where the
    // system makes one, else as that folder itself.
    std::filesystem::rename(Fs(base / "local"), Fs(base / "moved"));
    if (!MakeFolderLink(base / "decoy", base / "local"))
        std::filesystem::rename(Fs(base / "decoy"), Fs(base / "local"));
    const std::string decoy = Exists(base / "decoy") ? base / "decoy" : base / "local";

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
    EXPECT_TRUE(still.SameEntry(held));
    EXPECT_TRUE(still.SameEntry(moved));
    platform::FolderLock::Result result;
    const auto lock = platform::FolderLock::Take(*folder, result);
    EXPECT_EQ(result, platform::FolderLock::Result::kTaken);
    // From another thread: a Windows mutex lets its owner take it again.
    std::thread([&] {
        platform::FolderLock::Result second;
        EXPECT_EQ(platform::FolderLock::Take(base / "moved", second), nullptr);
        EXPECT_EQ(second, platform::FolderLock::Result::kHeld)
            << "the lock is the folder's, whatever its path";
    }).join();

    if (std::getenv("WINEPREFIX") != nullptr)
        GTEST_SKIP() << "Wine renames relative to a folder handle by the folder's old path, so a copy "
                        "cannot take its name there (it fails)";
    EXPECT_TRUE(folder->CopyInto(remote / "source", "copied", "copied.partial", nullptr, nullptr))
        << platform::LastErrorText();
    EXPECT_TRUE(made->CopyInto(remote / "source", "inner", "inner.partial", nullptr, nullptr))
        << platform::LastErrorText();
    EXPECT_THAT(Listed(*folder), UnorderedElementsAreArray({"made", "copied"}));
    EXPECT_THAT(Names(base / "moved"), UnorderedElementsAreArray({"made", "copied"}));
    EXPECT_EQ(ReadFile(base / "moved/made/inner"), "remote data");
    EXPECT_THAT(Names(decoy), ElementsAre("own"));
    EXPECT_EQ(ReadFile(decoy + platform::kSeparator + "own"), "decoy");
}

// Refuses a copy's last step, putting it into place.
bool RefuseReplace(platform::FileOperation operation, const std::string&, void*) {
    return operation == platform::FileOperation::kReplace;
}

struct Calls {
    std::vector<std::int64_t> transferred;
    std::int64_t total = 0;
    std::size_t cancel_at = 0; // the call that cancels; 0: none
};

std::uint32_t Record(std::int64_t total, std::int64_t transferred, void* data) {
    auto* calls = static_cast<Calls*>(data);
    calls->transferred.push_back(transferred);
    calls->total = total;
    return calls->transferred.size() == calls->cancel_at ? 1 : 0;
}

TEST(HeldFolder, CopyReplacesTheEntryWholeOrLeavesItAsItWas) {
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
        if (c.refuse_replace)
            platform::SetFileOperationHook(RefuseReplace, nullptr);
        const bool copied = folder->CopyInto(remote / "source", "copy", "copy.partial", Record, &calls);
        const std::string error = platform::LastErrorText();
        platform::SetFileOperationHook(nullptr, nullptr);
        ASSERT_EQ(copied, c.copied) << c.what << ": " << error;
        EXPECT_THAT(Names(local.path()), ElementsAre("copy")) << c.what << ": no temporary stays";
        EXPECT_EQ(ReadFile(local / "copy"), c.copied ? big : "older") << c.what;
        ASSERT_FALSE(calls.transferred.empty()) << c.what;
        EXPECT_EQ(calls.transferred.front(), 0) << c.what << ": told before any data moves";
        if (c.copied) {
            EXPECT_EQ(calls.transferred.back(), static_cast<std::int64_t>(big.size())) << c.what;
            EXPECT_EQ(calls.total, static_cast<std::int64_t>(big.size())) << c.what;
        } else {
            EXPECT_EQ(error, testing_support::ExpectedErrorText(c.error)) << c.what;
        }
    }
}

} // namespace
