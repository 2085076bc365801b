// Refusals as parts.
#include "sync/refusals.h"

#include <utility>

namespace brenvale {

// Sets only kind, path and reason, so why stays kNone and the front ends word the system's text;
// planned, limit and local_files stay 0.
RefusalParts RefusalOf(Refusal kind, std::string path, std::string reason) {
    RefusalParts parts;
    parts.kind = kind;
    parts.path = std::move(path);
    parts.reason = std::move(reason);
    return parts;
}

RefusalParts RefusalOf(Refusal kind, std::string path, ProgramReason why) {
    RefusalParts parts = RefusalOf(kind, std::move(path));
    // The reason text stays empty, so the program's own reason stands in for the system's words.
    parts.why = why;
    return parts;
}

RefusalParts TooManyDeletions(std::int32_t planned, std::int32_t limit, const std::string& path) {
    RefusalParts parts = RefusalOf(Refusal::kTooManyDeletions, path);
    parts.planned = planned;
    parts.limit = limit;
    return parts;
}

RefusalParts TooLargeAShare(const DeletionPlan& plan, std::int32_t percent, const std::string& path) {
    RefusalParts parts = RefusalOf(Refusal::kTooLargeAShare, path);
    parts.planned = plan.files;
    // Here limit holds a percentage rather than a count of entries, and local_files gives the
    // number it applies to.
    parts.limit = percent;
    parts.local_files = plan.local_files;
    return parts;
}

RefusalParts DeletionsDeclined(const DeletionPlan& plan, const std::string& path) {
    RefusalParts parts = RefusalOf(Refusal::kDeletionsDeclined, path);
    // limit stays 0, unlike the two refusals by limit.
    parts.planned = plan.files;
    parts.local_files = plan.local_files;
    return parts;
}

} // namespace brenvale
