// The failures of one run, the only count of them: the end text, the summary, the failure box, the
// log and brenvale-sync's exit status all come from here. Each failure is told once, where it
// happens, with the path of the local entry it concerns; the ledger decides what counts.
#pragma once

#include "sync/changes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

class FailureLedger {
  public:
    // An entry that could not be synced: failure.path is relative to the local folder, as the
    // observer is told it ("/" after a folder's name for a failure about its own level, which is
    // still the same entry). An entry that fails again stays one failure, listed as told first.
    // replaced_at: where the copy lands that would take the entry's place, relative as failure.path,
    // when there is one; it names the same entry in other letters' case where the local file system
    // takes them for one, and the entry is then known by it.
    void Failed(Change failure, std::string_view replaced_at = {});
    // A copy landed at the path: the entry there is the remote one after all, and whatever failed
    // about it before (its deletion, say) came right.
    void Replaced(std::string_view path);
    bool empty() const { return entries_.empty(); }
    // The entries that failed and stayed so.
    std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
    // The first `most` of them, in the order they failed, each as it was told first.
    std::vector<Change> First(std::size_t most) const;

  private:
    // The entry a path names: without the mark of a folder's own level.
    static std::string_view EntryOf(std::string_view path);

    struct Told {
        std::string entry;
        Change failure;
    };
    std::vector<Told> told_; // each entry's first failure, in order
    // The entries that stay failed, each with its place in told_.
    std::map<std::string, std::size_t, std::less<>> entries_;
};

} // namespace brenvale
