// brenvale-sync: the sync engine from a terminal. It runs the engine on a worker thread, listens to
// the run's events for its live line and to every change so that it can list them (--verbose,
// --log), and sums the run up from its result, which also decides the exit status
// (app/console/exit_status.h): what a scheduler running it is to do next.
#include "app/console/console_view.h"
#include "app/console/exit_status.h"
#include "app/console/sync_texts.h"
#include "app/console/terminal_lines.h"
#include "app/console/transfer_estimate.h"
#include "app/report/end_texts.h"
#include "app/report/sync_report.h"
#include "platform/append_file.h"
#include "platform/errors.h"
#include "platform/language.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "sync/bandwidth_limit.h"
#include "sync/exclusions.h"
#include "sync/sync_worker.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifndef BRENVALE_VERSION
#define BRENVALE_VERSION "unknown"
#endif

namespace brenvale {
namespace {

// How often the main thread shows what came; the run's end wakes it at once.
constexpr auto kShowPeriod = std::chrono::milliseconds(10);
using Clock = std::chrono::steady_clock;

struct CommandLine {
    std::string remote, local, log;
    bool quiet = false, verbose = false, dry_run = false, compare_times = false;
    bool durable_copies = true;                  // unless --no-fsync
    ExclusionSetting exclusions;                 // --exclude-from's files are the run's to read
    std::int32_t transfers = kAdaptiveTransfers; // unless --transfers fixes it
    std::int32_t max_delete = -1;
    std::int32_t max_delete_percent = -1;
    DeletionSetting deletion; // for good unless --trash or --backup-dir
    std::int32_t backup_keep_days = -1;
    std::int64_t bandwidth_limit = 0; // bytes per second, --bwlimit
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
        if (name == "--transfers" || name == "--max-delete" || name == "--max-delete-percent" ||
            name == "--backup-keep-days" || name == "--bwlimit" || name == "--log" ||
            name == "--backup-dir" || name == "--exclude" || name == "--exclude-from") {
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                reason = MissingValueText(chinese, name);
                return Parsed::kRefused;
            }
            if (name == "--bwlimit") {
                const std::optional<std::int64_t> rate = ParseRate(value);
                if (!rate) {
                    reason = BadRateText(chinese, name, value);
                    return Parsed::kRefused;
                }
                line.bandwidth_limit = *rate;
                continue;
            }
            if (name == "--exclude") {
                if (!Exclusions(false).Add(value)) {
                    reason = BadPatternText(chinese, name, value);
                    return Parsed::kRefused;
                }
                line.exclusions.patterns.push_back(value);
                continue;
            }
            if (name == "--log" || name == "--backup-dir" || name == "--exclude-from") {
                if (value.empty()) {
                    reason = MissingValueText(chinese, name);
                    return Parsed::kRefused;
                }
                if (name == "--log")
                    line.log = value;
                else if (name == "--exclude-from")
                    line.exclusions.files.push_back({value});
                else
                    line.deletion = {DeletionMode::kBackup, value};
                continue;
            }
            const std::int64_t low = name == "--transfers" ? 1 : 0;
            const std::int64_t high = name == "--transfers"            ? kMaxTransfers
                                      : name == "--max-delete-percent" ? 100
                                      : name == "--backup-keep-days"   ? kMostBackupKeepDays
                                                                       : 999999999;
            const std::int64_t number = WholeNumber(value, low, high);
            if (number < 0) {
                reason = BadNumberText(chinese, name, value, low, high);
                return Parsed::kRefused;
            }
            (name == "--transfers"          ? line.transfers
             : name == "--max-delete"       ? line.max_delete
             : name == "--backup-keep-days" ? line.backup_keep_days
                                            : line.max_delete_percent) = static_cast<std::int32_t>(number);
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
        if (argument == "--no-default-excludes") {
            line.exclusions.built_in = false;
            continue;
        }
        if (argument == "--compare-times") {
            line.compare_times = true;
            continue;
        }
        if (argument == "--no-fsync") {
            line.durable_copies = false;
            continue;
        }
        if (argument == "--quiet" || argument == "--verbose" || argument == "--dry-run") {
            (argument == "--quiet"     ? line.quiet
             : argument == "--verbose" ? line.verbose
                                       : line.dry_run) = true;
            continue;
        }
        // Short options, alone or together ("-nv").
        if (argument[1] != '-') {
            for (const char letter : argument.substr(1)) {
                if (letter == 'h')
                    return Parsed::kHelp;
                if (letter == 'q' || letter == 'v' || letter == 'n') {
                    (letter == 'q' ? line.quiet : letter == 'v' ? line.verbose : line.dry_run) = true;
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
    if (line.backup_keep_days >= 0 && line.deletion.mode != DeletionMode::kBackup) {
        reason = OptionNeedsText(chinese, "--backup-keep-days", "--backup-dir");
        return Parsed::kRefused;
    }
    line.deletion.backup_keep_days = line.backup_keep_days;
    line.remote = paths[0];
    line.local = paths[1];
    return Parsed::kRun;
}

// What the main thread shows while the run goes.
struct FrontEnd {
    const CommandLine& line;
    const bool chinese;
    ConsoleView& view;
    SyncReport& report;
    TerminalLines& terminal;
    TransferEstimate estimate{};
};

// The change lines that came since the last time, on stdout with --verbose.
void ShowChangeLines(FrontEnd& front) {
    for (const std::string& line : front.report.TakeLines())
        front.terminal.WriteLine(platform::Stream::kOut, line);
}

// The status texts that came, one stdout line each when there is no live line.
void ShowStatusLines(FrontEnd& front) {
    for (const std::string& line : front.view.TakeStatusLines())
        front.terminal.WriteLine(platform::Stream::kOut, line);
}

// The live line's speed and time left, from the bytes the copies have moved.
void ShowTransfer(FrontEnd& front) {
    const std::int64_t planned = front.report.planned_bytes();
    if (planned < 0)
        return; // the copies have not begun
    const std::int64_t moved = front.report.bytes_moved();
    front.estimate.Sample(Clock::now(), moved, planned - moved);
    const std::optional<double> speed = front.estimate.Speed();
    if (!speed)
        return;
    std::string text = SizeText(*speed) + "/s";
    if (const std::optional<double> left = front.estimate.SecondsLeft())
        text += " " + TimeLeftText(front.chinese, *left);
    front.view.SetTransfer(text);
}

// A local folder its file system could not lock is said once, on stderr: another run could change
// it meanwhile. "not locked:" is a fixed tag, as the change lines' are.
void ShowNotLocked(FrontEnd& front) {
    const std::string reason = front.report.TakeNotLocked();
    if (!reason.empty())
        front.terminal.WriteLine(platform::Stream::kErr,
                                 "brenvale-sync: " + NotLockedLine(front.line.local, reason));
}

// Everything that came since the last time, in the order a reader needs it, and the live line.
void Show(FrontEnd& front) {
    ShowNotLocked(front);
    ShowStatusLines(front);
    ShowChangeLines(front);
    ShowTransfer(front);
    // The copies ended and planned, as the engine counts them.
    front.view.SetFileCounts(front.report.copies_ended(), front.report.copies_planned());
    front.terminal.SetLiveLine(front.view.LiveLine());
    front.terminal.Redraw();
}

void AskToStop() { StopFlag.store(1); } // in a signal handler: a lock-free store only

int Refuse(const std::string& reason, ExitStatus status) {
    platform::WriteText(platform::Stream::kErr, "brenvale-sync: " + reason + "\n");
    return ExitCode(status);
}

int Run(const std::vector<std::string>& arguments) {
    const bool chinese = platform::UserPrefersChinese();
    CommandLine line;
    std::string reason;
    switch (ParseCommandLine(arguments, chinese, line, reason)) {
    case Parsed::kHelp:
        platform::WriteText(platform::Stream::kOut, HelpText(chinese));
        return ExitCode(ExitStatus::kClean);
    case Parsed::kVersion:
        platform::WriteText(platform::Stream::kOut, "brenvale-sync " BRENVALE_VERSION "\n");
        return ExitCode(ExitStatus::kClean);
    case Parsed::kRefused:
        return Refuse(reason, ExitStatus::kSettings);
    case Parsed::kRun:
        break;
    }
    // The run makes its own start checks (the paths, the pattern files, where deletions go, the
    // remote folder) and its refusal is told as any other: deletions that could not go where the
    // user asked are never made for good instead.
    std::unique_ptr<platform::AppendFile> log;
    if (!line.log.empty()) {
        log = platform::AppendFile::Open(line.log);
        if (!log)
            return Refuse(LogNotOpenedText(chinese, line.log, platform::LastErrorText()),
                          ExitStatus::kSettings);
    }

    const Clock::time_point began = Clock::now();
    ConsoleOptions options;
    options.quiet = line.quiet;
    options.verbose = line.verbose;
    options.live = platform::IsTerminal(platform::Stream::kErr);
    options.chinese = chinese;
    platform::OnInterrupt(AskToStop);
    const auto view = std::make_shared<ConsoleView>(options);
    SyncReport report(
        line.verbose, log.get(), chinese, line.deletion.mode,
        {"brenvale-sync", std::chrono::system_clock::now(), line.dry_run, line.remote, line.local});
    TerminalLines terminal(options.live && !options.quiet);
    FrontEnd front{line, chinese, *view, report, terminal};
    {
        SyncWorker worker;
        const RunOptions run_options{.transfers = line.transfers,
                                     .changes = &report,
                                     .dry_run = line.dry_run,
                                     .max_delete = line.max_delete,
                                     .deletion = line.deletion,
                                     .exclusions = line.exclusions,
                                     .compare_times = line.compare_times,
                                     .max_delete_percent = line.max_delete_percent,
                                     .durable_copies = line.durable_copies,
                                     .bandwidth_limit = line.bandwidth_limit};
        // No thread to run on: the system's trouble, not the settings'.
        if (!worker.Start(RunRequest{line.remote, line.local, run_options}, view))
            return Refuse(platform::LastErrorText(), ExitStatus::kFailures);
        while (!view->WaitForEnd(kShowPeriod))
            Show(front);
        worker.WaitForEnd(std::chrono::minutes(1)); // its last change is told
    }
    terminal.ClearLiveLine();
    ShowNotLocked(front);
    ShowStatusLines(front);
    ShowChangeLines(front);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

    const RunResult result = *view->result();
    const std::string end = EndText(result);
    if (result.end == RunEnd::kRefused) {
        if (log && result.began) // the header came when it began
            log->Write(end + "\n");
        return Refuse(RefusalReasonText(chinese, result.refusal), ExitStatusOf(result));
    }
    std::string summary;
    for (const std::string& summary_line : SummaryLines(result.totals, line.deletion.mode,
                                                        result.backup_folder, seconds, line.dry_run, chinese))
        summary += summary_line + "\n";
    if (log && (!log->Write(summary + end + "\n") || report.log_failed()))
        platform::WriteText(platform::Stream::kErr,
                            "brenvale-sync: " + LogNotWrittenText(chinese, line.log) + "\n");
    if (!line.quiet)
        platform::WriteText(platform::Stream::kOut, summary);
    if (result.end != RunEnd::kClean)
        platform::WriteText(platform::Stream::kErr, end + "\n");
    else if (!line.quiet)
        platform::WriteText(platform::Stream::kOut, end + "\n");
    return ExitCode(ExitStatusOf(result));
}

} // namespace
} // namespace brenvale

int main(int argc, char** argv) { return brenvale::Run(platform::CommandLineArguments(argc, argv)); }
