// brenvale-sync's exit statuses, made for what runs it on a timer (cron, a systemd timer, the Task
// Scheduler): each says what to do next. 2 asks the user to change the settings; 4 and 5 are worth
// trying again later, since the share or the other run may be back by then; 1 asks for the log.
#pragma once

#include "sync/refusals.h"
#include "sync/run_events.h"

namespace brenvale {

enum class ExitStatus : int {
    kClean = 0,             // the run is complete
    kFailures = 1,          // the run ended with entries it could not sync (or could not start at all)
    kSettings = 2,          // refused for what the user asked: nothing changed, the settings need fixing
    kStopped = 3,           // Ctrl-C or SIGTERM stopped the run
    kRemoteUnreachable = 4, // refused: the remote folder cannot be read now (a share not mounted, say)
    kLocalBusy = 5,         // refused: another run holds the local folder
    // Made by platform::OnInterrupt itself, which ends the program at once at the second interrupt.
    kSecondInterrupt = 130,
};

// The status of a run its start checks refused for that reason.
ExitStatus ExitStatusOf(Refusal refusal);
// The status of a run that ended so.
ExitStatus ExitStatusOf(const RunResult& result);
// The number main() returns.
int ExitCode(ExitStatus status);

} // namespace brenvale
