// The window's repeating runs.
#include "app/window/repeat_schedule.h"

#include "app/report/sync_report.h"
#include "platform/text.h"

namespace brenvale {

// With the end stamp cleared, Due stays false for the whole run, and a pause ends.
void RepeatSchedule::RunStarted() {
    paused_ = false;
    ended_at_.reset();
}

// An end at 14:00 with a 30-minute interval returns 14:30. When off or paused, no stamp is set, so
// nothing comes due.
std::optional<RepeatSchedule::TimePoint> RepeatSchedule::RunEnded() {
    if (!on() || paused_)
        return std::nullopt;
    ended_at_ = Now();
    return *ended_at_ + every_;
}

bool RepeatSchedule::Due() {
    if (!ended_at_ || paused_ || !on())
        return false;
    const TimePoint now = Now();
    if (now < *ended_at_)
        ended_at_ = now;
    return now >= *ended_at_ + every_;
}

// Only an existing stamp moves, so nothing becomes due during a run.
void RepeatSchedule::PutOff() {
    if (ended_at_)
        ended_at_ = Now();
}

std::string NextRunText(RepeatSchedule::TimePoint next) {
    return platform::Literal<"下次同步 ">() + LocalTimeText(next, "%H:%M");
}

} // namespace brenvale
