// Paths and names as text: the separator, splitting a path, its absolute form and how two names
// compare. Every path is used as given, but that a run of separators inside a path means one
// separator (on Windows every absolute path reaches the system in its \\?\ form, so no length
// limits it). Nothing here changes the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

extern const char kSeparator; // '\\' on Windows, '/' on Linux

// The position of the last separator of a path, or npos.
std::size_t FindLastSeparator(std::string_view path);

// The path without the separators at its end; a root ("/", on Windows "C:\\") keeps its own.
std::string WithoutTrailingSeparators(std::string path);

// The folder above a path, with its separator ("/a/b" and "/a/b/" give "/a/", "C:\\a" gives
// "C:\\"); empty for a root or a single name.
std::string FolderAbove(std::string path);

// Appends a name (or names joined by the separator) to a full path, with one separator between
// them; a path that ends with one, as a root does, gets no second.
void AppendName(std::string& path, std::string_view name);

// Whether path is folder or lies inside it: whole names compared by SameEntryName, runs of
// separators as one ("/ab" is not inside "/a"). An empty folder holds nothing; an absolute path
// never lies inside a relative folder, nor a relative one inside an absolute folder.
bool IsAtOrBelow(std::string_view path, std::string_view folder);

// The names between separators, runs of separators counting as one ("a\\b\" gives a, b).
std::vector<std::string> SplitPath(std::string_view path);

// The absolute form of a path, with ".", "..", repeated separators and links resolved as far as
// the path exists; what does not exist yet is appended as written. Empty when it cannot be made.
std::string CanonicalPath(const std::string& path);

// Whether two names name the same entry: byte for byte on Linux, ignoring letter case on Windows.
bool SameEntryName(std::string_view a, std::string_view b);
// The order that goes with SameEntryName: negative, 0 or positive as a sorts before, with or after b.
int CompareEntryNames(std::string_view a, std::string_view b);
// A name as a file system that ignores letter case sees it: two names it takes for one entry
// give the same text (Windows: the system's upper case of each character; POSIX: ASCII letters,
// as vfat and exFAT fold them at the least).
std::string FoldedName(std::string_view name);
// Appends to key the one text of every name SameEntryName takes for this one, and of no other: the
// name as it is on Linux, FoldedName's on Windows. Keys of whole places join these with "/".
void AppendNameKey(std::string& key, std::string_view name);

} // namespace platform
