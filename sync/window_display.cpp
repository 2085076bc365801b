// The window's display of a run.
#include "sync/window_display.h"

#include "controls/control_properties.h"
#include "sync/end_texts.h"
#include "sync/number_text.h"

namespace brenvale {

// Copies each control handle out of the job; the job record itself is not kept by the display.
WindowDisplay::WindowDisplay(const SyncJob& job)
    : overall_bar_(job.OverallBar), file_bar_(job.FileBar), count_label_(job.CountLabel),
      file_percent_label_(job.FilePercentLabel), status_label_(job.StatusLabel),
      file_name_label_(job.FileNameLabel), count_display_(job.CountDisplay) {}

void WindowDisplay::OnCalculating() { SetControlProperty(status_label_, kLabelCaption, CalculatingText()); }

// The count label always gets the number, even 0. Only a positive count resets both bars to start
// at 0 and sets the overall bar's maximum, e.g. 50 copies give a 0..50 bar. The file bar's maximum
// is left as it was.
void WindowDisplay::OnCopiesCounted(std::int32_t files) {
    SetControlProperty(count_label_, kLabelCaption, IntToText(files));
    if (files <= 0)
        return;
    if (IsControlCreated(count_display_))
        SetControlProperty(count_display_, kLabelCaption, IntToText(files));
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

// The percent goes straight to the file bar's position and, with a "%" sign, to its label, so 7
// shows as "7%".
void WindowDisplay::OnCopyPercent(std::int32_t percent) {
    SetControlProperty(file_bar_, kBarPosition, percent);
    SetControlProperty(file_percent_label_, kLabelCaption, IntToText(percent) + "%");
}

void WindowDisplay::OnCopyEnded(std::int32_t) {
    // The bar counts its own steps: its range may be too small for the number of copies.
    SetControlProperty(overall_bar_, kBarPosition, GetControlInteger(overall_bar_, kBarPosition) + 1);
    // The percentage is worked from what the bar holds after the step, its own position and
    // maximum, not from a separate count.
    SetControlProperty(count_label_, kLabelCaption,
                       OverallPercentText(GetControlInteger(overall_bar_, kBarPosition),
                                          GetControlInteger(overall_bar_, kBarMaximum)));
}

// Both bars are set to their maxima whatever position they had reached, so a run that ends early
// still shows full bars. The status label then gets the end text chosen from the result.
void WindowDisplay::OnRunEnded(const RunResult& result) {
    SetControlProperty(overall_bar_, kBarPosition, GetControlInteger(overall_bar_, kBarMaximum));
    SetControlProperty(file_bar_, kBarPosition, GetControlInteger(file_bar_, kBarMaximum));
    SetControlProperty(status_label_, kLabelCaption, EndText(result));
}

} // namespace brenvale
