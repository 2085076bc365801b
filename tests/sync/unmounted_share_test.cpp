// A share that is not mounted leaves its mount point an ordinary folder, usually empty. A run whose
// remote folder is such a mount point, or lies inside one, is refused as an unreadable remote
// before anything is touched; a mounted one, or a folder the table does not list, runs as always.
// The tables are read from files of the test's own (the test seam), and once for real: a private
// mount namespace with its own /etc/fstab.
#include "platform/mounts.h"

#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

namespace brenvale::engine_test {
namespace {

using testing_support::WriteFile;

// A path as the tables write it: blanks, tabs, newlines and backslashes as octal escapes.
std::string Escaped(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            escaped += octal;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string FstabLine(const std::string& mount_point, const std::string& type = "cifs") {
    return "//server/share\t" + Escaped(mount_point) + " " + type + "  credentials=/root/c,noauto 0 0\n";
}

std::string MountinfoLine(const std::string& mount_point) {
    return "36 35 0:31 / " + Escaped(mount_point) + " rw,relatime shared:1 - tmpfs tmpfs rw\n";
}

class UnmountedShareTest : public EngineTest {
  protected:
    void TearDown() override {
        platform::SetMountTablesForTesting("", "");
        EngineTest::TearDown();
    }

    // Writes both tables (the mount information only when given) and points the check at them.
    void UseTables(const std::string& fstab, const std::string* mountinfo) {
        WriteFile(fstab_file, fstab);
        if (mountinfo != nullptr)
            WriteFile(mountinfo_file, *mountinfo);
        platform::SetMountTablesForTesting(fstab_file, mountinfo_file);
    }

    const std::string fstab_file = scratch / "tables/fstab";
    const std::string mountinfo_file = scratch / "tables/mountinfo";
    const testing_support::TreeSpec local_tree{{"keep.txt", "k"}, {"dir/inner.txt", "i"}, {".hidden", "h"}};
};

// The remote folder is empty in every case: a run that is not refused empties the local tree.
TEST_F(UnmountedShareTest, AnUnmountedMountPointAtOrAboveTheRemoteIsRefused) {
    Build({});
    testing_support::MakeDirectories(scratch / "tables");
    testing_support::MakeDirectories(scratch / "my share/sub");
    testing_support::MakeDirectories(scratch / "linked/place");
    ASSERT_EQ(symlink((scratch / "linked").c_str(), (scratch / "link to linked").c_str()), 0);
    const std::string root_mount = MountinfoLine("/");
    struct Case {
        const char* what;
        std::string remote;
        std::string fstab;
        std::optional<std::string> mountinfo; // none: the mount information cannot be read
        bool refused;
    };
    const std::string comments = "# <file system> <mount point> <type> <options> <dump> <pass>\n\n"
                                 "UUID=1234 / ext4 errors=remount-ro 0 1\n"
                                 "/swapfile none swap sw 0 0\n/dev/sdb2 swap swap sw 0 0\n";
    const Case cases[] = {
        {"listed, not mounted", remote, comments + FstabLine(remote), root_mount, true},
        {"listed with a separator at its end", remote, FstabLine(remote + "//"), root_mount, true},
        {"listed, mounted", remote, FstabLine(remote), root_mount + MountinfoLine(remote), false},
        {"not listed", remote, comments + FstabLine(scratch / "elsewhere"), root_mount, false},
        {"an unmounted folder above it", remote, FstabLine(scratch.path()), root_mount, true},
        {"a mounted folder above it", remote, FstabLine(scratch.path()),
         root_mount + MountinfoLine(scratch.path()), false},
        {"a name with blanks, escaped", scratch / "my share/sub", FstabLine(scratch / "my share"), root_mount,
         true},
        {"a longer name is not a folder above", remote, FstabLine(remote + "x"), root_mount, false},
        {"only in a comment", remote,
         "# " + FstabLine(remote) + "tmpfs " + (scratch / "elsewhere") + " tmpfs defaults 0 0 # " + remote +
             "\n",
         root_mount, false},
        {"listed as a swap area", remote, "/dev/sdb2 " + remote + " swap sw 0 0\n", root_mount, false},
        {"mount information unreadable", remote, FstabLine(remote), std::nullopt, true},
        {"the root is always mounted", remote, FstabLine("/"), std::nullopt, false},
        {"listed through a link", scratch / "linked/place", FstabLine(scratch / "link to linked"), root_mount,
         true},
        {"the remote named through a link", scratch / "link to linked/place", FstabLine(scratch / "linked"),
         root_mount, true},
        {"reached through \"..\"", scratch / "my share/sub/../sub", FstabLine(scratch / "my share"),
         root_mount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::BuildTree(c.remote, {});
        BuildTree(local, local_tree);
        std::remove(mountinfo_file.c_str());
        UseTables(c.fstab, c.mountinfo ? &*c.mountinfo : nullptr);
        const Snapshot local_before = TakeSnapshot(local);
        const Snapshot remote_before = TakeSnapshot(c.remote);

        EXPECT_EQ(platform::InsideUnmountedMountPoint(c.remote), c.refused);
        Start(c.remote, local);
        if (c.refused) {
            EXPECT_EQ(WaitForEnd(), Refused(Refusal::kRemoteUnreadable, c.remote));
            EXPECT_EQ(result.refusal.why, ProgramReason::kShareNotMounted);
            EXPECT_EQ(TakeSnapshot(local), local_before) << "the local tree was touched";
        } else {
            EXPECT_EQ(WaitForEnd(), Clean());
            EXPECT_EQ(TakeSnapshot(local), Snapshot{})
                << "an empty remote that can be listed empties the local tree";
        }
        EXPECT_EQ(TakeSnapshot(c.remote), remote_before);
    }
}

// Child exit statuses of the namespace test.
constexpr int kPassed = 0, kNotPermitted = 77;

// The real tables: a private mount namespace in a child process, with a file of the test's own bound
// over /etc/fstab that lists the remote folder as a mount point. Unmounted, the run is refused;
// with a file system mounted there, it runs. The parent checks the local tree, which both share.
TEST_F(UnmountedShareTest, ThePrivateFstabOfAMountNamespace) {
    Build({}, local_tree);
    const Snapshot local_before = TakeSnapshot(local);
    struct stat system_fstab;
    if (stat("/etc/fstab", &system_fstab) != 0)
        GTEST_SKIP() << "no /etc/fstab to bind over";
    // Only the test's own line: the system's entries say nothing about the scratch folder.
    WriteFile(scratch / "fstab", "# the remote folder is a share\n" + FstabLine(remote, "nfs"));

    // Each child makes one whole run; what it returns is its exit status.
    const auto in_namespace = [&](const std::function<int()>& body) -> int {
        const pid_t child = fork();
        if (child == 0) {
            int status = kNotPermitted;
            if (unshare(CLONE_NEWNS) == 0 &&
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount((scratch / "fstab").c_str(), "/etc/fstab", nullptr, MS_BIND, nullptr) == 0)
                status = body();
            _exit(status);
        }
        int status = -1;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };

    const int unmounted = in_namespace([&] {
        if (!platform::InsideUnmountedMountPoint(remote))
            return 1;
        return Sync() == Refused(Refusal::kRemoteUnreadable, remote) &&
                       result.refusal.why == ProgramReason::kShareNotMounted
                   ? kPassed
                   : 3;
    });
    if (unmounted == kNotPermitted)
        GTEST_SKIP() << "a private mount namespace is not permitted here";
    EXPECT_EQ(unmounted, kPassed) << "1: not seen as unmounted, 3: the run was not refused";
    EXPECT_EQ(TakeSnapshot(local), local_before) << "the local tree was touched";

    const int mounted = in_namespace([&] {
        if (mount("tmpfs", remote.c_str(), "tmpfs", 0, "size=1m") != 0)
            return 4;
        WriteFile(remote + "/from the share.txt", "s");
        if (platform::InsideUnmountedMountPoint(remote))
            return 5;
        return Sync() == Clean() ? kPassed : 6;
    });
    EXPECT_EQ(mounted, kPassed) << "4: no tmpfs, 5: seen as unmounted, 6: the run did not end clean";
    EXPECT_EQ(TakeSnapshot(local), (Snapshot{{"from the share.txt", "file:s"}}));
}

} // namespace
} // namespace brenvale::engine_test
