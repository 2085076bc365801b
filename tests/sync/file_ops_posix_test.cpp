// What only the POSIX layer can show: listing order and entry kinds, links never followed to
// change anything, FIFOs never opened, any bytes in a name, progress per chunk, and what a copy
// carries. (Wine follows Unix links, lists a FIFO as a file that blocks, and its CopyFileExA
// never calls the progress routine, so these run on Linux only.)
#include "sync/file_ops.h"

#include "platform/file_system.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace brenvale {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::MakeDirectories;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
}

std::string LinkTarget(const std::string& link) {
    char buffer[4096];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string("<not a link>") : std::string(buffer, static_cast<std::size_t>(length));
}

// The tree name of folder removed as a run removes one, through the folder held.
bool RemoveTree(const std::string& folder, const std::string& name) {
    const std::shared_ptr<platform::HeldFolder> parent = testing_support::Hold(folder);
    EntryRemover remover;
    return parent && RemoveDirectoryTree(*parent, RelativePlace(), name, {}, remover);
}

// The entry source of dir copied as a run copies one, into dir as copy.
bool Copy(const ScratchDir& dir, const std::string& source, const std::string& copy,
          platform::CopyProgressRoutine routine = nullptr, void* data = nullptr) {
    const std::shared_ptr<platform::HeldFolder> folder = testing_support::Hold(dir.path());
    return folder && testing_support::CopyInto(*folder, dir / source, copy, copy + ".partial", routine, data);
}

// The size a lookup gives, of the entry itself (a link's own, not its target's).
std::int64_t LookedUpSize(const std::string& path) {
    platform::FoundEntry entry;
    return platform::LookUpEntry(path, entry) ? entry.size : -1;
}

// Each entry of a listing as its name and kind, and what it is flagged with.
std::vector<std::string> ListedKinds(const std::string& directory) {
    static const char* const kKinds[] = {"file", "folder", "link", "special"};
    platform::DirectorySearch search;
    platform::FoundEntry entry;
    std::vector<std::string> entries;
    for (bool found = search.Start(directory + "/", entry); found; found = search.Next(entry))
        entries.push_back(entry.name + " " + kKinds[static_cast<int>(entry.kind)] +
                          (entry.hidden ? " hidden" : "") + (entry.folder_link ? " folder link" : ""));
    return entries;
}

TEST(PosixListing, GivesDotEntriesFirstThenByteOrderWithKinds) {
    ScratchDir dir;
    WriteFile(dir / "b", "");
    WriteFile(dir / "a", "");
    WriteFile(dir / "B", "");
    WriteFile(dir / "\xC3\xA9", ""); // é: sorts after every ASCII name
    WriteFile(dir / ".hidden", "");
    MakeDirectories(dir / "sub");
    MakeDirectories(dir / ".git");
    Link("a", dir / "link");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    // A FIFO's kind is not looked up by the listing: it comes as a file whose details are not read.
    EXPECT_THAT(ListedKinds(dir.path()),
                ElementsAre(". folder", ".. folder", ".git folder hidden", ".hidden file hidden", "B file",
                            "a file", "b file", "fifo file", "link link", "sub folder", "\xC3\xA9 file"));
}

TEST(PosixListing, LinksAreEntriesOfTheirOwn) {
    ScratchDir dir;
    ScratchDir outside;
    WriteFile(outside / "file", "0123456789");
    Link(outside.path(), dir / "dir link");
    Link(outside / "file", dir / "file link");
    Link(dir / "nowhere", dir / "dangling");

    for (const Listing listing : {Listing::kFolders, Listing::kNonFolders}) {
        SearchHandle handle;
        std::vector<std::string> names;
        for (std::string name = ListEntries(dir.path() + "/", listing, handle); !name.empty();
             name = ListEntries("", listing, handle))
            names.push_back(name);
        if (listing == Listing::kFolders)
            EXPECT_THAT(names, ElementsAre(".", "..")) << "a link to a directory is never walked into";
        else
            EXPECT_THAT(names, ElementsAre("dangling", "dir link", "file link")) << "every link is an entry";
    }

    EXPECT_EQ(LookedUpSize(dir / "file link"), static_cast<std::int64_t>((outside / "file").size()));
    EXPECT_TRUE(EntryExists(dir / "dangling"));
    EXPECT_EQ(LookedUpSize(dir / "dangling"), static_cast<std::int64_t>((dir / "nowhere").size()));
}

TEST(PosixRemoveDirectoryTree, RemovesLinksAsLinks) {
    ScratchDir dir;
    ScratchDir outside;
    WriteFile(outside / "precious", "keep me");
    MakeDirectories(outside / "sub");
    WriteFile(outside / "sub/also precious", "keep me too");
    MakeDirectories(dir / "tree/inner");
    Link(outside.path(), dir / "tree/inner/to outside");
    Link(outside / "precious", dir / "tree/to a file");
    Link(outside.path(), dir / "link to outside");

    EXPECT_TRUE(RemoveTree(dir.path(), "tree"));
    EXPECT_TRUE(RemoveTree(dir.path(), "link to outside"));
    EXPECT_FALSE(RemoveTree(dir.path(), "link to outside")) << "already gone";
    EXPECT_THAT(Names(dir.path()), IsEmpty());
    EXPECT_EQ(ReadFile(outside / "precious"), "keep me");
    EXPECT_EQ(ReadFile(outside / "sub/also precious"), "keep me too");
}

TEST(PosixNames, AnyBytesWork) {
    ScratchDir dir;
    for (const std::string name :
         {"\xFF\xFE not utf-8", "new\nline", "-leading dash", "back\\slash", " space "}) {
        WriteFile(dir / name, "12345");
        EXPECT_EQ(LookedUpSize(dir / name), 5) << name;
        EXPECT_TRUE(Copy(dir, name, name + " copy")) << name;
        EXPECT_EQ(ReadFile(dir / (name + " copy")), "12345") << name;
        EXPECT_TRUE(RemoveTree(dir.path(), name)) << name;
        EXPECT_TRUE(MakeDirectory(dir / name)) << name;
        EXPECT_TRUE(RemoveTree(dir.path(), name)) << name;
        EXPECT_FALSE(EntryExists(dir / name)) << name;
    }
}

struct ProgressLog {
    std::vector<std::pair<std::int64_t, std::int64_t>> calls; // (total, transferred)
    std::uint32_t answer = 0;
};

std::uint32_t LogProgress(std::int64_t total, std::int64_t transferred, void* data) {
    auto* log = static_cast<ProgressLog*>(data);
    log->calls.emplace_back(total, transferred);
    return log->answer;
}

TEST(PosixCopy, ReportsZeroFirstThenEachChunkThenTheTotal) {
    ScratchDir dir;
    const std::int64_t big = (std::int64_t{9} << 20) + 12345; // three chunks
    std::string content(static_cast<std::size_t>(big), '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "big", content);
    WriteFile(dir / "empty", "");

    for (const auto& [name, size] : {std::pair<std::string, std::int64_t>{"big", big}, {"empty", 0}}) {
        ProgressLog log;
        ASSERT_TRUE(Copy(dir, name, name + " copy", LogProgress, &log)) << name;
        ASSERT_FALSE(log.calls.empty()) << name;
        EXPECT_EQ(log.calls.front(), std::make_pair(size, std::int64_t{0})) << name;
        EXPECT_EQ(log.calls.back(), std::make_pair(size, size)) << name;
        for (std::size_t i = 1; i < log.calls.size(); ++i)
            EXPECT_LT(log.calls[i - 1].second, log.calls[i].second) << name << " call " << i;
        EXPECT_EQ(log.calls.size(), size == 0 ? 1u : 4u) << name;
    }
    EXPECT_TRUE(ReadFile(dir / "big copy") == content);
    EXPECT_EQ(ReadFile(dir / "empty copy"), "");
}

TEST(PosixCopy, CancelledOrRefusedCopiesChangeNothing) {
    ScratchDir dir;
    WriteFile(dir / "destination", "old");
    WriteFile(dir / "source", std::string(5 << 20, 'x'));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "fifo as destination").c_str(), 0600), 0);

    for (std::uint32_t stop_at_call : {1u, 2u}) {
        struct Stopper {
            std::uint32_t calls = 0, stop_at;
        } stopper{0, stop_at_call};
        const auto stop = [](std::int64_t, std::int64_t, void* data) -> std::uint32_t {
            auto* s = static_cast<Stopper*>(data);
            return ++s->calls == s->stop_at ? 1 : 0;
        };
        EXPECT_FALSE(Copy(dir, "source", "destination", stop, &stopper));
    }
    // A FIFO is refused at once: opening it for reading would wait for a writer forever.
    EXPECT_FALSE(Copy(dir, "fifo", "destination"));

    EXPECT_EQ(ReadFile(dir / "destination"), "old");
    EXPECT_THAT(Names(dir.path()), ElementsAre("destination", "fifo", "fifo as destination", "source"));
}

// Run as an unprivileged user (nobody) where the test runs as root, whom permissions do not stop:
// the copy happens in a child process that has given up root, and says through its exit status
// whether the copy reported success.
TEST(PosixCopy, UnreadableSourceLeavesTheDestination) {
    ScratchDir dir;
    WriteFile(dir / "destination", "old");
    WriteFile(dir / "locked", "secret");
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
    const bool as_root = geteuid() == 0;
    if (as_root) { // nobody may enter the folder and write there, but not read the source
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        ASSERT_EQ(chmod((dir / "destination").c_str(), 0666), 0);
    }
    const auto copy = [&] { return Copy(dir, "locked", "destination"); };
    if (as_root) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(2);
            _exit(copy() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the copy reported success; 2: nobody could not be taken";
    } else {
        EXPECT_FALSE(copy());
    }
    EXPECT_EQ(ReadFile(dir / "destination"), "old");
    EXPECT_THAT(Names(dir.path()), ElementsAre("destination", "locked"));
}

TEST(PosixCopy, CopiesLinksAsLinksAndReplacesLinksNotTheirTargets) {
    ScratchDir dir;
    ScratchDir outside;
    WriteFile(outside / "target", "outside, untouched");
    WriteFile(dir / "source", "new");
    Link(outside / "target", dir / "link destination");
    Link("relative/target", dir / "link source");

    EXPECT_TRUE(Copy(dir, "source", "link destination"));
    EXPECT_EQ(LinkTarget(dir / "link destination"), "<not a link>");
    EXPECT_EQ(ReadFile(dir / "link destination"), "new");
    EXPECT_EQ(ReadFile(outside / "target"), "outside, untouched");

    EXPECT_TRUE(Copy(dir, "link source", "copied link"));
    EXPECT_EQ(LinkTarget(dir / "copied link"), "relative/target");
}

TEST(PosixCopy, CarriesModificationTimeAndPermissionsAsTheUmaskLetsThem) {
    struct Case {
        mode_t source, umask, copy;
    };
    const Case cases[] = {
        {0754, 022, 0754}, {0777, 077, 0700},  // a share's mode does not open the mirror to other users
        {0666, 077, 0600}, {04755, 022, 0755}, // never setuid, setgid or sticky
        {03777, 0, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        WriteFile(dir / "source", "content");
        ASSERT_EQ(chmod((dir / "source").c_str(), c.source), 0);
        const timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "source").c_str(), times, 0), 0);

        const mode_t before = umask(c.umask);
        const bool copied = Copy(dir, "source", "copy");
        umask(before);
        ASSERT_TRUE(copied);
        struct stat status;
        ASSERT_EQ(stat((dir / "copy").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.copy);
        EXPECT_EQ(status.st_mtim.tv_sec, 1234567890);
        EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
    }
}

} // namespace
} // namespace brenvale
