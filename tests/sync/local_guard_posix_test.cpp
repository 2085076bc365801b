// What guards the local folder on Linux, shown with real mounts and real processes: a bind mount
// that gives one folder a second name is seen as overlap, and the lock of a run held by another
// process refuses a run until that process is killed.
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenvale::engine_test {
namespace {

constexpr int kNoNamespace = 77; // the child could not make a mount namespace of its own

// Exit statuses of the child that runs a case; each names what went wrong.
enum ChildResult { kRefused = 0, kNotSeen = 1, kNotRefused = 2, kMountFailed = 3 };

struct BindCase {
    const char* description;
    std::string source, target; // mount --bind source target
};

class BindMountTest : public EngineTest {
  protected:
    // Runs the check and a whole run in a child with a private mount namespace, where the source
    // folder also shows at the target; the mount goes with the child.
    int RunInNamespace(const BindCase& c) {
        const pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                _exit(kNoNamespace);
            if (mount(c.source.c_str(), c.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                _exit(kMountFailed);
            if (!DirectoriesOverlap(remote, local) || !DirectoriesOverlap(local, remote) ||
                PathRefusal(remote, local).kind != Refusal::kOverlap)
                _exit(kNotSeen);
            _exit(Sync().refusal == Refusal::kOverlap ? kRefused : kNotRefused);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
};

TEST_F(BindMountTest, AFolderWithASecondNameIsSeenAsOverlapAndTheRunTouchesNothing) {
    const std::string s = "/";
    const BindCase cases[] = {
        {"the local folder is a folder inside the remote one", remote + s + "sub", local},
        {"the remote folder is a folder inside the local one", local + s + "sub", remote},
        {"the remote folder shows inside the local one", remote, local + s + "sub"},
    };
    for (const BindCase& c : cases) {
        // Fresh trees for each case: both sides hold what the other lacks, so a run would change both.
        std::filesystem::remove_all(testing_support::Fs(remote));
        std::filesystem::remove_all(testing_support::Fs(local));
        BuildTree(remote, {{"a", "remote a"}, {"sub/b", "remote b"}, {"sub/deeper/c", "c"}});
        BuildTree(local, {{"only here", "l"}, {"sub/x", "local x"}, {"sub/y/z", "z"}});
        Freeze();
        const Snapshot remote_before = TakeSnapshot(remote), local_before = TakeSnapshot(local);
        const int result = RunInNamespace(c);
        if (result == kNoNamespace)
            GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(result, kRefused) << c.description
                                    << " (1: not seen as overlap, 2: the run was not refused, "
                                    << "3: the bind mount failed)";
        EXPECT_EQ(TakeSnapshot(remote), remote_before) << c.description;
        EXPECT_EQ(TakeSnapshot(local), local_before) << c.description;
    }
}

TEST_F(EngineTest, TheLockOfARunInAnotherProcessRefusesUntilThatProcessIsKilled) {
    Build({{"a", "a"}, {"sub/b", "b"}}, {{"extra", "stays while locked"}});
    const Snapshot local_before = TakeSnapshot(local);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The same platform call a run makes, held until the process is killed.
        platform::FolderLock::Result result;
        const std::unique_ptr<platform::FolderLock> lock = platform::FolderLock::Take(local, result);
        const char taken = result == platform::FolderLock::Result::kTaken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    ASSERT_GT(holder, 0);
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    EXPECT_EQ(taken, 'y');

    EXPECT_EQ(Sync(), Refused(Refusal::kLocalBusy, local));
    EXPECT_EQ(TakeSnapshot(local), local_before) << "a refused run touched the local folder";

    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(Sync(), Clean()) << "the lock of a killed process blocked the run";
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

} // namespace
} // namespace brenvale::engine_test
