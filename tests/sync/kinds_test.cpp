// The same name on both sides is the same entry only when it is of the same kind: a file of the
// same size, a link to the same target, a folder. Any other local entry makes way for what the
// remote side has, in one run, and the next run finds nothing to do.
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <system_error>

namespace brenvale::engine_test {
namespace {

using testing_support::Fs;

// One side's entry "x": "file:<content>", "dir", "dir+keep" (a folder holding ".keep", which the
// removal of a folder keeps) or "link:<target>".
bool MakeEntry(const std::string& folder, const std::string& spec) {
    const std::string path = folder + platform::kSeparator + "x";
    std::error_code error;
    if (spec.rfind("file:", 0) == 0) {
        testing_support::WriteFile(path, spec.substr(5));
    } else if (spec == "dir" || spec == "dir+keep") {
        testing_support::MakeDirectories(path);
        testing_support::WriteFile(path + platform::kSeparator + "inside", "in");
        if (spec == "dir+keep")
            testing_support::WriteFile(path + platform::kSeparator + ".keep", "");
    } else if (spec.rfind("link:", 0) == 0) {
        std::filesystem::create_symlink(spec.substr(5), Fs(path), error);
    }
    return !error;
}

class KindsTest : public EngineTest {};

TEST_F(KindsTest, AnEntryOfAnotherKindMakesWayInOneRun) {
    struct Case {
        const char* remote;
        const char* local;
        bool clean; // false: the local entry cannot make way, which is a failure
    };
    const Case cases[] = {
        {"file:123456789", "link:abcdefghi", true}, // a link whose target is as long as the file
        {"link:sibling.t", "file:123456789", true}, // a file as long as the link's target
        {"link:sibling.t", "link:another.t", true}, // targets of the same length
        {"link:sibling.t", "link:sibling.t", true}, // the same link
        {"dir", "file:", true},                     // an empty file where a folder belongs
        {"file:", "dir", true},                     // a folder where an empty file belongs
        {"file:", "dir+keep", false},               // ... that cannot go: it keeps ".keep"
        {"file:abc", "file:xyz", true},             // the same size: the same file
        {"file:abc", "file:abcd", true},
    };
    bool links = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remote) + " over " + c.local);
        std::error_code error;
        std::filesystem::remove_all(Fs(remote), error);
        std::filesystem::remove_all(Fs(local), error);
        Build({{"sibling.t", "s"}});
        testing_support::MakeDirectories(local);
        if (!MakeEntry(remote, c.remote) || !MakeEntry(local, c.local)) {
            links = false; // the system makes no links here
            continue;
        }
        Freeze();
        const Ending end = Sync();
        if (c.clean) {
            EXPECT_EQ(end, Clean());
            Snapshot wanted = TakeSnapshot(remote);
            if (std::string(c.remote) == "file:abc" && std::string(c.local) == "file:xyz")
                wanted["x"] = "file:xyz"; // files of one size are the same file
            EXPECT_EQ(TakeSnapshot(local), wanted);
        } else {
            EXPECT_EQ(end, Failures(1));
        }
        const Snapshot after = TakeSnapshot(local);
        EXPECT_EQ(Sync(), end) << "the next run ends the same way";
        EXPECT_EQ(TakeSnapshot(local), after) << "and changes nothing";
    }
    if (!links)
        GTEST_SKIP() << "the system makes no links here: the link cases were left out";
}

} // namespace
} // namespace brenvale::engine_test
