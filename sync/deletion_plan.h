// What a run would delete, worked out on its snapshot before anything changes, and when that is a
// large deletion, worth a question.
#pragma once

#include <cstdint>

namespace brenvale {

// The local files (and links) deleted or replaced, the folders removed, and the local files the run
// looked at (those it would keep or delete; excluded ones are not counted).
struct DeletionPlan {
    std::int32_t files = 0, folders = 0, local_files = 0;
    bool operator==(const DeletionPlan&) const = default;
};

// Whether a plan deletes or replaces most of the local files, enough of them to matter: more than
// half of them, and at least kLargeDeletionFiles. The window asks before such a run.
inline constexpr std::int32_t kLargeDeletionFiles = 20;
inline bool IsLargeDeletion(const DeletionPlan& plan) {
    return plan.files >= kLargeDeletionFiles && 2 * static_cast<std::int64_t>(plan.files) > plan.local_files;
}

} // namespace brenvale
