// The exclusion patterns as one table of entries and answers: where a pattern reaches (anchoring,
// "**", folders only), what "*", "?" and sets take, letter case both ways, the list's lines, and
// the built-in list.
#include "sync/exclusions.h"

#include "platform/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace brenvale {
namespace {

// Each row asks one question of a list built afresh, so no row's patterns leak into the next. The
// folder is the entry's parent below the top, with "/" between names and "" for the top itself;
// name is the entry's own last part.
TEST(Exclusions, AnswersEachEntryOfTheTable) {
    struct Case {
        const char* lines; // the list's text, one pattern a line
        // The parent path that anchored patterns are measured from: "/build" excludes build at
        // folder "" but not at folder "src".
        const char* folder;
        const char* name;
        // Needed because a trailing "/" and the built-in trash folders match folders only: "logs/"
        // excludes x/logs as a folder and not as a file, and "$RECYCLE.BIN" is left alone when it
        // is a file.
        bool is_folder;
        // Passed to the constructor and governs the user's patterns only. The built-in rows match
        // "THUMBS.DB" or "$RECYCLE.BIN" with this false, while the last two rows show a user's
        // "Build" still misses "build".
        bool fold_case;
        // When true, AddBuiltIn runs after the user's lines, so a row can hold both kinds of
        // pattern at once.
        bool built_in;
        // The expected answer of Excludes for this row.
        bool excluded;
    } const cases[] = {
        // Nothing in force.
        {"", "", "a", false, false, false, false},
        {"# only a comment\n\n   \n", "", "a", false, false, false, false},
        // A name without "/" matches at any depth, and only the whole name.
        {"build", "", "build", true, false, false, true},
        {"build", "a/b", "build", false, false, false, true},
        {"build", "", "build2", false, false, false, false},
        {"build", "build", "x", false, false, false, false},
        {"*.tmp", "a/b", "x.tmp", false, false, false, true},
        {"*.tmp", "", ".tmp", false, false, false, true},
        {"*.tmp", "", "x.tmp.txt", false, false, false, false},
        {"*", "a", "b", true, false, false, true},
        // A leading "/" anchors; so does a "/" inside.
        {"/build", "", "build", true, false, false, true},
        {"/build", "src", "build", true, false, false, false},
        {"doc/frotz", "doc", "frotz", false, false, false, true},
        {"doc/frotz", "a/doc", "frotz", false, false, false, false},
        {"/doc/frotz", "doc", "frotz", false, false, false, true},
        {"doc/*.txt", "doc", "a.txt", false, false, false, true},
        {"doc/*.txt", "doc/sub", "a.txt", false, false, false, false},
        {"docs\\old\\", "docs", "old", true, false, false, true},
        {"a//b", "a", "b", false, false, false, true},
        // A trailing "/" matches folders only.
        {"logs/", "x", "logs", true, false, false, true},
        {"logs/", "x", "logs", false, false, false, false},
        {"*.d/", "", "x.d", false, false, false, false},
        {"*.d/", "", "x.d", true, false, false, true},
        {"doc/frotz/", "doc", "frotz", false, false, false, false},
        {"doc/frotz/", "doc", "frotz", true, false, false, true},
        // "**" before, after and between names; within a name it is a "*".
        {"**/foo", "x/y", "foo", false, false, false, true},
        {"**/foo", "", "foo", false, false, false, true},
        {"**/a/b", "a", "b", false, false, false, true},
        {"**/a/b", "x/y/a", "b", false, false, false, true},
        {"**/a/b", "x/a/c", "b", false, false, false, false},
        {"a/**", "a", "x", false, false, false, true},
        {"a/**", "a/b/c", "x", false, false, false, true},
        {"a/**", "", "a", true, false, false, false},
        {"a/**", "b", "x", false, false, false, false},
        {"a/**/b", "a", "b", false, false, false, true},
        {"a/**/b", "a/x/y", "b", false, false, false, true},
        {"a/**/b", "x/a", "b", false, false, false, false},
        {"a/**/b", "a/x", "c", false, false, false, false},
        {"a/**/b/**/c", "a/x/b/y/z", "c", false, false, false, true},
        {"a/**/b/**/c", "a/x/y/z", "c", false, false, false, false},
        {"a/**/b/", "a/x", "b", false, false, false, false},
        {"a/**/9/z", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4/5/6/7/8/9", "z", false,
         false, false, true},
        {"**/5/6/*/8/9/z", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4/5/6/7/8/9", "z",
         false, false, false, true},
        {"**/5/*/8/9/z", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4/5/6/7/8/9", "z",
         false, false, false, false},
        {"**.log", "a", "x.log", false, false, false, true},
        {"**", "a/b", "c", false, false, false, true},
        {"/**", "a/b", "c", false, false, false, true},
        // "*" and "?" stay within one name.
        {"a/*", "a/b", "c", false, false, false, false},
        {"a/*", "a", "c", false, false, false, true},
        {"a*/c", "a/x", "c", false, false, false, false},
        {"a*/c", "ab", "c", false, false, false, true},
        {"a/?/c", "a/b", "c", false, false, false, true},
        {"a?c", "a", "c", false, false, false, false},
        // "*" tries every split, a character at a time.
        {"a*b*c", "", "aXbYbZc", false, false, false, true},
        {"a*b*c", "", "aXbYbZ", false, false, false, false},
        {"*??", "", "中", false, false, false, false},
        {"*??", "", "中文", false, false, false, true},
        // "?" and sets take one UTF-8 character.
        {"?.txt", "", "中.txt", false, false, false, true},
        {"??.txt", "", "中.txt", false, false, false, false},
        {"报告?.docx", "文档", "报告一.docx", false, false, false, true},
        {"[中文]件", "", "文件", false, false, false, true},
        {"[!中]件", "", "中件", false, false, false, false},
        {"[!中]件", "", "文件", false, false, false, true},
        {"[一-龥]", "", "好", false, false, false, true},
        {"[0-9][0-9].log", "", "07.log", false, false, false, true},
        {"[0-9][0-9].log", "", "a7.log", false, false, false, false},
        {"[^0-9]*", "", "x1", false, false, false, true},
        {"[^0-9]*", "", "1x", false, false, false, false},
        {"[]x]", "", "]", false, false, false, true},
        // Sets write the special characters plainly; an unclosed "[" is itself.
        {"[[]draft]*", "", "[draft] v2", false, false, false, true},
        {"[*]", "", "*", false, false, false, true},
        {"[*]", "", "x", false, false, false, false},
        {"a[\\]b", "", "a\\b", false, false, false, true},
        {"a[b", "", "a[b", false, false, false, true},
        // Spaces inside a pattern count; trailing ones are dropped.
        {"My Documents/", "", "My Documents", true, false, false, true},
        {"新建 文件夹", "a", "新建 文件夹", true, false, false, true},
        {"新建 文件夹", "a", "新建文件夹", true, false, false, false},
        {"notes.txt   ", "", "notes.txt", false, false, false, true},
        {" x", "", "x", false, false, false, false},
        {"a[ ]", "", "a ", false, false, false, true},
        // Letter case as the list's rule says.
        {"Build", "", "build", true, false, false, false},
        {"Build", "", "build", true, true, false, true},
        {"*.JPG", "x", "photo.jpg", false, true, false, true},
        {"*.JPG", "x", "photo.jpg", false, false, false, false},
        {"/Docs/*.TXT", "docs", "a.txt", false, true, false, true},
        {"/Docs/*.TXT", "docs", "a.txt", false, false, false, false},
        {"[A-C]*", "", "beta", false, true, false, true},
        {"中文.TXT", "", "中文.txt", false, true, false, true},
        // Lines: comments, blank lines, CRLF, a byte-order mark.
        {"# comment\n\nfoo\r\n", "", "foo", false, false, false, true},
        {"# comment\n\nfoo\r\n", "", "# comment", false, false, false, false},
        {"#foo", "", "#foo", false, false, false, false},
        {"foo\r\nbar\r\n", "a", "bar", false, false, false, true},
        {"foo\r\nbar\r\n", "a", "bar\r", false, false, false, false},
        {"\xEF\xBB\xBF"
         "foo",
         "", "foo", false, false, false, true},
        {"!keep.txt", "", "keep.txt", false, false, false, false},
        {"!keep.txt", "", "!keep.txt", false, false, false, false},
        // The built-in list: top-level system folders, desktop files at any depth, any case.
        {"", "", "$Recycle.Bin", true, false, true, true},
        {"", "", "$RECYCLE.BIN", true, false, true, true},
        {"", "sub", "$RECYCLE.BIN", true, false, true, false},
        {"", "", "$RECYCLE.BIN", false, false, true, false},
        {"", "", "System Volume Information", true, false, true, true},
        {"", "", "RECYCLER", true, false, true, true},
        {"", "", ".Trash-1000", true, false, true, true},
        {"", "", ".trash-1000", true, true, true, true},
        {"", "a", ".Trash-1000", true, false, true, false},
        {"", "", ".Trashes", true, false, true, true},
        {"", "", "lost+found", true, false, true, true},
        {"", "a", "lost+found", true, false, true, false},
        {"", "a/b", "Thumbs.db", false, false, true, true},
        {"", "a/b", "THUMBS.DB", false, false, true, true},
        {"", "", "thumbs.db.bak", false, false, true, false},
        {"", "a", "desktop.ini", false, false, true, true},
        {"", "a", ".DS_Store", false, false, true, true},
        {"", "docs/2024", "~$report.docx", false, false, true, true},
        {"", "docs/2024", "~report.docx", false, false, true, false},
        {"", "", "report.docx", false, false, true, false},
        // The user's patterns keep the list's rule beside the built-in ones.
        {"Build", "", "build", true, false, true, false},
        {"Build", "", "Build", true, false, true, true},
    };
    // Every row is checked even after one fails, and the message below names that row's patterns,
    // folder, name and flags.
    for (const Case& c : cases) {
        // The case rule is fixed here, before any pattern is added.
        Exclusions exclusions(c.fold_case);
        // The line numbers AddLines returns for refused lines are ignored here. The "!keep.txt"
        // rows show that a refused line excludes nothing, not even a name spelled exactly like it.
        exclusions.AddLines(c.lines);
        // Added after the user's lines; the final rows show this leaves the user's case rule in
        // force ("Build" against "build" stays false).
        if (c.built_in)
            exclusions.AddBuiltIn();
        // The message prints the full row so a failing case can be found in the table without
        // counting entries.
        EXPECT_EQ(exclusions.Excludes(c.folder, c.name, c.is_folder), c.excluded)
            << "patterns \"" << c.lines << "\", folder \"" << c.folder << "\", name \"" << c.name << "\""
            << (c.is_folder ? " (folder)" : " (file)") << (c.fold_case ? ", case folded" : "")
            << (c.built_in ? ", built-in list" : "");
    }
}

// Beyond ASCII, a case-folding list takes two names for one exactly when the file system does.
TEST(Exclusions, FoldsCaseAsTheFileSystemComparesNames) {
    // The expected answer is not written in the table but taken from platform::SameEntryName. The
    // test therefore holds whichever way the local file system's comparison treats these letters.
    struct Case {
        const char* pattern;
        const char* name;
        const char* name_matched; // the name the file system is asked to compare with the pattern's
        // The part of the pattern that name_matched lines up with. For "*Ж" against "дж", the "*"
        // takes "д", so only "ж" is compared with "Ж".
        const char* pattern_name;
    } const cases[] = {
        {"Ärger.txt", "ärger.txt", "ärger.txt", "Ärger.txt"},
        {"ΣΟΦΙΑ", "σοφια", "σοφια", "ΣΟΦΙΑ"},
        {"*Ж", "дж", "ж", "Ж"},
        {"中文", "中文", "中文", "中文"},
    };
    for (const Case& c : cases) {
        // true: case folding is on for every pattern this list takes.
        Exclusions exclusions(true);
        // Add reports whether the pattern was taken; a refused pattern would make the check below
        // meaningless, so the row stops there.
        ASSERT_TRUE(exclusions.Add(c.pattern));
        // Folder "" and a file, so anchoring and the folders-only rule play no part; only the
        // letters decide.
        EXPECT_EQ(exclusions.Excludes("", c.name, false),
                  platform::SameEntryName(c.name_matched, c.pattern_name))
            << c.pattern << " / " << c.name;
    }
}

// One list of trash folder names: the names a run never touches are the ones the built-in
// patterns exclude at the top, and nothing else.
TEST(TrashFolderNames, AreNeverTouchedAndExcludedByTheBuiltInList) {
    // Each name is checked two ways: by IsTrashFolderName, and as a top-level folder against a
    // list holding the built-in patterns alone.
    struct Case {
        const char* name;
        // ".Trash-" being true shows the numbered form accepts an empty suffix. ".Trash1" being
        // false shows the dash is required, while plain ".Trash" is a trash name of its own.
        bool trash;
    } const cases[] = {
        {".Trash", true},
        {".TRASH", true},
        {".Trashes", true},
        {".Trash-1000", true},
        {".trash-0", true},
        {"$Recycle.Bin", true},
        {"RECYCLER", true},
        {"lost+found", true},
        {"System Volume Information", true},
        {".Trash-", true},
        {".Trash1", false},
        {"Trash", false},
        {"lost+found2", false},
        {"$RECYCLE.BIN.old", false},
        {"", false},
    };
    // Case folding is off and no user patterns are added. Matches for ".TRASH" and ".trash-0"
    // therefore show the built-in patterns ignore letter case on their own.
    Exclusions built_in(false);
    built_in.AddBuiltIn();
    for (const Case& c : cases) {
        EXPECT_EQ(IsTrashFolderName(c.name), c.trash) << c.name;
        // The empty name is checked only against IsTrashFolderName; Excludes is never asked about
        // it.
        if (*c.name != '\0') {
            EXPECT_EQ(built_in.Excludes("", c.name, true), c.trash) << c.name;
        }
    }
    // Walks the shared list itself, so a name added there with no matching built-in pattern fails
    // here.
    for (const std::string_view name : TrashFolderNames()) {
        // An entry ending in "*" stands for a prefix followed by anything. It is tried with "1000"
        // appended, so "p*" becomes "p1000".
        const std::string example =
            name.back() == '*' ? std::string(name.substr(0, name.size() - 1)) + "1000" : std::string(name);
        EXPECT_TRUE(IsTrashFolderName(example)) << example;
        EXPECT_TRUE(built_in.Excludes("", example, true)) << example;
        // The same name one level down, inside "sub", must not be excluded: the built-in trash
        // patterns are anchored at the top.
        EXPECT_FALSE(built_in.Excludes("sub", example, true)) << "only at the top: " << example;
    }
}

// Checks which lines AddLines refuses, which it skips silently, and what Patterns keeps.
TEST(Exclusions, TellsTheLinesRefusedAndKeepsThePatternsAsGiven) {
    Exclusions exclusions(false);
    // A list with no patterns reports empty, the state the first rows of the table rely on.
    EXPECT_TRUE(exclusions.empty());
    // Tracing the lines: 1 "a" is taken, 2 "!b" refused, 3 blank and 4 "# c" skipped, 5 "/"
    // refused, 6 "d/  " taken as "d/", 7 a lone space skipped as blank, 8 "//\" refused. So the
    // refused lines are 2, 5 and 8, counted from 1, with the CRLF line ends counting as single
    // lines.
    EXPECT_THAT(exclusions.AddLines("a\n!b\n\n# c\n/\r\nd/  \r\n \n//\\"), testing::ElementsAre(2, 5, 8));
    // Only accepted patterns are kept, in order, with trailing spaces dropped and the trailing "/"
    // that marks folders-only kept.
    EXPECT_THAT(exclusions.Patterns(), testing::ElementsAre("a", "d/"));
    EXPECT_FALSE(exclusions.empty());
    exclusions.AddBuiltIn();
    // AddBuiltIn appends every entry of BuiltInExclusions after the user's two patterns.
    EXPECT_EQ(exclusions.Patterns().size(), 2 + BuiltInExclusions().size());
    // The last built-in pattern is the one the "~$report.docx" rows match and the "~report.docx"
    // row does not.
    EXPECT_EQ(exclusions.Patterns().back(), "~$*");
}

} // namespace
} // namespace brenvale
