// The exclusion list: patterns naming entries a run leaves alone on both sides, compiled once so
// that asking about an entry costs little, and the built-in list of system and desktop names.
//
// The syntax is that of .gitignore and rsync, without negation and without escapes:
//   *        any run of characters within one name (never "/")
//   ?        one character within one name (one UTF-8 character, not one byte)
//   [...]    one character of a set: [abc], ranges [a-z], a leading ! or ^ negates; "]" first is
//            one of the set; an unclosed "[" is a plain character. Inside a set every other
//            character stands for itself, which is how "*", "?", "[" or "\" are written plainly:
//            [*] [?] [[] [\]
//   **       a whole name of its own: "**/x" is x at any depth, "x/**" everything inside x (not
//            x itself), "a/**/b" b below a at any depth, a/b included. A "**" within a name
//            ("**.log") is a "*".
//   /x       a leading "/" anchors the pattern at the top of the tree.
//   a/b      a "/" anywhere but at the end anchors it too (a/b is the top's a/b only); a pattern
//            without one matches a name at any depth.
//   x/       a trailing "/" matches folders only.
//   "\" is a separator like "/" (how Windows users write paths); runs of separators are one.
// A pattern names one entry: an entry inside an excluded folder is not excluded by itself; the
// caller leaves the folder unentered. A leading "!" (negation elsewhere) is refused, not taken as
// a plain character, so that nobody believes an entry is kept that is in fact left out.
//
// Letters compare as the list's case rule says: byte for byte, or folded as the local file
// system folds them (platform::FoldedName: ASCII letters on POSIX, the system's upper case of each
// character on Windows). The built-in list always ignores letter case: the names it holds appear
// as "$Recycle.Bin" or "THUMBS.DB" on every volume a user may meet.
//
// Safe to ask from several threads at once once the patterns are in.
#pragma once

#include "sync/refusals.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brenvale {

// The systems' and the desktops' trash and recovery folders at the top of a volume, letter case
// aside: .Trash, .Trashes, .Trash-*, $RECYCLE.BIN, RECYCLER,
// System Volume Information, lost+found. Directly in the local or remote folder they are never
// read, copied or deleted, in every mode (IsTrashFolderName), and they lead the built-in patterns.
const std::vector<std::string_view>& TrashFolderNames();
bool IsTrashFolderName(std::string_view name);

// The built-in patterns, always in force unless the user turns them off: the trash folders above
// at the top of the trees, and the files Windows, macOS and Office leave beside the user's own:
// Thumbs.db  desktop.ini  .DS_Store  ~$*
std::vector<std::string> BuiltInExclusions();

// A file holding a list of patterns, one a line ("#" comments), read by the run.
struct ExclusionListFile {
    std::string path;
    bool may_be_missing = false; // a file that does not exist is an empty list, not a refusal
};

// What a run leaves alone on both sides (sync/exclusions.h has the syntax): the user's patterns one
// by one, lists of them in a text each (one a line, "#" comments) or in files the run reads, and
// the built-in list unless turned off.
struct ExclusionSetting {
    std::vector<std::string> patterns{};
    std::vector<std::string> lists{};
    bool built_in = true;
    std::vector<ExclusionListFile> files{};
};

// The most a list file may hold: a list of patterns, not a data file.
inline constexpr std::size_t kMostListBytes = 1 << 20;

// Reads setting.files in their order, each whole, and adds each text to setting.lists, the files
// then forgotten. A file that cannot be read (or holds more than kMostListBytes) or has a line that
// is no pattern refuses the run: kListUnreadable with the system's reason, or kListLineUnusable with
// the first such line; setting is then as it was. kNone when every file could be used.
RefusalParts ReadExclusionLists(ExclusionSetting& setting);

class Exclusions {
  public:
    // fold_case: whether letters compare as a file system that ignores letter case compares them
    // (the local file system's rule); the built-in list ignores it.
    explicit Exclusions(bool fold_case);
    // The list a setting gives: the built-in patterns first (unless turned off), then the user's.
    Exclusions(const ExclusionSetting& setting, bool fold_case);

    // Adds one pattern, as one line of a list gives it (a trailing "\r", trailing spaces and tabs
    // dropped; leading and inner spaces kept; "#" plain). False, with nothing added, for a
    // pattern that is empty, names nothing ("/") or starts with "!".
    bool Add(std::string_view pattern);

    // Adds the patterns of a UTF-8 text, one a line ("\n" or "\r\n"; a leading byte-order mark is
    // skipped). Blank lines and lines whose first character is "#" are comments. Returns the
    // numbers (from 1) of the lines refused, as Add refuses them.
    std::vector<std::size_t> AddLines(std::string_view text);

    // Adds BuiltInExclusions(), ignoring letter case.
    void AddBuiltIn();

    // The patterns in force, as given (trailing spaces dropped), in the order added.
    const std::vector<std::string>& Patterns() const { return texts_; }
    bool empty() const { return texts_.empty(); }

    // Whether the entry `name` in `folder` is excluded. folder is relative to the top of the tree:
    // "" at the top, else names joined by "/", with no "/" at either end.
    bool Excludes(std::string_view folder, std::string_view name, bool is_folder) const;

  private:
    // One name's pattern, compiled: literal runs, "?", "*" and sets.
    struct Glob {
        struct Token {
            enum class Kind : std::uint8_t { kLiteral, kOne, kAny, kSet } kind;
            std::string text;                               // kLiteral: the bytes to meet
            std::vector<std::pair<char32_t, char32_t>> set; // kSet: inclusive ranges
            bool negated = false;                           // kSet
        };
        std::vector<Token> tokens;
        std::string prefix, suffix; // the literal bytes every match starts and ends with
        std::size_t min_length = 0; // in bytes
        static Glob Compile(std::string_view text);
        bool Matches(std::string_view name) const;
    };

    // Where a name pattern applies, as bits: at any depth or at the top only, for any entry or
    // for folders only.
    enum Reach : std::uint8_t { kAnyDepth = 1, kAnyDepthFolders = 2, kTop = 4, kTopFolders = 8 };
    struct NameGlob {
        Glob glob;
        std::uint8_t reach;
    };
    class PathNames; // an entry's path as names, read in place
    // A pattern of several names, matched name by name against the folder's names and the entry's.
    struct PathPattern {
        std::vector<Glob> names;   // an empty Glob stands for "**"
        std::size_t min_depth = 0; // the names an entry's path needs at least ...
        std::size_t max_depth = 0; // ... and at most (SIZE_MAX with a "**")
        bool folders_only = false;
        // Whether names[from...] match the path's names from `position` on.
        bool Matches(std::size_t from, const PathNames& path, std::size_t position) const;
    };
    struct TransparentHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The patterns of one case rule.
    struct Compiled {
        std::unordered_map<std::string, std::uint8_t, TransparentHash, std::equal_to<>> literals;
        std::vector<NameGlob> name_globs;
        // For each name glob, the byte a name must end with (0-255), else start with (256-511),
        // else kAnyName: most globs are turned down on one byte, without looking further.
        static constexpr std::uint16_t kAnyName = 512;
        std::vector<std::uint16_t> name_glob_keys;
        std::vector<PathPattern> paths;
        bool empty() const { return literals.empty() && name_globs.empty() && paths.empty(); }
        void AddNameGlob(Glob glob, std::uint8_t reach);
        bool ExcludesName(std::string_view name, bool is_folder, bool at_top) const;
        bool HasPathFor(std::size_t depth) const;
        bool ExcludesPath(const PathNames& path, bool is_folder) const;
    };
    bool Add(std::string_view pattern, bool fold_case);

    bool fold_case_;
    std::vector<std::string> texts_;
    Compiled exact_;  // letters compared byte for byte
    Compiled folded_; // pattern and names folded before they are compared
};

} // namespace brenvale
