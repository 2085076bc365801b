// The window's display of a run.
#include "app/window/window_display.h"

#include "app/report/end_texts.h"
#include "app/report/number_text.h"
#include "controls/control_properties.h"

namespace brenvale {

WindowDisplay::WindowDisplay(ControlRef overall_bar, ControlRef file_bar, ControlRef count_label,
                             ControlRef file_percent_label, ControlRef status_label,
                             ControlRef file_name_label)
    : overall_bar_(overall_bar), file_bar_(file_bar), count_label_(count_label),
      file_percent_label_(file_percent_label), status_label_(status_label),
      file_name_label_(file_name_label) {}

void WindowDisplay::OnCalculating() { SetControlProperty(status_label_, kLabelCaption, CalculatingText()); }

void WindowDisplay::OnCopiesCounted(std::int32_t files) {
    SetControlProperty(count_label_, kLabelCaption, IntToText(files));
    // With nothing to copy, 标签5 still shows the count (for example "0"), but both bars keep
    // whatever range and position they had.
    if (files <= 0)
        return;
    SetControlProperty(overall_bar_, kBarMinimum, 0);
    SetControlProperty(file_bar_, kBarMinimum, 0);
    SetControlProperty(overall_bar_, kBarPosition, 0);
    SetControlProperty(file_bar_, kBarPosition, 0);
    SetControlProperty(overall_bar_, kBarMaximum, files);
}

void WindowDisplay::OnCopyStarted(const std::string& directory, const std::string& name) {
    SetControlProperty(status_label_, kLabelCaption, directory);
    SetControlProperty(file_name_label_, kLabelCaption, name);
}

// The percent goes to the file bar unchanged, so it moves relative to whatever maximum that bar
// already has.
void WindowDisplay::OnCopyPercent(std::int32_t percent) {
    SetControlProperty(file_bar_, kBarPosition, percent);
    SetControlProperty(file_percent_label_, kLabelCaption, IntToText(percent) + "%");
}

// The copies_ended argument is ignored; the bar's own position, read back after the step, is the
// count. For example, with a maximum of 200 and position 49, the bar moves to 50 and 标签5 gets
// OverallPercentText(50, 200).
void WindowDisplay::OnCopyEnded(std::int32_t) {
    // The bar counts its own steps: its range may be too small for the number of copies.
    SetControlProperty(overall_bar_, kBarPosition, GetControlInteger(overall_bar_, kBarPosition) + 1);
    SetControlProperty(count_label_, kLabelCaption,
                       OverallPercentText(GetControlInteger(overall_bar_, kBarPosition),
                                          GetControlInteger(overall_bar_, kBarMaximum)));
}

// Each bar is set to the maximum read back from it, so a run that ended early or copied nothing
// still shows both bars full. The status text is written only after both bars.
void WindowDisplay::OnRunEnded(const RunResult& result) {
    SetControlProperty(overall_bar_, kBarPosition, GetControlInteger(overall_bar_, kBarMaximum));
    SetControlProperty(file_bar_, kBarPosition, GetControlInteger(file_bar_, kBarMaximum));
    SetControlProperty(status_label_, kLabelCaption, EndText(result));
}

} // namespace brenvale
