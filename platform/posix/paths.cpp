// Path resolution on POSIX systems: realpath for the part that exists, lexical for the rest.
#include "platform/paths.h"
#include "platform/file_system.h"
#include "platform/posix/at_path.h"
#include "platform/test_seams.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Returns an empty string when getcwd fails, so CanonicalPath then builds "/" + path and resolves
// a relative path as if from the root.
std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace

// Walks the names one at a time: while every prefix so far exists, realpath replaces the prefix
// with its resolved form, following links; from the first missing name on, names are appended as
// written and ".." only drops the last name. Example: "/tmp/l/new/../x" with l linking to /data
// gives "/data", then "/data/new" (missing), then "/data", then "/data/x". An empty path gives an
// empty result.
std::string CanonicalPath(const std::string& path) {
    if (path.empty())
        return {};
    std::string absolute = path[0] == '/' ? path : CurrentDirectory() + "/" + path;
    std::string resolved = "/";
    bool exists = true; // every name so far exists, so ".." is the real parent
    for (const std::string& name : SplitPath(absolute)) {
        if (name == ".")
            continue;
        // ".." at the root stays at the root, as the system treats it.
        if (name == "..") {
            if (resolved != "/")
                resolved = WithoutTrailingSeparators(FolderAbove(resolved));
            continue;
        }
        std::string next = resolved == "/" ? "/" + name : resolved + "/" + name;
        if (exists) {
            // With a null buffer realpath allocates the result, so it is freed once copied.
            if (char* real = realpath(next.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
                continue;
            }
            exists = false;
        }
        resolved = std::move(next);
    }
    return resolved;
}

// Names are compared byte for byte, with letter case significant.
bool SameEntryName(std::string_view a, std::string_view b) { return a == b; }

int CompareEntryNames(std::string_view a, std::string_view b) { return a.compare(b); }

void AppendNameKey(std::string& key, std::string_view name) { key += name; }

// Only ASCII a-z are raised; other bytes, including every byte of a multibyte UTF-8 character,
// stay as they are.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// The directory is opened and closed at once; false when the hook refuses, the path cannot be
// split into folder and name, or the open fails (not a directory, no permission).
bool IsListableDirectory(const std::string& directory) {
    if (HookRefuses(FileOperation::kListDirectory, directory))
        return false;
    const posix::AtPath at(directory);
    const int fd = at.ok() ? openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace platform
