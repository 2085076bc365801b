// The exclusion list: compiling patterns into literal names, name globs and path patterns, and the
// question asked of every entry of both trees. See exclusions.h for the syntax.
#include "sync/exclusions.h"

#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace brenvale {
namespace {

// Marks a path pattern holding "**", which can match paths of any depth; HasPathFor and
// ExcludesPath compare an entry's depth against it.
constexpr std::size_t kNoDepthLimit = std::numeric_limits<std::size_t>::max();

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The bytes of the UTF-8 character starting at `at`: a byte that starts no well-formed character
// counts as one character of its own, so that any name has a length in characters.
std::size_t CharLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: anything below 0xC2 (ASCII, a continuation byte or an
    // overlong lead) is one byte; for example 0xC3, as in C3 A9, gives 2, and 0xE4 gives 3.
    const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    // A sequence cut off by the end of the text, or one whose later byte is not of the form
    // 10xxxxxx (checked below), falls back to a single byte.
    if (length == 1 || at + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// The character starting at `at` and its length in bytes; a stray byte gives a value no
// character has, so that it falls in no range of characters.
char32_t DecodeChar(std::string_view text, std::size_t at, std::size_t& length) {
    length = CharLength(text, at);
    // Stray bytes map above 0x10FFFF, beyond every code point, so no range of real characters
    // holds them, yet the same stray byte written in a set still matches itself.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1)
        return lead < 0x80 ? char32_t{lead} : char32_t{0x110000} + lead;
    // The mask keeps the lead's payload bits, 0x1F for two bytes, 0x0F for three and 0x07 for
    // four, and each later byte adds six bits.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// Where the set starting with the "[" at `open` ends (just past its "]"), or npos when the "[" is
// not closed and so stands for itself.
std::size_t SetEnd(std::string_view text, std::size_t open) {
    std::size_t i = open + 1;
    if (i < text.size() && (text[i] == '!' || text[i] == '^'))
        ++i;
    // Skipping a negation mark and then a first "]" makes "[]]" and "[!]]" sets holding "]": for
    // "[]]" the search starts at index 2 and the set ends at 3.
    if (i < text.size() && text[i] == ']') // a "]" first is one of the set
        ++i;
    // With no later "]", npos tells callers to take the "[" as a plain character.
    const std::size_t close = text.find(']', i);
    return close == std::string_view::npos ? close : close + 1;
}

// A text as the folded patterns see it. ASCII text, most names, folds alike everywhere and is
// folded here, on the stack when it is short; other text is folded as the local file system folds
// names.
class FoldedText {
  public:
    explicit FoldedText(std::string_view text) {
        // Pure ASCII is folded here to upper case, alike on every platform; any byte of 0x80 or
        // more sends the whole text to platform::FoldedName.
        const bool ascii = std::none_of(text.begin(), text.end(),
                                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        char* out = nullptr;
        if (!ascii) {
            other_ = platform::FoldedName(text);
        } else if (text.size() <= short_.size()) {
            // ASCII text of up to 128 bytes is folded into the inline buffer with no allocation;
            // longer ASCII text is folded into other_.
            out = short_.data();
        } else {
            other_.resize(text.size());
            out = other_.data();
        }
        if (out) {
            for (std::size_t i = 0; i < text.size(); ++i)
                out[i] = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
            // In this branch other_ stays empty only when the inline buffer was written, which
            // picks the storage the view points into.
            view_ = other_.empty() ? std::string_view(short_.data(), text.size()) : std::string_view(other_);
        } else {
            view_ = other_;
        }
    }
    // Copying is deleted because view_ may point into this object's own short_ buffer, and a copy
    // would still point at the original.
    FoldedText(const FoldedText&) = delete;
    FoldedText& operator=(const FoldedText&) = delete;
    std::string_view view() const { return view_; }

  private:
    std::array<char, 128> short_;
    std::string other_;
    std::string_view view_;
};

// The names of a pattern between separators, a set's inner characters never taken for one.
std::vector<std::string_view> SplitPattern(std::string_view text) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // Runs of separators and separators at either end give no empty names, so "/a//b/" splits into
    // "a" and "b"; a closed set is stepped over whole, so "[/]x" stays one name.
    for (std::size_t i = 0; i <= text.size();) {
        if (i == text.size() || IsSeparator(text[i])) {
            if (i > start)
                names.push_back(text.substr(start, i - start));
            start = ++i;
        } else if (text[i] == '[') {
            const std::size_t end = SetEnd(text, i);
            // An unclosed "[" is a plain character, so the scan moves on by one byte.
            i = end == std::string_view::npos ? i + 1 : end;
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace

// An entry's path as names: its folder's, then its own, split once per question (on the stack but
// for deep paths).
class Exclusions::PathNames {
  public:
    // The folder is split at each "/" and the entry's own name is pushed last; an empty folder
    // gives the name alone, so size() is the entry's depth from the top.
    PathNames(std::string_view folder, std::string_view name) {
        for (std::size_t start = 0; !folder.empty();) {
            const std::size_t end = folder.find('/', start);
            Push(folder.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        Push(name);
    }
    PathNames(const PathNames&) = delete;
    PathNames& operator=(const PathNames&) = delete;
    std::size_t size() const { return size_; }
    // Once deeper_ holds anything it holds every name, so indexing never mixes the two stores.
    std::string_view operator[](std::size_t i) const { return deeper_.empty() ? shallow_[i] : deeper_[i]; }

  private:
    void Push(std::string_view name) {
        // On the 17th name the 16 names so far are copied into deeper_, which then takes every
        // further name as well.
        if (size_ == shallow_.size())
            deeper_.assign(shallow_.begin(), shallow_.end());
        if (size_ >= shallow_.size())
            deeper_.push_back(name);
        else
            shallow_[size_] = name;
        ++size_;
    }
    std::array<std::string_view, 16> shallow_;
    std::vector<std::string_view> deeper_;
    std::size_t size_ = 0;
};

const std::vector<std::string_view>& TrashFolderNames() {
    static const std::vector<std::string_view> names = {
        ".Trash",    ".Trashes", ".Trash-*", "$RECYCLE.BIN", "RECYCLER", "System Volume Information",
        "lost+found"};
    return names;
}

bool IsTrashFolderName(std::string_view name) {
    // Letter case aside whatever the file system: these names are the systems' own.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only ASCII letters are lowered, and every listed trash name is ASCII.
    const auto same = [&lower](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lower(a[i]) != lower(b[i]))
                return false;
        return true;
    };
    for (const std::string_view trash : TrashFolderNames()) {
        // A trailing "*" marks a prefix: ".trash-1000" matches ".Trash-*", and so does ".Trash-"
        // itself, because the rest may be empty.
        if (trash.back() == '*') {
            const std::string_view prefix = trash.substr(0, trash.size() - 1);
            if (name.size() >= prefix.size() && same(name.substr(0, prefix.size()), prefix))
                return true;
        } else if (same(name, trash)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> BuiltInExclusions() {
    std::vector<std::string> patterns;
    // Each trash name becomes "/name/", anchored at the top and for folders only, for example
    // "/$RECYCLE.BIN/".
    for (const std::string_view trash : TrashFolderNames())
        patterns.push_back("/" + std::string(trash) + "/");
    // These file names carry no separator, so they apply at any depth.
    for (const char* file : {"Thumbs.db", "desktop.ini", ".DS_Store", "~$*"})
        patterns.emplace_back(file);
    return patterns;
}

Exclusions::Glob Exclusions::Glob::Compile(std::string_view text) {
    using Kind = Glob::Token::Kind;
    Glob glob;
    auto add = [&glob](Kind kind) -> Glob::Token& {
        glob.tokens.push_back(Glob::Token{kind, {}, {}, false});
        return glob.tokens.back();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t set_end = c == '[' ? SetEnd(text, i) : std::string_view::npos;
        if (c == '*') {
            // Consecutive stars merge into one kAny token, so "**" inside a name acts as "*" and
            // adds no further backtracking.
            if (glob.tokens.empty() || glob.tokens.back().kind != Kind::kAny)
                add(Kind::kAny);
            ++i;
        } else if (c == '?') {
            add(Kind::kOne);
            // min_length counts one byte for each "?" or set, the least any character takes;
            // literal bytes count one each.
            ++glob.min_length;
            ++i;
        } else if (set_end != std::string_view::npos) {
            Glob::Token& set = add(Kind::kSet);
            std::size_t at = i + 1;
            // close indexes the set's "]". The characters in between are decoded as UTF-8, so
            // ranges compare code points rather than bytes.
            const std::size_t close = set_end - 1;
            if (text[at] == '!' || text[at] == '^') {
                set.negated = true;
                ++at;
            }
            while (at < close) {
                std::size_t length = 0;
                const char32_t low = DecodeChar(text, at, length);
                at += length;
                char32_t high = low;
                // A "-" makes a range only when a character follows it before the "]"; in "[a-]"
                // the "-" is a member on its own.
                if (at + 1 < close && text[at] == '-') {
                    high = DecodeChar(text, at + 1, length);
                    at += 1 + length;
                }
                set.set.emplace_back(low, high);
            }
            ++glob.min_length;
            i = set_end;
        } else {
            if (glob.tokens.empty() || glob.tokens.back().kind != Kind::kLiteral)
                add(Kind::kLiteral);
            glob.tokens.back().text += c;
            ++glob.min_length;
            ++i;
        }
    }
    // prefix and suffix are the leading and trailing literal runs. A glob of one literal token
    // gets only a prefix, so its suffix stays empty.
    if (!glob.tokens.empty() && glob.tokens.front().kind == Kind::kLiteral)
        glob.prefix = glob.tokens.front().text;
    if (glob.tokens.size() > 1 && glob.tokens.back().kind == Kind::kLiteral)
        glob.suffix = glob.tokens.back().text;
    return glob;
}

bool Exclusions::Glob::Matches(std::string_view name) const {
    using Kind = Token::Kind;
    // A glob of one literal is exactly that text, which prefix holds. Add sends such single names
    // to the literal map, so this case serves names inside path patterns.
    if (tokens.size() == 1 && tokens.front().kind == Kind::kLiteral)
        return name == prefix;
    // The cheap checks come first: "*.log" has suffix ".log" and min_length 4, so "log" and
    // "a.txt" fail here without walking the tokens.
    if (name.size() < min_length || name.compare(0, prefix.size(), prefix) != 0 ||
        (!suffix.empty() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0))
        return false;
    // Left to right; on a mismatch the last "*" takes one more character and the rest is tried
    // again (an earlier "*" never needs to: the last one covers whatever it would take).
    std::size_t t = 0, at = 0;
    std::size_t star_token = std::string::npos, star_at = 0;
    for (;;) {
        if (t == tokens.size()) {
            if (at == name.size())
                return true;
        } else {
            const Token& token = tokens[t];
            if (token.kind == Kind::kAny) {
                // A trailing "*" takes whatever is left of the name, even nothing.
                if (t + 1 == tokens.size())
                    return true;
                // This remembers where to resume: the token after the star, and the name position
                // the star began taking from.
                star_token = ++t;
                star_at = at;
                continue;
            }
            // compare stops at the name's end, so a literal running past it compares unequal and
            // falls through to backtracking.
            if (token.kind == Kind::kLiteral && name.compare(at, token.text.size(), token.text) == 0) {
                at += token.text.size();
                ++t;
                continue;
            }
            if (token.kind == Kind::kOne && at < name.size()) {
                at += CharLength(name, at);
                ++t;
                continue;
            }
            if (token.kind == Kind::kSet && at < name.size()) {
                std::size_t length = 0;
                const char32_t c = DecodeChar(name, at, length);
                const bool in_set = std::any_of(token.set.begin(), token.set.end(), [c](const auto& range) {
                    return range.first <= c && c <= range.second;
                });
                // in_set differing from negated means the character is accepted: either a member
                // of a plain set or a non-member of a negated one.
                if (in_set != token.negated) {
                    at += length;
                    ++t;
                    continue;
                }
            }
        }
        // There is nothing left to try when no star has been seen, or when the star already takes
        // the whole rest of the name.
        if (star_token == std::string::npos || star_at >= name.size())
            return false;
        // The star takes one more whole character. For "*a" against "ba", the star first takes
        // nothing and "a" fails on "b"; the star then takes "b" and "a" matches.
        star_at += CharLength(name, star_at);
        at = star_at;
        t = star_token;
    }
}

Exclusions::Exclusions(bool fold_case) : fold_case_(fold_case) {}

// A user's pattern follows the list's own case rule.
bool Exclusions::Add(std::string_view pattern) { return Add(pattern, fold_case_); }

void Exclusions::AddBuiltIn() {
    // Built-in patterns always go to the folded set, whatever fold_case_ is.
    for (const std::string& pattern : BuiltInExclusions())
        Add(pattern, true);
}

std::vector<std::size_t> Exclusions::AddLines(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A byte-order mark at the very start is dropped so that it cannot become part of the first
    // pattern.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::vector<std::size_t> refused;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line needs no "\n", and a final "\n" ends the loop without an extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines are counted too, so the numbers returned are the text's own line
        // numbers.
        ++number;
        // A line of only spaces, tabs and "\r" is blank. "#" counts only as the very first
        // character, so " #x" is a pattern.
        const bool blank = line.find_first_not_of(" \t\r") == std::string_view::npos;
        if (!blank && line.front() != '#' && !Add(line))
            refused.push_back(number);
    }
    return refused;
}

bool Exclusions::Add(std::string_view pattern, bool fold_case) {
    const std::size_t last = pattern.find_last_not_of(" \t\r");
    // Only trailing spaces, tabs and "\r" are dropped; a line of nothing else becomes empty and is
    // refused.
    const std::string_view text = pattern.substr(0, last == std::string_view::npos ? 0 : last + 1);
    if (text.empty() || text.front() == '!')
        return false;
    // compared is an owned copy because the FoldedText temporary dies here. The names split below
    // are views into it, and Glob::Compile copies out whatever it keeps before Add returns.
    const std::string compared(fold_case ? FoldedText(text).view() : text);
    std::vector<std::string_view> names = SplitPattern(compared);
    // A pattern of separators only, such as "/" or "\", names nothing and is refused before
    // anything is stored.
    if (names.empty())
        return false;
    // "**" next to "**" adds nothing; "**/x" is x at any depth.
    names.erase(std::unique(names.begin(), names.end(),
                            [](std::string_view a, std::string_view b) { return a == "**" && b == "**"; }),
                names.end());
    // Folders-only is read from the trimmed text, because SplitPattern drops the trailing
    // separator from the names.
    const bool folders_only = IsSeparator(text.back());
    // Several names are matched from the top, so only a single name asks whether it is anchored.
    bool anchored = IsSeparator(text.front());
    if (names.size() == 2 && names.front() == "**") {
        names.erase(names.begin());
        anchored = false;
    }
    Compiled& into = fold_case ? folded_ : exact_;
    if (names.size() == 1 && !(anchored && names.front() == "**")) {
        // For example, "/build/" gives kTopFolders and "*.log" gives kAnyDepth. The bits of
        // several patterns with the same literal text are OR'd together in the map.
        const std::uint8_t reach =
            anchored ? (folders_only ? kTopFolders : kTop) : (folders_only ? kAnyDepthFolders : kAnyDepth);
        Glob glob = Glob::Compile(names.front());
        if (glob.tokens.size() == 1 && glob.tokens.front().kind == Glob::Token::Kind::kLiteral)
            into.literals[glob.tokens.front().text] |= reach;
        else
            into.AddNameGlob(std::move(glob), reach);
    } else {
        PathPattern path;
        path.folders_only = folders_only;
        for (std::string_view name : names) {
            if (name == "**") {
                path.names.emplace_back(); // no tokens: any number of folders
                path.max_depth = kNoDepthLimit;
            } else {
                path.names.push_back(Glob::Compile(name));
                ++path.min_depth;
                if (path.max_depth != kNoDepthLimit)
                    ++path.max_depth;
            }
        }
        if (names.back() == "**") // "x/**" is what is inside x, never x itself
            ++path.min_depth;
        into.paths.push_back(std::move(path));
    }
    // The pattern is stored trimmed and unfolded, and only once every check above has passed.
    texts_.emplace_back(text);
    return true;
}

bool Exclusions::PathPattern::Matches(std::size_t from, const PathNames& path, std::size_t position) const {
    for (std::size_t i = from;; ++i, ++position) {
        // Both sides must run out together, so the pattern's names must use up the whole path.
        if (i == names.size())
            return position == path.size();
        if (position == path.size())
            return false;
        if (names[i].tokens.empty()) { // "**": no folder, one, or more
            if (i + 1 == names.size())
                return true;
            for (std::size_t at = position; at < path.size(); ++at)
                if (Matches(i + 1, path, at))
                    return true;
            return false;
        }
        if (!names[i].Matches(path[position]))
            return false;
    }
}

void Exclusions::Compiled::AddNameGlob(Glob glob, std::uint8_t reach) {
    // For example, "*.log" is keyed 'g', "tmp*" is keyed 256 + 't', and "*" gets kAnyName.
    name_glob_keys.push_back(!glob.suffix.empty()   ? static_cast<unsigned char>(glob.suffix.back())
                             : !glob.prefix.empty() ? 256 + static_cast<unsigned char>(glob.prefix.front())
                                                    : kAnyName);
    name_globs.push_back(NameGlob{std::move(glob), reach});
}

bool Exclusions::Compiled::ExcludesName(std::string_view name, bool is_folder, bool at_top) const {
    // kAnyDepth fits every entry and kAnyDepthFolders any folder; kTop and kTopFolders also need
    // the entry to sit directly in the top folder.
    auto reaches = [is_folder, at_top](std::uint8_t reach) {
        return (reach & kAnyDepth) || (is_folder && (reach & kAnyDepthFolders)) ||
               (at_top && ((reach & kTop) || (is_folder && (reach & kTopFolders))));
    };
    // The lookup takes the string_view directly through the transparent hash and equal_to<>, so no
    // string is built.
    if (!literals.empty()) {
        const auto found = literals.find(name);
        if (found != literals.end() && reaches(found->second))
            return true;
    }
    // An empty name has no first or last byte to key on.
    if (name.empty())
        return false;
    const std::uint16_t last = static_cast<unsigned char>(name.back());
    const std::uint16_t first = 256 + static_cast<unsigned char>(name.front());
    for (std::size_t i = 0; i < name_globs.size(); ++i) {
        const std::uint16_t key = name_glob_keys[i];
        // A key that is neither the name's last byte, nor 256 plus its first byte, nor kAnyName
        // turns the glob down without running it.
        if ((key == last || key == first || key == kAnyName) && reaches(name_globs[i].reach) &&
            name_globs[i].glob.Matches(name))
            return true;
    }
    return false;
}

// This lets Excludes skip splitting the path when no pattern's depth range holds this depth.
bool Exclusions::Compiled::HasPathFor(std::size_t depth) const {
    return std::any_of(paths.begin(), paths.end(), [depth](const PathPattern& path) {
        return path.min_depth <= depth && depth <= path.max_depth;
    });
}

bool Exclusions::Compiled::ExcludesPath(const PathNames& path, bool is_folder) const {
    const std::size_t depth = path.size();
    for (const PathPattern& pattern : paths) {
        if (depth < pattern.min_depth || depth > pattern.max_depth || (pattern.folders_only && !is_folder))
            continue;
        // The entry's own name first: most entries fail on it at once.
        const Glob& last = pattern.names.back();
        // A trailing "**" has no tokens and cannot be pre-checked this way, so it goes straight to
        // the full match.
        if (!last.tokens.empty() && !last.Matches(path[depth - 1]))
            continue;
        if (pattern.Matches(0, path, 0))
            return true;
    }
    return false;
}

bool Exclusions::Excludes(std::string_view folder, std::string_view name, bool is_folder) const {
    // texts_ holds every accepted pattern, so an empty list answers at once.
    if (texts_.empty())
        return false;
    const bool at_top = folder.empty();
    // Names are checked first, byte for byte and then folded. The name is folded only when folded
    // patterns exist, and only once, since it is reused for the path step.
    if (!exact_.empty() && exact_.ExcludesName(name, is_folder, at_top))
        return true;
    std::optional<FoldedText> folded_name;
    if (!folded_.empty()) {
        folded_name.emplace(name);
        if (folded_.ExcludesName(folded_name->view(), is_folder, at_top))
            return true;
    }
    if (exact_.paths.empty() && folded_.paths.empty())
        return false;
    // The depth counts the folder's names plus the entry's own: folder "a/b" holds one "/", so its
    // entries have depth 3.
    const std::size_t depth =
        folder.empty() ? 1 : static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/')) + 2;
    // PathNames is built only when some exact path pattern could fit this depth.
    if (exact_.HasPathFor(depth) && exact_.ExcludesPath(PathNames(folder, name), is_folder))
        return true;
    if (!folded_.HasPathFor(depth))
        return false;
    // folded_name was filled above, because folded_ has path patterns here and so is not empty.
    const FoldedText folded_folder(folder);
    return folded_.ExcludesPath(PathNames(folded_folder.view(), folded_name->view()), is_folder);
}

// The order is built-in patterns, then single patterns, then list texts, and Patterns() keeps it.
// Refusals from Add and AddLines are not reported here, so a refused pattern is simply absent.
Exclusions::Exclusions(const ExclusionSetting& setting, bool fold_case) : Exclusions(fold_case) {
    if (setting.built_in)
        AddBuiltIn();
    for (const std::string& pattern : setting.patterns)
        Add(pattern);
    for (const std::string& list : setting.lists)
        AddLines(list);
}

namespace {

// Line n (from 1) of a list's text, without its line end: the line AddLines refused.
std::string ListLine(std::string_view text, std::size_t n) {
    std::size_t begin = 0;
    // This skips n-1 line ends; a text with fewer lines gives an empty string.
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            return {};
        begin = end + 1;
    }
    // For the last line, find gives npos and substr runs to the end of the text.
    std::string_view line = text.substr(begin, text.find('\n', begin) - begin);
    // The "\r" of a "\r\n" line end is dropped, matching how Add trims the line.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return std::string(line);
}

} // namespace

RefusalParts ReadExclusionLists(ExclusionSetting& setting) {
    std::vector<std::string> texts;
    for (const ExclusionListFile& file : setting.files) {
        platform::EntryIdentity identity;
        // Only a file that may be missing is checked for absence first; any other file goes
        // straight to ReadTextFile, and if that read fails the run is refused.
        if (file.may_be_missing &&
            platform::ReadIdentity(file.path, identity) == platform::ReadStatus::kMissing)
            continue;
        std::string text;
        if (!platform::ReadTextFile(file.path, text, kMostListBytes))
            return RefusalOf(Refusal::kListUnreadable, file.path, platform::LastErrorText());
        // A throwaway list checks the text. Only which lines Add refuses matters here, and the
        // first refused line is reported along with its text.
        if (const std::vector<std::size_t> refused = Exclusions(false).AddLines(text); !refused.empty()) {
            RefusalParts refusal = RefusalOf(Refusal::kListLineUnusable, file.path);
            refusal.line = refused.front();
            refusal.line_text = ListLine(text, refused.front());
            return refusal;
        }
        texts.push_back(std::move(text));
    }
    // setting changes only here, after every file has passed, so a refusal above leaves it
    // untouched.
    setting.files.clear();
    for (std::string& text : texts)
        setting.lists.push_back(std::move(text));
    return {};
}

} // namespace brenvale
