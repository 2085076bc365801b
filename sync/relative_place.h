// A folder's place below the local folder, as the passes walk to it: its names from the top down,
// and the same names joined with "/", the form the observer, the failure ledger and the
// exclusions are told. A walk extends it by one name on the way down, so no path is ever split to
// find its names again. No system lets a name hold a "/", so the joined text names one place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

class RelativePlace {
  public:
    RelativePlace() = default; // the local folder itself

    // The subfolder name of this folder.
    RelativePlace Child(std::string_view name) const {
        RelativePlace child = *this;
        if (!child.path_.empty())
            child.path_ += '/';
        child.path_ += name;
        child.ends_.push_back(child.path_.size());
        return child;
    }
    // The folder above; the local folder's own is itself.
    RelativePlace Parent() const {
        RelativePlace parent = *this;
        if (!parent.ends_.empty()) {
            parent.ends_.pop_back();
            parent.path_.resize(parent.ends_.empty() ? 0 : parent.ends_.back());
        }
        return parent;
    }

    bool top() const { return ends_.empty(); } // the local folder itself
    std::size_t depth() const { return ends_.size(); }
    // The name at a depth below the top, 0 first.
    std::string_view name(std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : ends_[index - 1] + 1;
        return std::string_view(path_).substr(start, ends_[index] - start);
    }
    // The place of the folder this many names down on the way here, joined.
    std::string_view PathTo(std::size_t depth) const {
        return std::string_view(path_).substr(0, depth == 0 ? 0 : ends_[depth - 1]);
    }
    // "" for the local folder itself.
    const std::string& path() const { return path_; }
    // The entry name of this folder.
    std::string PathOf(std::string_view name) const {
        std::string path;
        path.reserve(path_.size() + 1 + name.size());
        path = path_;
        if (!path.empty())
            path += '/';
        path += name;
        return path;
    }

  private:
    std::string path_;
    std::vector<std::size_t> ends_; // where each name ends in path_
};

} // namespace brenvale
