// The window's display of a run: the run's events turned into the writes to 标签5 to 标签8 and the
// two bars that the window shows, in the order it has always shown them, with its own texts.
#pragma once

#include "controls/control_ref.h"
#include "sync/run_events.h"

namespace brenvale {

class WindowDisplay : public RunListener {
  public:
    // The controls the run is shown on: 进度条1, 进度条2, 标签5, 标签6, 标签7 and 标签8.
    WindowDisplay(ControlRef overall_bar, ControlRef file_bar, ControlRef count_label,
                  ControlRef file_percent_label, ControlRef status_label, ControlRef file_name_label);

    // 标签7 := "正在计算更新...".
    void OnCalculating() override;
    // 标签5 := the count; with files to copy, then both bars' minimum
    // and position 0 and the overall bar's maximum the count. The file bar keeps its maximum.
    void OnCopiesCounted(std::int32_t files) override;
    // 标签7 := the directory, 标签8 := the file's name.
    void OnCopyStarted(const std::string& directory, const std::string& name) override;
    // 进度条2 and 标签6 ("45%").
    void OnCopyPercent(std::int32_t percent) override;
    // 进度条1 one step on, 标签5 its percentage of its maximum.
    void OnCopyEnded(std::int32_t copies_ended) override;
    // Both bars full, then 标签7 := the end text: the last thing a run writes.
    void OnRunEnded(const RunResult& result) override;

  private:
    const ControlRef overall_bar_, file_bar_, count_label_, file_percent_label_, status_label_,
        file_name_label_;
};

} // namespace brenvale
