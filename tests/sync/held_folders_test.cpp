// A run changes nothing outside the local folder, even when a folder inside it, or the local
// folder itself, is swapped for a link to another folder while the run works: every change goes
// through the folders the run holds open. The swaps happen through the file-operation seam, at a
// chosen operation, so each case is exact. The fixture checks after each test that the outside
// folder is byte for byte as it was.
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <system_error>

namespace brenvale::engine_test {
namespace {

using platform::FileOperation;
using testing_support::Fs;

// Puts a link to target where folder was, after moving folder aside. False when the system will
// not make such a link here (Wine may not).
bool SwapForLink(const std::string& folder, const std::string& target) {
    std::error_code error;
    std::filesystem::rename(Fs(folder), Fs(folder + ".aside"), error);
    if (error)
        return false;
    std::filesystem::create_directory_symlink(Fs(target), Fs(folder), error);
    return !error;
}

bool CanMakeFolderLinks(const std::string& scratch) {
    std::error_code error;
    std::filesystem::create_directory(Fs(scratch + "/probe-target"), error);
    std::filesystem::create_directory_symlink(Fs(scratch + "/probe-target"), Fs(scratch + "/probe-link"),
                                              error);
    const bool made = !error;
    std::filesystem::remove(Fs(scratch + "/probe-link"), error);
    std::filesystem::remove(Fs(scratch + "/probe-target"), error);
    return made;
}

class HeldFoldersTest : public EngineTest {
  protected:
    // The remote has zz with files and a subfolder; the local zz has files to delete and a folder
    // to remove; outside/target holds entries of the same names, which must all stay.
    void BuildTrees() {
        Build({{"zz/r1.txt", "R1"}, {"zz/r2.txt", "R2"}, {"zz/new/n.txt", "N"}, {"top.txt", "T"}},
              {{"extra", "x"}, {"zz/stale1", "x"}, {"zz/stale2", "x"}, {"zz/old/o.txt", "o"}},
              {{"target/stale1", "keep"},
               {"target/stale2", "keep"},
               {"target/old/o.txt", "keep"},
               {"target/r1.txt", "mine"},
               {"target/new/n.txt", "mine too"}});
    }
    const std::string target = outside + sep + "target";
};

struct SwapCase {
    const char* what;
    FileOperation operation;
    const char* at; // where the operation happens: L/... local, R/... remote
};

TEST_F(HeldFoldersTest, ASubfolderSwappedForALinkMidRunSendsNothingOutside) {
    if (!CanMakeFolderLinks(scratch.path()))
        GTEST_SKIP() << "the system makes no folder links here";
    const SwapCase cases[] = {
        {"the prune pass, between two deletions in the folder", FileOperation::kDeleteFile, "L/zz/stale1"},
        {"the count pass, as it makes a folder inside it", FileOperation::kCreateDirectory, "L/zz/new"},
        {"the copy pass, as it copies into a folder inside it", FileOperation::kCopy, "R/zz/new/n.txt"},
        {"the copy pass, as it copies into the folder itself", FileOperation::kCopy, "R/zz/r1.txt"},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        std::filesystem::remove_all(Fs(local), error);
        std::filesystem::remove_all(Fs(local + sep + "zz.aside"), error);
        BuildTrees();
        const Snapshot outside_before = TakeSnapshot(outside);
        const std::string where = (c.at[0] == 'R' ? remote : local) + sep + (c.at + 2);
        const std::string zz = local + sep + "zz";
        bool swapped = false;
        hooks.on_operation = [&](FileOperation operation, const std::string& path) {
            if (!swapped && operation == c.operation && SamePath(path, where))
                swapped = SwapForLink(zz, target);
            return false; // the operation itself goes ahead
        };
        Sync(); // it ends, however it ends (WaitForEnd checks)
        hooks.on_operation = nullptr;
        EXPECT_TRUE(swapped);
        EXPECT_EQ(TakeSnapshot(outside), outside_before);
        std::filesystem::remove(Fs(zz), error);
        std::filesystem::remove_all(Fs(local + sep + "zz.aside"), error);
    }
}

// A remote folder swapped for a link to an outside folder after the snapshot listed it: each copy
// reads through the remote folders the run holds, so its files come from the folder that was
// listed while it is held, and fail (and count) once it would be opened again; the outside
// folder's files of the same names never arrive.
TEST_F(HeldFoldersTest, ARemoteFolderSwappedForALinkMidRunBringsNothingFromOutside) {
    if (!CanMakeFolderLinks(scratch.path()))
        GTEST_SKIP() << "the system makes no folder links here";
    const struct Case {
        const char* what;
        FileOperation operation;
        const char* at; // below the remote folder
        Ending ending;
        bool copied; // zz's files arrived, from the folder listed
    } cases[] = {
        {"at the first copy out of it, while the run holds it", FileOperation::kCopy, "zz/new/n.txt", Clean(),
         true},
        {"at an earlier copy, before the run holds it", FileOperation::kCopy, "aa/a.txt", Failures(3), false},
        {"as the snapshot lists a folder inside it", FileOperation::kListDirectory, "zz/new", Failures(3),
         false},
    };
    const std::string zz = remote + sep + "zz";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        std::filesystem::remove_all(Fs(local), error);
        Build({{"aa/a.txt", "A"}, {"zz/r1.txt", "R1"}, {"zz/r2.txt", "R2"}, {"zz/new/n.txt", "N"}}, {},
              {{"target/r1.txt", "mine"}, {"target/r2.txt", "mine"}, {"target/new/n.txt", "mine"}});
        const Snapshot remote_before = TakeSnapshot(remote);
        const Snapshot outside_before = TakeSnapshot(outside);
        const std::string where = remote + sep + c.at;
        bool swapped = false;
        hooks.on_operation = [&](FileOperation operation, const std::string& path) {
            if (!swapped && operation == c.operation && SamePath(path, where))
                swapped = SwapForLink(zz, target);
            return false;
        };
        EXPECT_EQ(Sync(), c.ending);
        hooks.on_operation = nullptr;
        EXPECT_TRUE(swapped);
        std::filesystem::remove(Fs(zz), error);
        std::filesystem::rename(Fs(zz + ".aside"), Fs(zz), error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(TakeSnapshot(remote), remote_before);
        EXPECT_EQ(TakeSnapshot(outside), outside_before);
        for (const auto& [path, content] : TakeSnapshot(local))
            EXPECT_NE(content, "file:mine") << path << " came from outside the remote tree";
        EXPECT_EQ(testing_support::ReadFile(local + sep + "aa" + sep + "a.txt"), "A");
        if (c.copied)
            EXPECT_EQ(TakeSnapshot(local), remote_before);
        else
            EXPECT_THAT(testing_support::Names(local + sep + "zz"), testing::ElementsAre("new"));
    }
}

TEST_F(HeldFoldersTest, TheLocalFolderSwappedForALinkAfterItIsLockedSendsNothingOutside) {
    if (!CanMakeFolderLinks(scratch.path()))
        GTEST_SKIP() << "the system makes no folder links here";
    BuildTrees();
    const std::string aside = scratch / "local.aside";
    bool swapped = false;
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        // The remote tree is read after the local folder is held and locked.
        if (!swapped && operation == FileOperation::kListDirectory && SamePath(path, remote)) {
            std::error_code error;
            std::filesystem::rename(Fs(local), Fs(aside), error);
            std::filesystem::create_directory_symlink(Fs(target), Fs(local), error);
            swapped = !error;
        }
        return false;
    };
    EXPECT_EQ(Sync(), Clean());
    EXPECT_TRUE(swapped);
    // The folder held, now under another name, is the one that was synced.
    EXPECT_EQ(TakeSnapshot(aside), TakeSnapshot(remote));
}

// The local folder given as a link: followed once, at the start, and the folder it names is synced
// as the local folder itself, by a plan, a run with a limit on deletions and a plain run alike;
// every run ends clean and the link stays a link.
TEST_F(HeldFoldersTest, ALocalFolderGivenAsALinkIsFollowedOnceAndEndsClean) {
    if (!CanMakeFolderLinks(scratch.path()))
        GTEST_SKIP() << "the system makes no folder links here";
    Build({{"a", "A"}, {"sub/b", "B"}, {"sub/deeper/c", "C"}}, {},
          {{"target/stale", "x"}, {"target/sub/old/o", "o"}, {"target/a", "other size"}});
    const std::string parent_link = scratch / "parent link";
    struct LinkCase {
        const char* what;
        std::string link, target; // target as the link holds it
        std::string local;        // the path the run is given
    };
    const LinkCase cases[] = {
        {"an absolute link", scratch / "absolute", target, scratch / "absolute"},
        {"a relative link", scratch / "relative", "outside" + sep + "target", scratch / "relative"},
        {"a link to a link", scratch / "twice", scratch / "absolute", scratch / "twice"},
        {"a link above the local folder", parent_link, outside, parent_link + sep + "target"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        std::filesystem::create_directory_symlink(Fs(c.target), Fs(c.link), error);
        ASSERT_FALSE(error) << error.message();
    }
    Freeze(); // the outside folder is the target: what changes there is checked here
    const auto sync = [&](const std::string& given) {
        Start(remote, given);
        return WaitForEnd();
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        std::filesystem::remove_all(Fs(target), error);
        BuildTree(target, {{"stale", "x"}, {"sub/old/o", "o"}, {"a", "other size"}});
        dry_run = true;
        const Snapshot before = TakeSnapshot(target);
        EXPECT_EQ(sync(c.local), Clean());
        EXPECT_EQ(TakeSnapshot(target), before) << "a plan changes nothing";
        dry_run = false;
        max_delete = 10;
        EXPECT_EQ(sync(c.local), Clean());
        max_delete = -1;
        EXPECT_EQ(TakeSnapshot(target), TakeSnapshot(remote));
        EXPECT_EQ(sync(c.local), Clean()) << "a second run";
        EXPECT_TRUE(std::filesystem::is_symlink(Fs(c.link), error));
    }
    std::error_code error;
    std::filesystem::remove_all(Fs(target), error);
    BuildTree(target, {{"stale", "x"}, {"sub/old/o", "o"}, {"a", "other size"}});
}

TEST_F(HeldFoldersTest, ALinkNamedLikeARemoteFolderThatCannotGoIsNeverWrittenThrough) {
    if (!CanMakeFolderLinks(scratch.path()))
        GTEST_SKIP() << "the system makes no folder links here";
    Build({{"zz/r1.txt", "R1"}, {"zz/new/n.txt", "N"}, {"top.txt", "T"}}, {{"top.txt", "T"}},
          {{"target/r1.txt", "mine"}, {"target/keep", "k"}});
    std::error_code error;
    std::filesystem::create_directory_symlink(Fs(target), Fs(local + sep + "zz"), error);
    ASSERT_FALSE(error) << error.message();
    // The user may not write in the local folder: the link cannot be removed.
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return (operation == FileOperation::kRemoveDirectory || operation == FileOperation::kDeleteFile) &&
               SamePath(path, local + sep + "zz");
    };
    // zz, which stayed a link and could not be made a folder, zz/new that could not be made, and
    // the two files that could not arrive.
    EXPECT_EQ(Sync(), Failures(4));
    EXPECT_TRUE(testing_support::Exists(local + sep + "zz"));
}

TEST_F(HeldFoldersTest, ALocalFolderThatCannotBeOpenedGetsNothingAndEachFileCounts) {
    Build({{"zz/a", "A"}, {"zz/b", "B"}, {"zz/deep/c", "C"}, {"top.txt", "T"}}, {{"zz/old", "o"}});
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kOpenFolder && SamePath(path, local + sep + "zz");
    };
    // zz could not be listed, zz/deep could not be made, and a, b and deep/c could not arrive.
    EXPECT_EQ(Sync(), Failures(5));
    EXPECT_EQ(testing_support::ReadFile(local + sep + "top.txt"), "T");
    EXPECT_EQ(testing_support::ReadFile(local + sep + "zz" + sep + "old"), "o") << "never listed, so kept";
    EXPECT_THAT(testing_support::Names(local + sep + "zz"), testing::ElementsAre("old"));
}

TEST_F(HeldFoldersTest, EachLocalFolderIsOpenedOncePerPassAtMost) {
    // "a" holds only folders, and "a/e" nothing: each pass asks about such a folder itself and
    // about what it holds, in turn. The three passes run, the copy pass for a/b/c/new.
    Build({{"a/b/c/old", "o"}, {"a/b/c/new", "n"}, {"a/b/f", "f"}, {"a/e/", ""}},
          {{"a/b/c/old", "o"}, {"a/b/f", "f"}, {"a/e/", ""}});
    std::map<std::string, int> opened;
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        if (operation == FileOperation::kOpenFolder)
            ++opened[path];
        return false;
    };
    EXPECT_EQ(Sync(), Clean());
    const std::string a = local + sep + "a";
    for (const std::string& folder : {a, a + sep + "b", a + sep + "b" + sep + "c", a + sep + "e"})
        EXPECT_LE(opened[folder], 3) << folder;
    EXPECT_GE(opened[a], 1) << "the hook sees each opening";
}

TEST_F(HeldFoldersTest, AFolderThatCannotBeLockedIsSyncedAndSaysSo) {
    // As on NFS, where flock on a folder may fail: the run goes on, and the observer is told why.
    struct NotLocked final : ChangeObserver {
        void OnChange(const Change&) override {}
        void OnCopiesPlanned(std::int32_t, std::int64_t) override {}
        void OnBytesCopied(std::int64_t) override {}
        void OnNotLocked(const std::string& reason) override { reasons.push_back(reason); }
        std::vector<std::string> reasons;
    } observer;
    changes = &observer;
    Build({{"a", "A"}}, {{"old", "o"}});
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kLockFolder && SamePath(path, local);
    };
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    ASSERT_EQ(observer.reasons.size(), 1u);
    EXPECT_FALSE(observer.reasons[0].empty()) << "the system's words for it";
}

} // namespace
} // namespace brenvale::engine_test
