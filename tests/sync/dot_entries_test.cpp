// Which local entries whose names begin with "." a run keeps: only those inside a folder it removes
// because the remote side lacks it (with all they hold, and the folders above them); anywhere else
// such a name is like any other.
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

namespace brenvale::engine_test {
namespace {

TEST_F(EngineTest, NamesBeginningWithADotAreKeptOnlyInsideARemovedFolder) {
    Build({{"kept/a", "a"}}, {{".env", "e"},
                              {".git/HEAD", "h"},
                              {".git/objects/o", "o"},
                              {".git/.dotdir/f", "d"},
                              {".emptydot/", ""},
                              {"gone/.git/objects/o", "g"},
                              {"gone/.hidden", "hh"},
                              {"gone/sub/deeper/.keep", "k"},
                              {"gone/sub/deeper/file", "f"},
                              {"gone/plain/p", "p"},
                              {"kept/.cache/x/c", "c"},
                              {"kept/.envrc", "r"}});
    const Snapshot expected{
        // A folder the remote lacks, directly in the local folder: only its own dot entries stay.
        {".git", "dir"},
        {".git/.dotdir", "dir"},
        {".git/.dotdir/f", "file:d"},
        // Inside a removed folder: dot entries whole, and the folders above them.
        {"gone", "dir"},
        {"gone/.git", "dir"},
        {"gone/.git/objects", "dir"},
        {"gone/.git/objects/o", "file:g"},
        {"gone/.hidden", "file:hh"},
        {"gone/sub", "dir"},
        {"gone/sub/deeper", "dir"},
        {"gone/sub/deeper/.keep", "file:k"},
        // In a folder the remote has, a dot name is like any other.
        {"kept", "dir"},
        {"kept/a", "file:a"},
    };
    EXPECT_EQ(Sync(), Clean()) << "what the rule keeps is not a failure";
    EXPECT_EQ(TakeSnapshot(local), expected);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), expected) << "a second run keeps the same";
}

} // namespace
} // namespace brenvale::engine_test
