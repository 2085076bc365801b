// The checks before a start, as tables: which pairs of paths overlap, and which refusal (with the
// path it names) a pair of paths gets, a run started anyway ending with the same refusal
// and touching nothing. A folder with a second name through a bind mount is in
// local_guard_posix_test.cpp, which needs a mount namespace of its own.
#include "sync/start_checks.h"

#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <system_error>

namespace brenvale::engine_test {
namespace {

using testing_support::Fs;

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A link to a folder, where the system lets the test make one.
bool MakeFolderLink(const std::string& target, const std::string& link) {
    std::error_code error;
    std::filesystem::create_directory_symlink(Fs(target), Fs(link), error);
    return !error;
}

// The path relative to the current directory; empty where there is none (another drive).
std::string Relative(const std::string& path) {
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(Fs(path), error);
    return error || relative.empty() || relative.is_absolute() ? std::string() : Utf8(relative);
}

// The top of the drive an absolute path lies on ("C:\\"), or "/".
std::string RootOf(const std::string& path) {
    return path.size() >= 3 && path[1] == ':' ? path.substr(0, 3) : std::string(1, platform::kSeparator);
}

TEST(DirectoriesOverlap, ComparesResolvedPaths) {
    testing_support::ScratchDir scratch;
    testing_support::BuildTree(scratch.path(), {{"remote/sub/", ""}, {"remote2/", ""}, {"local/", ""}});
    const std::string s(1, platform::kSeparator);
    const std::string r = scratch / "remote";
    const bool ignores_case = platform::SameEntryName("a", "A");
    const std::string relative_remote = Relative(r);
    testing_support::ScratchDir elsewhere; // holds a link to the scratch folder, outside it
    const std::string to_scratch = elsewhere / "to scratch";
    const bool links = MakeFolderLink(scratch.path(), to_scratch) &&
                       MakeFolderLink(scratch / "local", scratch / "remote2" + s + "to local");
    struct Case {
        std::string remote, local;
        bool overlap;
        std::function<bool()> arrange = [] { return true; }; // false: not possible here
    } const cases[] = {
        {r, scratch / "local", false},
        {r, scratch / "remote2", false}, // a common prefix of letters is not nesting
        {scratch / "remote2", r, false},
        {r, scratch / "remote2" + s + "sub", false},
        {r, r, true},
        {r, r + s, true},
        {r + s + s, r, true},
        {r, r + s + s + "sub", true},
        {r + s + "sub", r, true},
        {r + s, r + s + "sub" + s + s, true},
        {r, r + s + "not yet" + s + "made", true},
        {r, r + s + "sub" + s + ".." + s + ".." + s + "local", false},
        {r, scratch / "local" + s + ".." + s + "remote" + s + "." + s + "sub", true},
        {r, scratch.path() + s + "REMOTE" + s + "sub", ignores_case},
        {r, scratch.path(), true},
        {RootOf(r), r, true},
        {r, "", true},
        {"", r, true},
        {"", "", true},
        // Relative paths are taken against the current directory.
        {relative_remote, r + s + "sub", true, [&] { return !relative_remote.empty(); }},
        {r, relative_remote + s + "sub", true, [&] { return !relative_remote.empty(); }},
        {relative_remote, scratch / "local", false, [&] { return !relative_remote.empty(); }},
        // A second name through a link: the folder it leads to counts, not the link's own place.
        {r, to_scratch, true, [&] { return links; }},
        {to_scratch + s + "remote" + s + "sub", r, true, [&] { return links; }},
        {r, scratch / "remote2" + s + "to local", false, [&] { return links; }},
    };
    for (const Case& c : cases) {
        if (!c.arrange()) {
            std::cout << "[ SKIPPED  ] " << c.remote << " | " << c.local << ": not possible here\n";
            continue;
        }
        EXPECT_EQ(DirectoriesOverlap(c.remote, c.local), c.overlap) << c.remote << " | " << c.local;
    }
}

// Each pair of paths a run cannot use, with its refusal and the path it names: the front ends show
// it, and a run started anyway ends with it, touching nothing. The first refusal in the check's
// order wins. Pairs a run can use are refused by nothing.
struct RefusalCase {
    std::string remote, local;
    Refusal kind;
    std::string path;
    std::function<bool()> arrange = [] { return true; }; // false: not possible here
};

TEST_F(EngineTest, PathsARunCannotUseAreRefusedWithTheirReasonUntouched) {
    const std::string file = outside + sep + "a file";
    Build({{"a", "a"}, {"sub/b", "b"}}, {{"kept", "k"}}, {{"a file", "content"}, {"folder/", ""}});
    const std::string relative_local = Relative(local);
    const auto relative_possible = [&] { return !relative_local.empty(); };
    const std::string link_to_sub = outside + sep + "to sub";
    const std::string link_to_folder = outside + sep + "to folder";
    const bool links = MakeFolderLink(remote + sep + "sub", link_to_sub) &&
                       MakeFolderLink(outside + sep + "folder", link_to_folder);
    const auto links_possible = [&] { return links; };
    const std::vector<RefusalCase> cases = {
        {"", local, Refusal::kEmptyRemote, ""},
        {remote, "", Refusal::kEmptyLocal, ""},
        {"", "", Refusal::kEmptyRemote, ""},
        {remote, file, Refusal::kLocalNotFolder, file},
        {remote, file + sep, Refusal::kLocalNotFolder, file + sep},
        {remote, remote + sep + "a", Refusal::kLocalNotFolder, remote + sep + "a"}, // before the overlap
        {remote, local + sep + "missing" + sep + "new", Refusal::kLocalParentMissing,
         local + sep + "missing"},
        {remote, local + sep + "missing" + sep + "new" + sep + sep, Refusal::kLocalParentMissing,
         local + sep + "missing"},
        {remote, file + sep + "new", Refusal::kLocalParentMissing, file}, // the parent is a file
        {remote, relative_local + sep + "missing" + sep + "new", Refusal::kLocalParentMissing,
         local + sep + "missing", relative_possible},
        {remote, remote + sep + "sub", Refusal::kOverlap, ""},
        {remote, remote + sep + sep, Refusal::kOverlap, ""},
        {remote + sep + "sub", remote, Refusal::kOverlap, ""},
        {remote, remote + sep + "new", Refusal::kOverlap, ""}, // made inside the remote folder
        {remote, scratch.path(), Refusal::kOverlap, ""},
        {remote, RootOf(remote), Refusal::kOverlap, ""},
        {remote, link_to_sub, Refusal::kOverlap, "", links_possible},
        // What a run can use: the folder, one new level in it, the same with extra separators or
        // relative, a sibling whose name starts with the remote's, a link to a folder elsewhere.
        {remote, local, Refusal::kNone, ""},
        {remote, local + sep + "new", Refusal::kNone, ""},
        {remote + sep, local + sep + sep, Refusal::kNone, ""},
        {remote, relative_local, Refusal::kNone, "", relative_possible},
        {remote, remote + "2", Refusal::kNone, ""},
        {remote, link_to_folder, Refusal::kNone, "", links_possible},
    };
    Freeze(); // the links are part of what must not change
    const Snapshot local_before = TakeSnapshot(local);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.remote + " | " + c.local);
        if (!c.arrange()) {
            std::cout << "[ SKIPPED  ] " << c.remote << " | " << c.local << ": not possible here\n";
            continue;
        }
        const RefusalParts refusal = PathRefusal(c.remote, c.local);
        EXPECT_EQ(refusal.kind, c.kind) << testing::PrintToString(refusal);
        if (c.kind == Refusal::kNone)
            continue; // and a run would go ahead and change the local folder
        EXPECT_TRUE(SamePath(refusal.path, platform::CanonicalPath(c.path)) || refusal.path == c.path)
            << testing::PrintToString(refusal);
        Start(c.remote, c.local);
        EXPECT_EQ(WaitForEnd(), Refused(refusal.kind, refusal.path));
        EXPECT_EQ(result.refusal, refusal) << "the run refuses as the front ends do";
    }
    EXPECT_EQ(TakeSnapshot(local), local_before);
}

// A LOCAL typed as the bare separator: the top of the current drive (Windows) or of the tree. The
// checks answer (they once looped for ever on Windows): the root holds the remote folder when it
// lies on the root's drive, and may hold it through a mount otherwise (Wine's Z: holds C:).
TEST(PathRefusal, TheBareSeparatorAsLocalIsAnswered) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    testing_support::MakeDirectories(remote);
    const std::string separator(1, platform::kSeparator);
    const std::string root = platform::CanonicalPath(separator);
    const bool overlap = DirectoriesOverlap(remote, separator);
    if (RootOf(platform::CanonicalPath(remote)) == root) {
        EXPECT_TRUE(overlap) << root;
    }
    EXPECT_EQ(PathRefusal(remote, separator).kind, overlap ? Refusal::kOverlap : Refusal::kNone) << root;
}

} // namespace
} // namespace brenvale::engine_test
