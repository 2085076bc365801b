// The run's failures, one per local entry.
#include "sync/failure_ledger.h"

#include <utility>

namespace brenvale {

// Drops one trailing "/" but leaves a lone "/" alone, so "docs/" and "docs" are one entry; the
// view borrows the caller's text.
std::string_view FailureLedger::EntryOf(std::string_view path) {
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

void FailureLedger::Failed(Change failure, std::string_view replaced_at) {
    const std::string_view entry =
        EntryOf(replaced_at.empty() ? std::string_view(failure.path) : replaced_at);
    // A repeat failure of the same entry keeps the first telling.
    if (entries_.find(entry) != entries_.end())
        return;
    // The map holds this entry's row in told_, so First can tell live rows from old ones.
    entries_.emplace(std::string(entry), told_.size());
    told_.push_back({std::string(entry), std::move(failure)});
}

void FailureLedger::Replaced(std::string_view path) {
    // The told_ row stays; First skips it.
    if (const auto found = entries_.find(EntryOf(path)); found != entries_.end())
        entries_.erase(found);
}

std::vector<Change> FailureLedger::First(std::size_t most) const {
    std::vector<Change> first;
    for (std::size_t i = 0; i < told_.size() && first.size() < most; ++i) {
        const auto stayed = entries_.find(told_[i].entry);
        // Row index must match: "a" fails (row 0), is replaced, fails again (row 1); the map says
        // 1, so row 0 is skipped.
        if (stayed != entries_.end() && stayed->second == i)
            first.push_back(told_[i].failure);
    }
    return first;
}

} // namespace brenvale
