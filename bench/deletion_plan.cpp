// What working out a run's deletion plan costs: the prune pass on a dry-run local tree against the
// snapshot of each remote tree given, as a run does before its first deletion, timed over several
// runs (the snapshot is read once, outside the timing).
// usage: deletion_plan LOCAL REMOTE... [--runs N]   (default: 9 runs; the median is printed)
#include "platform/held_folder.h"
#include "sync/passes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counts what the plan deletes, as the run's own plan counts it.
class DeletionCounter final : public brenvale::ChangeObserver {
  public:
    void OnChange(const brenvale::Change& change) override {
        files += change.kind == brenvale::ChangeKind::kDeletedFile;
        folders += change.kind == brenvale::ChangeKind::kRemovedFolder;
    }
    void OnCopiesPlanned(std::int32_t, std::int64_t) override {}
    void OnBytesCopied(std::int64_t) override {}
    std::int32_t files = 0, folders = 0;
};

struct Timing {
    double milliseconds;
    DeletionCounter counted;
    std::int32_t kept;
};

// root: the local folder, held as the run holds it before it plans.
Timing PlanOnce(const std::string& local, const std::shared_ptr<platform::HeldFolder>& root,
                const std::string& remote, const brenvale::RemoteSnapshot& snapshot) {
    const brenvale::RunRequest request{remote, local, {}};
    Timing timing{};
    const auto start = std::chrono::steady_clock::now();
    brenvale::LocalTree plan(local, &timing.counted, true);
    plan.Hold(root);
    brenvale::RunListener unheard;
    std::stop_source never;
    brenvale::RunState run{request, never.get_token(), unheard, snapshot, plan};
    run.deletions_judged = true;
    brenvale::PruneLocalTree(brenvale::RelativePlace(), snapshot.Root(), run);
    timing.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    timing.kept = run.local_files_kept;
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<std::string> trees;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            trees.emplace_back(argv[i]);
    }
    if (trees.size() < 2) {
        std::fprintf(stderr, "usage: %s LOCAL REMOTE... [--runs N]\n", argv[0]);
        return 2;
    }
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> root = platform::HeldFolder::Open(trees[0], true, status);
    if (!root) {
        std::fprintf(stderr, "cannot open %s\n", trees[0].c_str());
        return 1;
    }
    for (std::size_t r = 1; r < trees.size(); ++r) {
        brenvale::RemoteSnapshot snapshot;
        snapshot.Read(trees[r], brenvale::kRemoteReadThreads, {});
        PlanOnce(trees[0], root, trees[r], snapshot); // the local tree into the system's caches
        std::vector<double> times;
        Timing last{};
        for (int i = 0; i < runs; ++i) {
            last = PlanOnce(trees[0], root, trees[r], snapshot);
            times.push_back(last.milliseconds);
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "%s: %d files and %d folders deleted, %d kept; median %.1f ms (min %.1f, max %.1f, %d runs)\n",
            trees[r].c_str(), last.counted.files, last.counted.folders, last.kept, times[times.size() / 2],
            times.front(), times.back(), runs);
    }
    return 0;
}
