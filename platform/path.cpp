// Path helpers shared by both systems. Paths are UTF-8, where no byte of a multi-byte character is
// a separator.
#include "platform/platform.h"

namespace platform {

std::size_t FindLastSeparator(std::string_view path) { return path.rfind(kSeparator); }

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

std::string HeldFolder::ChildPath(const std::string& name) const {
    if (path_.empty() || FindLastSeparator(path_) == path_.size() - 1)
        return path_ + name;
    return path_ + kSeparator + name;
}

bool HeldFolder::RefusedAt(FileOperation operation, const std::string& name) const {
    return HookIsSet() && HookRefuses(operation, ChildPath(name));
}

} // namespace platform
