// Whole runs that only Linux can show: the per-file progress writes (Wine's copy reports none),
// hostile trees with links and FIFOs (Wine follows links and blocks on FIFOs), names Windows cannot
// hold, paths beyond the system's limit, and listings that leave sizes to a lookup of their own.
#include "app/window/sync_job.h"
#include "sync/remote_snapshot.h"

#include "tests/app/window/window_job_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>

namespace brenvale::window_job_test {
namespace {

using platform::FileOperation;
using testing::ElementsAreArray;
using testing_support::MakeDirectories;

void Link(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
}

TEST_F(WindowJobTest, ShowsThePerFileProgressOfEveryCopy) {
    Build({{"a.txt", std::string(5000, 'a')}, {"empty", ""}});
    EXPECT_EQ(Sync(), Clean());
    const std::string top = local + "///";
    EXPECT_THAT(Lines(), ElementsAreArray({
                             "标签7=" + T("正在计算更新..."), std::string("标签5=2"),
                             std::string("进度条1.min=0"),    std::string("进度条2.min=0"),
                             std::string("进度条1.pos=0"),    std::string("进度条2.pos=0"),
                             std::string("进度条1.max=2"),    "标签7=" + top,
                             std::string("标签8=a.txt"),
                             std::string("进度条2.pos=0"), // before any data moves
                             std::string("标签6=0%"),         std::string("进度条2.pos=100"),
                             std::string("标签6=100%"),       std::string("进度条1.pos=1"),
                             std::string("标签5=50%"),        "标签7=" + top,
                             std::string("标签8=empty"),
                             std::string("进度条2.pos=0"), // an empty file: one call, 0%
                             std::string("标签6=0%"),         std::string("进度条1.pos=2"),
                             std::string("标签5=100%"),       std::string("进度条1.pos=2"),
                             std::string("进度条2.pos=100"),  "标签7=" + T("文件同步完成!"),
                         }));
}

TEST_F(WindowJobTest, HostileLinksChangeNothingOutsideTheLocalTree) {
    Build({{"a.txt", "a"}, {"data/f", "f"}, {"dir/inner", "i"}}, {{"dir/", ""}, {"gone/", ""}},
          {{"precious", "keep"}, {"sub/also", "keep too"}});
    // Remote: a link out of both trees, a link loop, a link to itself, a link to a file, a FIFO.
    Link(outside, remote + "/to outside");
    Link(".", remote + "/loop");
    Link("self", remote + "/self");
    Link("a.txt", remote + "/to a file");
    ASSERT_EQ(mkfifo((remote + "/fifo").c_str(), 0600), 0);
    // Local: a link named like a remote directory, one named like nothing remote, one inside a
    // directory the remote lacks, one inside a directory it has.
    Link(outside, local + "/data");
    Link(outside, local + "/stray");
    Link(outside, local + "/gone/inner link");
    Link(outside + "/sub", local + "/dir/inner");
    Freeze();

    EXPECT_EQ(Sync(), Failures(1)) << "the FIFO cannot be copied, and says so";
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("data"), "dir");
    EXPECT_EQ(after.at("data/f"), "file:f");
    EXPECT_EQ(after.at("dir/inner"), "file:i");
    EXPECT_EQ(after.count("to outside"), 0u) << "a link out of the remote tree is left out";
    EXPECT_EQ(after.at("loop"), "link:.");
    EXPECT_EQ(after.at("self"), "link:self");
    EXPECT_EQ(after.at("to a file"), "link:a.txt");
    EXPECT_EQ(after.count("stray"), 0u);
    EXPECT_EQ(after.count("gone"), 0u);
    EXPECT_EQ(after.count("fifo"), 0u);

    // A second run is clean but for the FIFO, and touches nothing through the links it made.
    EXPECT_EQ(Sync(), Failures(1));
    EXPECT_EQ(TakeSnapshot(local), after);
}

TEST_F(WindowJobTest, LinksAreRecreatedOnlyWhenTheirTargetsStayInsideTheRemoteTree) {
    Build({{"a.txt", "a"}, {"sub/b.txt", "b"}, {"sub/deeper/c", "c"}},
          {{"in root", "old"},
           {"absolute", "mine"},
           {"climb/kept", "k"},
           {"parent", "p"},
           {"sub/climb", "keep"}},
          {{"precious", "keep"}});
    struct RemoteLink {
        const char* path;
        std::string target;
        bool safe;
    };
    const RemoteLink links[] = {
        {"in root", "a.txt", true},
        {"sub/up", "../a.txt", true},
        {"sub/dot", "./b.txt", true},
        {"sub/deeper/up2", "../../a.txt", true},
        {"absolute", remote + "/a.txt", false}, // inside the tree, but absolute
        {"climb", "../outside", false},
        {"parent", "..", false},
        {"sub/climb", "../../remote/a.txt", false}, // climbs above the root on its way
        {"sub/twisty", "deeper/../../../outside/precious", false},
    };
    for (const RemoteLink& link : links)
        Link(link.target, remote + "/" + link.path);
    Freeze();

    // Read before anything changes: the unsafe links are marked and counted, not failures.
    RemoteSnapshot snapshot;
    snapshot.Read(remote, 2, {});
    EXPECT_EQ(snapshot.unsafe_links(), 5);
    EXPECT_EQ(snapshot.unreadable_places(), 0);

    EXPECT_EQ(Sync(), Clean());
    // "in root" (its local file differs in size and went), a.txt, and in sub b.txt, up, dot, c,
    // up2: no unsafe link is counted as missing.
    EXPECT_THAT(Lines(), testing::Contains(std::string("标签5=7")));
    const Snapshot after = TakeSnapshot(local);
    for (const RemoteLink& link : links) {
        if (link.safe) {
            EXPECT_EQ(after.at(link.path), "link:" + link.target) << link.path;
        }
    }
    // Nothing made for an unsafe link; a local entry of its name neither deleted nor replaced.
    EXPECT_EQ(after.at("absolute"), "file:mine");
    EXPECT_EQ(after.at("climb"), "dir");
    EXPECT_EQ(after.at("climb/kept"), "file:k");
    EXPECT_EQ(after.at("parent"), "file:p");
    EXPECT_EQ(after.at("sub/climb"), "file:keep");
    EXPECT_EQ(after.count("sub/twisty"), 0u);

    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), after);
}

TEST_F(WindowJobTest, ALinkWhoseTargetCannotBeReadLeavesItsLocalNamesakeAndCounts) {
    Build({{"a.txt", "a"}}, {{"link", "mine"}});
    Link("a.txt", remote + "/link");
    Freeze();
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kReadDetails && SamePath(path, remote + "/link");
    };
    EXPECT_EQ(Sync(), Failures(1));
    EXPECT_EQ(TakeSnapshot(local).at("link"), "file:mine");
}

TEST_F(WindowJobTest, ASparseFileStaysSparse) {
    Build({});
    // 1 GiB with a few KiB of data: at the start, in the middle, and one file ending in data.
    constexpr off_t kSize = off_t{1} << 30;
    const std::string data(4096, 'd');
    struct Piece {
        const char* file;
        off_t offset;
    };
    const Piece pieces[] = {{"holes", 0}, {"holes", kSize / 2 + 12345}, {"ends in data", kSize - 4096}};
    for (const Piece& piece : pieces) {
        const int fd = open((remote + "/" + piece.file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kSize), 0);
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), piece.offset), static_cast<ssize_t>(data.size()));
        close(fd);
    }
    struct stat status;
    ASSERT_EQ(stat((remote + "/holes").c_str(), &status), 0);
    if (status.st_blocks * 512 >= kSize)
        GTEST_SKIP() << "this file system keeps no holes";
    Freeze();

    EXPECT_EQ(Sync(), Clean());
    EXPECT_THAT(Lines(), testing::Contains(std::string("标签6=100%")));
    for (const char* file : {"holes", "ends in data"}) {
        ASSERT_EQ(stat((local + "/" + file).c_str(), &status), 0);
        EXPECT_EQ(status.st_size, kSize) << file;
        EXPECT_LT(status.st_blocks * 512, off_t{1} << 20) << file << ": its holes were written";
    }
    for (const Piece& piece : pieces) {
        const int fd = open((local + "/" + piece.file).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The data with the zero before and after it, where the file has one.
        const std::string expected = (piece.offset == 0 ? "" : std::string(1, '\0')) + data +
                                     (piece.offset + 4096 == kSize ? "" : std::string(1, '\0'));
        std::string read(expected.size(), '?');
        const ssize_t length = pread(fd, read.data(), read.size(), piece.offset == 0 ? 0 : piece.offset - 1);
        close(fd);
        EXPECT_EQ(read.substr(0, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), expected)
            << piece.file << " at " << piece.offset;
    }
}

TEST_F(WindowJobTest, OverlapSeesThroughLinks) {
    Build({{"sub/x", "x"}});
    Link(remote, scratch / "remote link");
    Link(remote + "/sub", scratch / "sub link");
    EXPECT_TRUE(DirectoriesOverlap(remote, scratch / "remote link"));
    EXPECT_TRUE(DirectoriesOverlap(remote, scratch / "sub link"));
    EXPECT_TRUE(DirectoriesOverlap(scratch / "sub link", remote));
    EXPECT_TRUE(DirectoriesOverlap(remote, scratch / "remote link/sub/../new"));
    EXPECT_FALSE(DirectoriesOverlap(remote, local));
    Start(scratch / "remote link", remote + "/sub");
    EXPECT_EQ(WaitForEnd(), Refused(Refusal::kOverlap));
}

TEST_F(WindowJobTest, ARemoteRootThatIsALinkIsFollowed) {
    Build({{"a", "a"}});
    Link(remote, scratch / "share");
    Start(scratch / "share", local);
    EXPECT_EQ(WaitForEnd(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(WindowJobTest, ARemoteEntryWhoseSizeCannotBeReadIsLeftAlone) {
    Build({{"f", "remote!"}, {"g", "gg"}, {"sub/h", "h"}},
          {{"f", "old"}, {"g", "g"}, {"sub/h", "h"}, {"sub/x", "x"}});
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kReadDetails && SamePath(path, remote + "/f");
    };
    EXPECT_EQ(Sync(), Failures(1));
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("f"), "file:old") << "neither deleted nor replaced";
    EXPECT_EQ(after.at("g"), "file:gg");
    EXPECT_EQ(after.count("sub/x"), 0u);
}

TEST_F(WindowJobTest, AnEntryThatVanishesBeforeItsLookupCountsAsAbsent) {
    Build({{"f", "remote!"}, {"g", "gg"}}, {{"f", "old"}});
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        if (operation == FileOperation::kReadDetails && SamePath(path, remote + "/f"))
            unlink(path.c_str());
        return false;
    };
    EXPECT_EQ(Sync(), Clean());
    Freeze(); // the remote tree lost "f" on purpose
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(WindowJobTest, WildcardsAreOrdinaryCharactersOfAName) {
    Build({{"*.*", "star dot star"}, {"?", "q"}, {"*", "s"}, {"a", "a"}, {"sub/*.txt", "t"}},
          {{"*.*", "old"}, {"b?", "x"}, {"sub/a.txt", "not *.txt"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// Directories one inside the other, made and read relative to each other's descriptor, so that no
// path length limits them.
class DeepPath {
  public:
    DeepPath(const std::string& root, const std::vector<std::string>& names) {
        fd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : names) {
            mkdirat(fd_, name.c_str(), 0777);
            const int next = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd_);
            fd_ = next;
        }
    }
    ~DeepPath() { close(fd_); }
    void Write(const std::string& name, const std::string& content) const {
        const int file = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(file);
    }

  private:
    int fd_ = -1;
};

// Removes a tree of any depth (the scratch directory's own removal goes by path).
void RemoveDeepTree(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* stream = fdopendir(fd);
        std::vector<std::string> names;
        while (const dirent* record = readdir(stream))
            if (std::string(record->d_name) != "." && std::string(record->d_name) != "..")
                names.push_back(record->d_name);
        for (const std::string& child : names)
            if (unlinkat(dirfd(stream), child.c_str(), 0) != 0)
                RemoveDeepTree(dirfd(stream), child.c_str());
        closedir(stream);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

TEST_F(WindowJobTest, ARemoteTreeBeyondThePathLimitIsReadWhole) {
    // The remote root lies just within the limit; what is below it lies beyond, the local side not.
    const std::string long_name(250, 'n');
    std::vector<std::string> prefix;
    std::string remote_root = scratch / "deep";
    while (remote_root.size() + long_name.size() + 1 < PATH_MAX - 100) {
        prefix.push_back(long_name);
        remote_root += "/" + long_name;
    }
    const std::vector<std::string> inner = {std::string(250, 'd'), std::string(250, 'e')};
    MakeDirectories(scratch / "deep");
    {
        std::vector<std::string> all = prefix;
        all.insert(all.end(), inner.begin(), inner.end());
        const DeepPath bottom(scratch / "deep", all);
        bottom.Write("same", "same");
        bottom.Write("new", "n");
    }
    ASSERT_GT(remote_root.size() + inner[0].size() + inner[1].size() + 8, static_cast<std::size_t>(PATH_MAX));
    const std::string local_bottom = inner[0] + "/" + inner[1];
    Build({}, {{local_bottom + "/same", "same"}, {local_bottom + "/extra", "x"}});

    Start(remote_root, local);
    const Ending end = WaitForEnd();
    const int scratch_fd = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveDeepTree(scratch_fd, "deep");
    close(scratch_fd);

    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at(local_bottom + "/same"), "file:same") << "the remote side has it";
    EXPECT_EQ(after.count(local_bottom + "/extra"), 0u) << "the remote side lacks it";
    // A source beyond the limit cannot be copied by its path: that copy fails, and says so.
    EXPECT_TRUE(after.count(local_bottom + "/new") == 1 || end != Clean()) << testing::PrintToString(end);
}

// Every file and folder below a folder, read relative to descriptors at any depth: relative path
// ("/"-separated) -> "dir" or the file's content.
void ReadDeepTree(int parent, const char* name, const std::string& relative, Snapshot& tree) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* stream = fdopendir(fd);
    std::vector<std::pair<std::string, bool>> children;
    while (const dirent* record = readdir(stream))
        if (std::string(record->d_name) != "." && std::string(record->d_name) != "..")
            children.emplace_back(record->d_name, record->d_type == DT_DIR);
    for (const auto& [child, is_directory] : children) {
        const std::string path = relative.empty() ? child : relative + "/" + child;
        if (is_directory) {
            tree[path] = "dir";
            ReadDeepTree(dirfd(stream), child.c_str(), path, tree);
            continue;
        }
        std::string content;
        const int file = openat(dirfd(stream), child.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[256];
        for (ssize_t n; file >= 0 && (n = read(file, buffer, sizeof buffer)) > 0;)
            content.append(buffer, static_cast<std::size_t>(n));
        if (file >= 0)
            close(file);
        tree[path] = "file:" + content;
    }
    closedir(stream);
}

Snapshot ReadDeepTree(const std::string& root) {
    Snapshot tree;
    ReadDeepTree(AT_FDCWD, root.c_str(), "", tree);
    return tree;
}

// 300 folders one inside the other (paths far beyond the system's limit), a file in every tenth.
void MakeThreeHundredLevels(const std::string& root) {
    MakeDirectories(root);
    std::vector<std::string> names;
    for (int level = 1; level <= 300; ++level) {
        names.push_back("level " + std::to_string(level) + std::string(12, '-'));
        if (level % 10 == 0)
            DeepPath(root, names).Write("file " + std::to_string(level), std::to_string(level));
    }
}

TEST_F(WindowJobTest, ThreeHundredLevelsAreRemovedAndSyncedWhole) {
    Build({});
    const std::string deep_local = scratch / "deep local";
    MakeThreeHundredLevels(deep_local);
    ASSERT_EQ(ReadDeepTree(deep_local).size(), 330u);
    Start(remote, deep_local);
    EXPECT_EQ(WaitForEnd(), Clean()) << "an empty remote: everything local goes";
    EXPECT_TRUE(ReadDeepTree(deep_local).empty());

    const std::string deep_remote = scratch / "deep remote";
    MakeThreeHundredLevels(deep_remote);
    Start(deep_remote, local);
    EXPECT_EQ(WaitForEnd(), Clean()) << "every level made, every file copied";
    EXPECT_TRUE(ReadDeepTree(local) == ReadDeepTree(deep_remote)) << "the local tree is the remote one";

    for (const char* name : {"deep local", "deep remote", "local"}) { // beyond what a path can remove
        const int scratch_fd = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        RemoveDeepTree(scratch_fd, name);
        close(scratch_fd);
    }
}

} // namespace
} // namespace brenvale::window_job_test
