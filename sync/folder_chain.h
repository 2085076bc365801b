// The folders held along the last place asked about, below one held folder: a walk that asks about
// one folder's entries in a row, depth first, opens each folder on its way once.
#pragma once

#include "platform/held_folder.h"
#include "sync/relative_place.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvale {

class FolderChain {
  public:
    // The folder at the first depth names of place below root: the folders the place shares with
    // the last one asked about are kept, the rest opened one name at a time by open(parent, name).
    // A folder on the way of the chain leaves the chain as it is, so that a walk asking about a
    // folder itself and then about its entries opens it once. Null (the last error says why) when
    // one cannot be opened.
    template <typename Open>
    std::shared_ptr<platform::HeldFolder> At(const std::shared_ptr<platform::HeldFolder>& root,
                                             const RelativePlace& place, std::size_t depth, Open&& open) {
        std::size_t shared = 0;
        while (shared < steps_.size() && shared < depth && steps_[shared].first == place.name(shared))
            ++shared;
        if (shared == depth)
            return depth == 0 ? root : steps_[depth - 1].second;
        steps_.resize(shared);
        for (std::size_t step = shared; step < depth; ++step) {
            const platform::HeldFolder& parent = step == 0 ? *root : *steps_[step - 1].second;
            std::string name(place.name(step));
            std::shared_ptr<platform::HeldFolder> folder = open(parent, name);
            if (!folder)
                return nullptr;
            steps_.emplace_back(std::move(name), std::move(folder));
        }
        return depth == 0 ? root : steps_[depth - 1].second;
    }

    void Clear() { steps_.clear(); }

    // Something changed at the entry name of the folder at place (at that folder itself when name
    // is empty): the folders held there and below go.
    void ChangedAt(const RelativePlace& place, std::string_view name) {
        const std::size_t depth = place.depth() + (name.empty() ? 0 : 1);
        if (depth == 0) {
            steps_.clear();
            return;
        }
        if (steps_.size() < depth)
            return;
        for (std::size_t i = 0; i < place.depth(); ++i)
            if (steps_[i].first != place.name(i))
                return;
        if (!name.empty() && steps_[depth - 1].first != name)
            return;
        steps_.resize(depth - 1);
    }

  private:
    std::vector<std::pair<std::string, std::shared_ptr<platform::HeldFolder>>> steps_;
};

} // namespace brenvale
