// Mount points that the system's table of file systems lists and that are not mounted now. An
// unmounted share leaves its mount point an ordinary, usually empty folder that lists without
// error; taken for the share, it would make a run delete the whole local copy.
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/test_seams.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::mutex g_tables_mutex;
std::string g_fstab_path = "/etc/fstab";
std::string g_mountinfo_path = "/proc/self/mountinfo";

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// A path as the tables write it, with its octal escapes ("\040" for a blank) made bytes again.
std::string Unescape(std::string_view field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
            IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
            path += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The fields of a line, separated by runs of blanks (spaces and tabs).
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos)
            return fields;
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
}

// A path with every run of separators made one and no separator at its end ("/" stays "/").
std::string Tidy(const std::string& path) {
    std::string tidy;
    for (const char c : path)
        if (c != '/' || tidy.empty() || tidy.back() != '/')
            tidy += c;
    return WithoutTrailingSeparators(std::move(tidy));
}

// The mount points the table of file systems lists: the second field of each line that is not a
// comment, swap areas and entries without a mount point ("none") left out.
std::vector<std::string> ListedMountPoints(const std::string& fstab_path) {
    std::vector<std::string> listed;
    std::ifstream file(fstab_path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string_view> fields = Fields(line);
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].front() == '#') {
                fields.resize(i); // the rest of the line is a comment
                break;
            }
        if (fields.size() < 2 || (fields.size() >= 3 && fields[2] == "swap"))
            continue;
        const std::string mount_point = Unescape(fields[1]);
        if (mount_point.empty() || mount_point[0] != '/')
            continue; // "none", "swap" and the like name no folder
        listed.push_back(Tidy(mount_point));
    }
    return listed;
}

// The mount points mounted now: the fifth field of each line of the mount information. False when
// it cannot be read.
bool ReadCurrentMounts(const std::string& mountinfo_path, std::set<std::string>& mounted) {
    std::ifstream file(mountinfo_path, std::ios::binary);
    if (!file)
        return false;
    for (std::string line; std::getline(file, line);) {
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() >= 5)
            mounted.insert(Tidy(Unescape(fields[4])));
    }
    return !file.bad();
}

} // namespace

bool InsideUnmountedMountPoint(const std::string& directory) {
    if (directory.empty())
        return false;
    std::string fstab_path, mountinfo_path;
    {
        std::lock_guard lock(g_tables_mutex);
        fstab_path = g_fstab_path;
        mountinfo_path = g_mountinfo_path;
    }
    const std::vector<std::string> listed = ListedMountPoints(fstab_path);
    if (listed.empty())
        return false;
    std::set<std::string> mounted;
    const bool known = ReadCurrentMounts(mountinfo_path, mounted);
    // Each listed mount point that is not mounted, under the name the table gives and the name it
    // resolves to. One that is mounted is never resolved: a share that does not answer would make
    // that wait.
    std::set<std::string> unmounted;
    for (const std::string& mount_point : listed) {
        if (mount_point == "/" || (known && mounted.count(mount_point) != 0))
            continue;
        const std::string resolved = Tidy(CanonicalPath(mount_point));
        if (known && mounted.count(resolved) != 0)
            continue;
        unmounted.insert(mount_point);
        if (!resolved.empty())
            unmounted.insert(resolved);
    }
    if (unmounted.empty())
        return false;
    for (std::string path = Tidy(CanonicalPath(directory)); path.size() > 1;
         path = WithoutTrailingSeparators(FolderAbove(path)))
        if (unmounted.count(path) != 0)
            return true;
    return false;
}

void SetMountTablesForTesting(const std::string& fstab_path, const std::string& mountinfo_path) {
    std::lock_guard lock(g_tables_mutex);
    g_fstab_path = fstab_path.empty() ? "/etc/fstab" : fstab_path;
    g_mountinfo_path = mountinfo_path.empty() ? "/proc/self/mountinfo" : mountinfo_path;
}

} // namespace platform
