// The folders held along the last place asked about, below one held folder: a walk that asks about
// one folder's entries in a row, depth first, opens each folder on its way once.
#pragma once

#include "platform/held_folder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brenvale {

class FolderChain {
  public:
    // The folder at the names below root: the folders the place shares with the last one asked
    // about are kept, the rest opened one name at a time by open(parent, name). Null (the last
    // error says why) when one cannot be opened.
    template <typename Open>
    std::shared_ptr<platform::HeldFolder> At(const std::shared_ptr<platform::HeldFolder>& root,
                                             const std::vector<std::string>& names, Open&& open) {
        std::size_t shared = 0;
        while (shared < steps_.size() && shared < names.size() && steps_[shared].first == names[shared])
            ++shared;
        steps_.resize(shared);
        for (std::size_t depth = shared; depth < names.size(); ++depth) {
            const platform::HeldFolder& parent = depth == 0 ? *root : *steps_[depth - 1].second;
            std::shared_ptr<platform::HeldFolder> folder = open(parent, names[depth]);
            if (!folder)
                return nullptr;
            steps_.emplace_back(names[depth], std::move(folder));
        }
        return names.empty() ? root : steps_.back().second;
    }

    void Clear() { steps_.clear(); }

    // Something changed at the place the names give: the folders held there and below go.
    void ChangedAt(const std::vector<std::string>& names) {
        if (names.empty()) {
            steps_.clear();
            return;
        }
        if (steps_.size() < names.size())
            return;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (steps_[i].first != names[i])
                return;
        steps_.resize(names.size() - 1);
    }

  private:
    std::vector<std::pair<std::string, std::shared_ptr<platform::HeldFolder>>> steps_;
};

} // namespace brenvale
