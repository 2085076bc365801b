// brenvale-sync: the sync engine from a terminal. It loads the main window's controls on the
// terminal toolkit and runs the very same job the window runs, told of every change so that it can
// list them (--verbose, --log) and sum them up; the job's end text decides the exit status: 0 for a
// clean run, 1 for a run that did not finish, 2 for a run refused before it began.
#include "app/console_front_end.h"
#include "app/console_view.h"
#include "app/main_window.h"
#include "app/sync_report.h"
#include "app/sync_texts.h"
#include "controls/control_properties.h"
#include "platform/platform.h"
#include "sync/sync_job.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifndef BRENVALE_VERSION
#define BRENVALE_VERSION "unknown"
#endif

namespace brenvale {
namespace {

constexpr int kClean = 0, kUnfinished = 1, kRefused = 2;
// A terminal wants the end at once: a short run must not wait most of a period for its exit.
constexpr std::int32_t kWatchPeriodMs = 10;
using Clock = std::chrono::steady_clock;

struct CommandLine {
    std::string remote, local, log;
    bool quiet = false, verbose = false, plan = false;
    std::int32_t transfers = kDefaultTransfers;
    std::int32_t max_delete = -1;
    DeletionSetting deletion; // for good unless --trash or --backup-dir
};

enum class Parsed { kRun, kHelp, kVersion, kRefused };

// A whole number from low to high, digits only; -1 when the text is anything else.
std::int64_t WholeNumber(const std::string& text, std::int64_t low, std::int64_t high) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::int64_t value = std::stoll(text);
    return value >= low && value <= high ? value : -1;
}

Parsed ParseCommandLine(const std::vector<std::string>& arguments, bool chinese, CommandLine& line,
                        std::string& reason) {
    std::vector<std::string> paths;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--transfers" || name == "--max-delete" || name == "--log" || name == "--backup-dir") {
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                reason = MissingValueText(chinese, name);
                return Parsed::kRefused;
            }
            if (name == "--log" || name == "--backup-dir") {
                if (value.empty()) {
                    reason = MissingValueText(chinese, name);
                    return Parsed::kRefused;
                }
                if (name == "--log")
                    line.log = value;
                else
                    line.deletion = {DeletionMode::kBackup, value};
                continue;
            }
            const std::int64_t low = name == "--transfers" ? 1 : 0;
            const std::int64_t high = name == "--transfers" ? kMaxTransfers : 999999999;
            const std::int64_t number = WholeNumber(value, low, high);
            if (number < 0) {
                reason = BadNumberText(chinese, name, value, low, high);
                return Parsed::kRefused;
            }
            (name == "--transfers" ? line.transfers : line.max_delete) = static_cast<std::int32_t>(number);
            continue;
        }
        if (argument == "--help")
            return Parsed::kHelp;
        if (argument == "--version")
            return Parsed::kVersion;
        if (argument == "--trash") {
            line.deletion = {DeletionMode::kTrash, {}};
            continue;
        }
        if (argument == "--quiet" || argument == "--verbose" || argument == "--dry-run") {
            (argument == "--quiet" ? line.quiet : argument == "--verbose" ? line.verbose : line.plan) = true;
            continue;
        }
        // Short options, alone or together ("-nv").
        if (argument[1] != '-') {
            for (const char letter : argument.substr(1)) {
                if (letter == 'h')
                    return Parsed::kHelp;
                if (letter == 'q' || letter == 'v' || letter == 'n') {
                    (letter == 'q' ? line.quiet : letter == 'v' ? line.verbose : line.plan) = true;
                    continue;
                }
                reason = UnknownOptionText(chinese, "-" + std::string(1, letter));
                return Parsed::kRefused;
            }
            continue;
        }
        reason = UnknownOptionText(chinese, argument);
        return Parsed::kRefused;
    }
    if (paths.size() != 2) {
        reason = TwoFoldersText(chinese);
        return Parsed::kRefused;
    }
    line.remote = paths[0];
    line.local = paths[1];
    return Parsed::kRun;
}

// What the window's handlers reach: they are plain functions, so this is where they find the run.
struct FrontEnd {
    const CommandLine& line;
    const bool chinese;
    ConsoleView& view;
    SyncReport& report;
    Toolkit* toolkit = nullptr;
    std::string end_text;
};
FrontEnd* g_front_end = nullptr;

void StartJob() {
    using namespace main_window;
    const FrontEnd& front = *g_front_end;
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, kWatchPeriodMs);
    StartSyncJob(front.line.remote, front.line.local, MainWindowControl(kOverallBar),
                 MainWindowControl(kFileBar), MainWindowControl(kCountLabel),
                 MainWindowControl(kFilePercentLabel), MainWindowControl(kStatusLabel),
                 MainWindowControl(kFileNameLabel), kNoControl,
                 RunOptions{front.line.transfers, &front.report, front.line.plan, front.line.max_delete,
                            front.line.deletion});
}

// The change lines that came since the last time, on stdout with --verbose. [UI]
void ShowChangeLines(FrontEnd& front) {
    const std::vector<std::string> lines = front.report.TakeLines();
    for (const std::string& line : lines)
        front.view.WriteLine(platform::Stream::kOut, line);
}

// The live line's rate and time left, from the bytes the copies have moved. [UI]
void ShowTransfer(FrontEnd& front) {
    const std::int64_t planned = front.report.planned_bytes();
    if (planned < 0)
        return; // the copies have not begun
    const double seconds = std::chrono::duration<double>(Clock::now() - front.report.copies_began()).count();
    const std::int64_t moved = front.report.bytes_moved();
    if (seconds < 0.5 || moved <= 0)
        return;
    const double rate = static_cast<double>(moved) / seconds;
    std::string text = SizeText(rate) + "/s";
    if (seconds >= 1 && planned > moved)
        text += " " + TimeLeftText(front.chinese, static_cast<double>(planned - moved) / rate);
    front.view.SetTransfer(text);
}

// The live line's counts: the copies ended and planned, as the engine counts them. [UI]
void ShowFileCounts(FrontEnd& front) {
    front.view.SetFileCounts(front.report.copies_ended(), front.report.copies_planned());
}

// A local folder its file system could not lock is said once, on stderr: another run could change
// it meanwhile. "not locked:" is a fixed tag, as the change lines' are. [UI]
void ShowNotLocked(FrontEnd& front) {
    const std::string reason = front.report.TakeNotLocked();
    if (!reason.empty())
        front.view.WriteLine(platform::Stream::kErr,
                             "brenvale-sync: not locked: " + EscapedText(front.line.local) + ": " + reason);
}

void WatchForEnd() {
    FrontEnd& front = *g_front_end;
    ShowNotLocked(front);
    ShowChangeLines(front);
    ShowTransfer(front);
    ShowFileCounts(front);
    std::string status = GetControlText(MainWindowControl(main_window::kStatusLabel), kLabelCaption);
    if (IsEndText(status)) {
        front.end_text = std::move(status);
        front.toolkit->QuitMessageLoop();
    }
}

void AskToStop() { StopFlag.store(1); } // in a signal handler: a lock-free store only

int Refuse(const std::string& reason) {
    platform::WriteText(platform::Stream::kErr, "brenvale-sync: " + reason + "\n");
    return kRefused;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now)) ? text : "";
}

int Run(const std::vector<std::string>& arguments) {
    const bool chinese = platform::UserPrefersChinese();
    CommandLine line;
    std::string reason;
    switch (ParseCommandLine(arguments, chinese, line, reason)) {
    case Parsed::kHelp:
        platform::WriteText(platform::Stream::kOut, HelpText(chinese));
        return kClean;
    case Parsed::kVersion:
        platform::WriteText(platform::Stream::kOut, "brenvale-sync " BRENVALE_VERSION "\n");
        return kClean;
    case Parsed::kRefused:
        return Refuse(reason);
    case Parsed::kRun:
        break;
    }
    const std::string refusal = PathRefusal(line.remote, line.local);
    if (!refusal.empty())
        return Refuse(RefusalReasonText(chinese, refusal));
    if (const std::string refused = RemoteRefusal(line.remote); !refused.empty())
        return Refuse(RefusalReasonText(chinese, refused));
    // Deletions that could not go where the user asked are never made for good instead.
    if (const std::string refused = DeletionRefusal(line.deletion, line.remote, line.local); !refused.empty())
        return Refuse(RefusalReasonText(chinese, refused));
    std::unique_ptr<platform::AppendFile> log;
    if (!line.log.empty()) {
        log = platform::AppendFile::Open(line.log);
        if (!log)
            return Refuse(LogNotOpenedText(chinese, line.log, platform::LastErrorText()));
        log->Write("# brenvale-sync " BRENVALE_VERSION " " + Now() + (line.plan ? " --dry-run " : " ") +
                   EscapedText(line.remote) + " -> " + EscapedText(line.local) + "\n");
    }

    const Clock::time_point began = Clock::now();
    ConsoleOptions options;
    options.quiet = line.quiet;
    options.verbose = line.verbose;
    options.live = platform::IsTerminal(platform::Stream::kErr);
    options.chinese = chinese;
    platform::OnInterrupt(AskToStop);
    ConsoleView view(options);
    SyncReport report(line.verbose, log.get(), chinese, line.deletion.mode);
    FrontEnd front{line, chinese, view, report, nullptr, {}};
    g_front_end = &front;
    {
        const std::unique_ptr<Toolkit> toolkit = CreateConsoleToolkit(view, options.live && !options.quiet);
        front.toolkit = toolkit.get();
        LoadWindow(MainWindowDefinition({StartJob, nullptr, nullptr, nullptr, WatchForEnd}), *toolkit);
        toolkit->RunMessageLoop();
    }
    WaitForSyncWorkers(std::chrono::minutes(1)); // its last change and write are done
    ShowNotLocked(front);
    ShowChangeLines(front);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

    const std::string& end = front.end_text;
    if (IsRefusalText(end)) {
        if (log)
            log->Write(end + "\n");
        return Refuse(RefusalReasonText(chinese, end));
    }
    std::string summary;
    for (const std::string& summary_line : SummaryLines(report.Totals(), seconds, line.plan, chinese))
        summary += summary_line + "\n";
    if (log && (!log->Write(summary + end + "\n") || report.log_failed()))
        platform::WriteText(platform::Stream::kErr,
                            "brenvale-sync: " + LogNotWrittenText(chinese, line.log) + "\n");
    if (!line.quiet)
        platform::WriteText(platform::Stream::kOut, summary);
    if (IsCleanEndText(end)) {
        if (!line.quiet)
            platform::WriteText(platform::Stream::kOut, end + "\n");
        return kClean;
    }
    platform::WriteText(platform::Stream::kErr, end + "\n");
    return kUnfinished;
}

} // namespace
} // namespace brenvale

int main(int argc, char** argv) { return brenvale::Run(platform::CommandLineArguments(argc, argv)); }
