// Path helpers shared by both systems. Paths are UTF-8, where no byte of a multi-byte character is
// a separator.
#include "platform/paths.h"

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

} // namespace platform
