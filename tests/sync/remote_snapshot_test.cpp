// The snapshot of the remote tree on both systems: what it holds against the tree itself, however
// many threads read it, its name lookups, and what a failed listing, a failed lookup or a stop leave.
#include "sync/remote_snapshot.h"

#include "platform/paths.h"
#include "platform/test_seams.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace brenvale {
namespace {

using platform::FileOperation;
using testing::ElementsAre;
using testing_support::BuildTree;
using testing_support::ScratchDir;

const std::string kSep(1, platform::kSeparator);

// The snapshot as the same kind of table the tree fixtures use: "dir", or the size of anything else.
void Describe(const RemoteSnapshot& snapshot, const RemoteDirectory& directory, const std::string& prefix,
              std::map<std::string, std::string>& table) {
    for (const RemoteEntry& entry : directory.entries()) {
        const std::string path = prefix + std::string(directory.Name(entry));
        if (RemoteSnapshot::IsWalkedDirectory(entry)) {
            table[path] = "dir";
            Describe(snapshot, snapshot.Child(entry), path + "/", table);
        } else {
            table[path] = std::to_string(entry.size);
        }
    }
}

std::map<std::string, std::string> Describe(const RemoteSnapshot& snapshot) {
    std::map<std::string, std::string> table;
    Describe(snapshot, snapshot.Root(), "", table);
    return table;
}

const testing_support::TreeSpec kTree = {
    {"empty", ""},          {"a.txt", "abc"},    {"sub/one", "1"}, {"sub/deeper/x", "xxxx"},
    {"sub/empty dir/", ""}, {".hidden/h", "hh"},
};
const std::map<std::string, std::string> kTreeDescribed = {
    {"empty", "0"},           {"a.txt", "3"},        {"sub", "dir"},
    {"sub/one", "1"},         {"sub/deeper", "dir"}, {"sub/deeper/x", "4"},
    {"sub/empty dir", "dir"}, {".hidden", "dir"},    {".hidden/h", "2"},
};

// Test seam: what the reading threads ask of the file system, one at a time.
struct HookState {
    std::mutex mutex;
    std::function<bool(FileOperation, const std::string&)> refuse;
    static bool Call(FileOperation operation, const std::string& path, void* context) {
        auto* state = static_cast<HookState*>(context);
        std::lock_guard lock(state->mutex);
        return state->refuse && state->refuse(operation, path);
    }
};

class RemoteSnapshotTest : public testing::Test {
  protected:
    void SetUp() override { platform::SetFileOperationHook(HookState::Call, &hook); }
    void TearDown() override { platform::SetFileOperationHook(nullptr, nullptr); }
    bool SamePath(const std::string& a, const std::string& b) {
        return platform::SplitPath(a) == platform::SplitPath(b);
    }
    ScratchDir dir;
    HookState hook;
};

TEST_F(RemoteSnapshotTest, HoldsEveryEntryWithItsSizeWhateverTheThreads) {
    BuildTree(dir.path(), kTree);
    for (const int threads : {1, 2, kRemoteReadThreads, kMaxRemoteReaders, kAdaptiveReaders}) {
        RemoteSnapshot snapshot;
        snapshot.Read(dir.path(), threads, {});
        EXPECT_TRUE(snapshot.complete());
        EXPECT_EQ(snapshot.unreadable_places(), 0);
        EXPECT_EQ(snapshot.Root().status(), RemoteDirectory::Status::kListed);
        EXPECT_EQ(Describe(snapshot), kTreeDescribed) << threads << " threads";
        EXPECT_EQ(snapshot.directory_count(), 5u);
    }
}

// Listings wait for each other as they start, up to a second: as many meet as are in flight.
struct ListingsMeet {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0, most = 0, enough = 0;
    static bool Call(FileOperation operation, const std::string&, void* context) {
        auto& meet = *static_cast<ListingsMeet*>(context);
        if (operation != FileOperation::kListDirectory)
            return false;
        std::unique_lock lock(meet.mutex);
        meet.most = std::max(meet.most, ++meet.waiting);
        meet.changed.notify_all();
        meet.changed.wait_for(lock, std::chrono::seconds(1), [&] { return meet.most >= meet.enough; });
        --meet.waiting;
        return false;
    }
};

TEST_F(RemoteSnapshotTest, ReadsWithAsManyListingsInFlightAsItStartsWith) {
    testing_support::TreeSpec spec;
    for (int i = 0; i < 30; ++i)
        spec.push_back({"d" + std::to_string(i) + "/f", "f"});
    BuildTree(dir.path(), spec);
    for (const int threads : {2, kRemoteReadThreads, kAdaptiveReaders}) {
        SCOPED_TRACE(threads);
        ListingsMeet meet;
        meet.enough = threads == kAdaptiveReaders ? kRemoteReadThreads : threads;
        platform::SetFileOperationHook(ListingsMeet::Call, &meet);
        RemoteSnapshot snapshot;
        snapshot.Read(dir.path(), threads, {});
        platform::SetFileOperationHook(nullptr, nullptr);
        EXPECT_TRUE(snapshot.complete());
        if (threads == kAdaptiveReaders) // it may have climbed since: the first listings took long
            EXPECT_GE(meet.most, meet.enough);
        else
            EXPECT_EQ(meet.most, meet.enough);
    }
}

TEST_F(RemoteSnapshotTest, FindsNamesAsTheSystemsLookupDoes) {
    BuildTree(dir.path(), {{"Report.TXT", "r"}, {"Data/", ""}});
    RemoteSnapshot snapshot;
    snapshot.Read(dir.path(), kRemoteReadThreads, {});
    const RemoteDirectory& root = snapshot.Root();
    const bool ignores_case = platform::SameEntryName("a", "A");

    ASSERT_NE(root.FindExact("Report.TXT"), nullptr);
    EXPECT_EQ(root.FindExact("Report.TXT")->size, 1);
    EXPECT_EQ(root.FindExact("report.txt"), nullptr) << "exact means byte for byte";
    EXPECT_EQ(root.FindFile("report.txt") != nullptr, ignores_case);
    EXPECT_EQ(root.FindFile("REPORT.TXT"), ignores_case ? root.FindExact("Report.TXT") : nullptr);
    EXPECT_EQ(root.FindExact("data"), nullptr);
    EXPECT_EQ(root.FindFile("Data"), root.FindExact("Data"));
    EXPECT_EQ(root.FindFile("missing"), nullptr);
    EXPECT_EQ(root.FindFile("*"), nullptr) << "no name is a pattern";
    EXPECT_EQ(root.FindFile("R?port.TXT"), nullptr);
}

TEST_F(RemoteSnapshotTest, AFailedListingIsMarkedAndCountedAndTheRestIsRead) {
    BuildTree(dir.path(), kTree);
    const std::string failing = dir / "sub/deeper";
    hook.refuse = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kListDirectory && SamePath(path, failing);
    };
    RemoteSnapshot snapshot;
    snapshot.Read(dir.path(), kRemoteReadThreads, {});
    EXPECT_TRUE(snapshot.complete());
    EXPECT_EQ(snapshot.unreadable_places(), 1);
    const RemoteDirectory& sub = snapshot.Child(*snapshot.Root().FindExact("sub"));
    EXPECT_EQ(snapshot.Child(*sub.FindExact("deeper")).status(), RemoteDirectory::Status::kUnreadable);
    EXPECT_EQ(snapshot.Child(*sub.FindExact("empty dir")).status(), RemoteDirectory::Status::kListed);
    EXPECT_EQ(sub.FindExact("one")->size, 1);
}

TEST_F(RemoteSnapshotTest, AnUnreadableRootIsMarkedSo) {
    RemoteSnapshot missing;
    missing.Read(dir / "no such directory", kRemoteReadThreads, {});
    EXPECT_EQ(missing.Root().status(), RemoteDirectory::Status::kUnreadable);

    BuildTree(dir.path(), kTree);
    hook.refuse = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kListDirectory && SamePath(path, dir.path());
    };
    RemoteSnapshot refused;
    refused.Read(dir.path(), kRemoteReadThreads, {});
    EXPECT_EQ(refused.Root().status(), RemoteDirectory::Status::kUnreadable);
    EXPECT_TRUE(refused.Root().entries().empty());
}

TEST_F(RemoteSnapshotTest, AStopEndsTheReadingEarly) {
    BuildTree(dir.path(), kTree);
    std::atomic<int> requests{0};
    std::atomic<int> after_stop{0};
    hook.refuse = [&](FileOperation, const std::string&) {
        if (requests.load() > 2)
            ++after_stop;
        return false;
    };
    RemoteSnapshot snapshot;
    // Asked before every request: two requests are allowed, then the stop is seen.
    snapshot.Read(dir.path(), kRemoteReadThreads, [&] { return ++requests > 2; });
    EXPECT_FALSE(snapshot.complete());
    EXPECT_EQ(after_stop.load(), 0) << "no request once the stop was seen";
}

} // namespace
} // namespace brenvale

namespace brenvale {
namespace {

// Whether a link's target stays inside the tree, from its text and the depth of its folder: "/"
// in the table stands for the platform's separator.
TEST(LinkTargetTest, StaysInsideOnlyWhenItNeverClimbsAboveTheRootNorStepsBackAfterAName) {
    struct Case {
        const char* target;
        std::size_t depth;
        bool relative;
        bool inside;
    };
    const Case cases[] = {
        {"a.txt", 0, true, true},
        {"sub/b", 0, true, true},
        {"./a.txt", 0, true, true},
        {".", 0, true, true},
        {"../x", 1, true, true},                    // from a subfolder to a file of the root
        {"../../x", 2, true, true},                 //
        {"../../a/b", 3, true, true},               // up first, then down
        {"a/../b", 0, true, false},                 // a ".." after a name: "a" may be a link to anywhere
        {"x/../secret", 2, true, false},            //
        {"a/a/a/../../../unsafe2", 0, true, false}, // as rsync's own test of safe links has it
        {"./../x", 1, true, true},                  // "." is no name
        {"../x", 0, true, false},                   // beside the root
        {"..", 0, true, false},                     // the root's parent
        {"../../x", 1, true, false},                // out from a subfolder
        {"../remote/a.txt", 0, true, false},        // above the root on the way, whatever the end
        {"sub/../../x", 0, true, false},            //
        {"a/b/../../../x", 0, true, false},         //
        {"a/b/../../../x", 3, true, false},         // even where it would not climb above the root
        {"", 0, true, false},                       // no target at all
        {"a.txt", 0, false, false},                 // an absolute target names a place of its own
    };
    for (const Case& c : cases) {
        platform::LinkTarget target;
        target.is_link = true;
        target.relative = c.relative;
        target.text = c.target;
        std::replace(target.text.begin(), target.text.end(), '/', platform::kSeparator);
        EXPECT_EQ(RemoteSnapshot::LinkStaysInside(target, c.depth), c.inside)
            << "target " << c.target << " at depth " << c.depth;
    }
}

} // namespace
} // namespace brenvale
