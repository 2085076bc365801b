// Which exit status each way a run can end gives.
#include "app/console/exit_status.h"

namespace brenvale {

ExitStatus ExitStatusOf(Refusal refusal) {
    // No default: a new refusal must be placed here, or the build warns.
    switch (refusal) {
    case Refusal::kRemoteUnreadable:
        return ExitStatus::kRemoteUnreachable;
    // A folder swapped during the start checks is as passing as another run's hold on it.
    case Refusal::kLocalBusy:
    case Refusal::kLocalReplaced:
        return ExitStatus::kLocalBusy;
    case Refusal::kNone: // a refused result always names its refusal
    case Refusal::kEmptyRemote:
    case Refusal::kEmptyLocal:
    case Refusal::kOverlap:
    case Refusal::kLocalNotFolder:
    case Refusal::kLocalParentMissing:
    case Refusal::kLocalLinkBroken:
    case Refusal::kTooManyDeletions:
    case Refusal::kTooLargeAShare:
    case Refusal::kDeletionsDeclined:
    case Refusal::kNoTrash:
    case Refusal::kBackupUnusable:
    case Refusal::kListUnreadable:
    case Refusal::kListLineUnusable:
        break;
    }
    return ExitStatus::kSettings;
}

ExitStatus ExitStatusOf(const RunResult& result) {
    switch (result.end) {
    case RunEnd::kClean:
        return ExitStatus::kClean;
    case RunEnd::kFailures:
        return ExitStatus::kFailures;
    case RunEnd::kStopped:
        return ExitStatus::kStopped;
    case RunEnd::kRefused:
        break;
    }
    return ExitStatusOf(result.refusal.kind);
}

int ExitCode(ExitStatus status) { return static_cast<int>(status); }

} // namespace brenvale
