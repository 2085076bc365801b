// Path helpers shared by both systems. Paths are UTF-8, where no byte of a multi-byte character is
// a separator.
#include "platform/paths.h"

#include <algorithm>

namespace platform {

std::size_t FindLastSeparator(std::string_view path) { return path.rfind(kSeparator); }

std::string WithoutTrailingSeparators(std::string path) {
    // A drive's root ("C:\\") is a root as "/" is; where the separator is '/', "C:" is only a name.
    const bool drives = kSeparator == '\\';
    while (path.size() > 1 && path.back() == kSeparator && !(drives && path[path.size() - 2] == ':'))
        path.pop_back();
    return path;
}

std::string FolderAbove(std::string path) {
    while (path.size() > 1 && path.back() == kSeparator)
        path.pop_back();
    const std::size_t separator = FindLastSeparator(path);
    if (separator == std::string::npos)
        return {};
    std::string parent = path.substr(0, separator + 1);
    return parent == path ? std::string() : parent;
}

void AppendName(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != kSeparator)
        path += kSeparator;
    path += name;
}

bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.empty() || (path.front() == kSeparator) != (folder.front() == kSeparator))
        return false;
    const std::vector<std::string> path_names = SplitPath(path), folder_names = SplitPath(folder);
    return folder_names.size() <= path_names.size() &&
           std::equal(folder_names.begin(), folder_names.end(), path_names.begin(),
                      [](const std::string& a, const std::string& b) { return SameEntryName(a, b); });
}

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == kSeparator) {
            if (!name.empty())
                names.push_back(std::move(name));
            name.clear();
            continue;
        }
        name += path[i];
    }
    if (!name.empty())
        names.push_back(std::move(name));
    return names;
}

} // namespace platform
