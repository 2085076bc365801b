// Where the local file system takes names equal but for letter case for one entry (Windows; vfat
// and exFAT on Linux), two such remote names cannot both be synced: the first in the remote
// listing is, the other counts as a failure, and the next run changes nothing and ends the same.
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

namespace brenvale::engine_test {
namespace {

bool LocalFoldsCase(const std::string& local) {
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> folder = platform::HeldFolder::Open(local, true, status);
    return folder && folder->FoldsCase();
}

// The one entry of a pair that the local side holds, with what it holds: "name=content".
std::vector<std::string> Held(const Snapshot& snapshot) {
    std::vector<std::string> held;
    for (const auto& [path, what] : snapshot)
        held.push_back(path + "=" + what);
    return held;
}

TEST_F(EngineTest, NamesEqualButForCaseConvergeInOneRunAndStayPut) {
    Build({{"A.txt", "upper"}, {"a.txt", "lower"}, {"Docs/one", "1"}, {"docs/two", "2"}}, {{"keep", "k"}});
    if (!LocalFoldsCase(local))
        GTEST_SKIP() << "the local file system tells letter case apart here";
    // The remote tree as the local side can hold it: one of each pair, whole.
    const Snapshot remote_tree = TakeSnapshot(remote);

    const std::string first = Sync();
    EXPECT_EQ(first, FailuresText(2)) << "one name of each pair cannot be synced";
    const Snapshot after = TakeSnapshot(local);
    ASSERT_EQ(after.count("keep"), 0u);
    int files = 0, folders = 0;
    for (const auto& [path, what] : after) {
        ASSERT_TRUE(remote_tree.count(path)) << path << " is no remote name";
        EXPECT_EQ(what, remote_tree.at(path)) << path << " holds another's content";
        files += path == "A.txt" || path == "a.txt";
        folders += path == "Docs" || path == "docs";
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(folders, 1);

    EXPECT_EQ(Sync(), first);
    EXPECT_THAT(Held(TakeSnapshot(local)), testing::ElementsAreArray(Held(after))) << "nothing flips";
}

} // namespace
} // namespace brenvale::engine_test
