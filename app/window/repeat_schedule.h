// When the window starts its next run by itself: the key "自动同步" of "Ostrel.ini" gives the
// minutes from a run's end to the next run's start, while the window is open. A press of 停止对比
// pauses the repeating until the next press of 开始对比; with the key off nothing is ever due.
// Used on the UI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace brenvale {

class RepeatSchedule {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // The wall clock, so that the next run's time is the one the label shows, also after the
    // computer slept; tests give a clock of their own.
    explicit RepeatSchedule(Clock clock = &std::chrono::system_clock::now) : clock_(std::move(clock)) {}

    // The minutes between runs; 0 turns the repeating off.
    void SetInterval(std::chrono::minutes every) { every_ = every; }
    bool on() const { return every_.count() > 0; }
    TimePoint Now() const { return clock_(); }

    // A run starts, from a press or by itself: nothing is due until it ends, and a pause ends.
    void RunStarted();
    // A press of 停止对比: no run starts by itself until the next press of 开始对比.
    void Pause() { paused_ = true; }
    // The watcher saw the newest run's end: the time the next run is due, if one is.
    std::optional<TimePoint> RunEnded();
    // Whether the next run is due now. A clock set back before the run's end counts the interval
    // again from now, so that the next run is never put off by more than the interval.
    bool Due();
    // A run that was due could not start (a path box is empty): the next try is one interval on.
    void PutOff();

  private:
    Clock clock_;
    std::chrono::minutes every_{0};
    bool paused_ = false;
    // When the newest run ended, or a due run was put off (the next is an interval on); none
    // while a run goes or before the first.
    std::optional<TimePoint> ended_at_;
};

// "下次同步 14:30": the local time of the next run, for the status label after a run's end text.
std::string NextRunText(RepeatSchedule::TimePoint next);

} // namespace brenvale
