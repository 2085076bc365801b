// brenvale-sync: the sync engine from a terminal. It loads the main window's controls on the
// terminal toolkit and runs the very same job the window runs; the job's end text decides the exit
// status: 0 for a clean run, 1 for a run that did not finish, 2 for a run refused before it began.
#include "app/console_front_end.h"
#include "app/console_view.h"
#include "app/main_window.h"
#include "controls/control_properties.h"
#include "platform/platform.h"
#include "sync/sync_job.h"

#include <chrono>
#include <cstring>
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

std::string g_remote, g_local;
std::int32_t g_transfers = kDefaultTransfers;
Toolkit* g_toolkit = nullptr;
std::string g_end_text;

void StartJob() {
    using namespace main_window;
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, kWatchPeriodMs);
    StartSyncJob(g_remote, g_local, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                 MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                 MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), kNoControl,
                 RunOptions{g_transfers});
}

void WatchForEnd() {
    std::string status = GetControlText(MainWindowControl(main_window::kStatusLabel), kLabelCaption);
    if (IsEndText(status)) {
        g_end_text = std::move(status);
        g_toolkit->QuitMessageLoop();
    }
}

void AskToStop() { StopFlag.store(1); } // in a signal handler: a lock-free store only

void Usage(platform::Stream stream) {
    const std::string transfers = std::to_string(kDefaultTransfers);
    platform::WriteText(
        stream,
        "用法: brenvale-sync [--quiet] [--transfers N] 远程目录 本地目录\n"
        "让本地目录与远程目录保持一致: 删除大小不同或远程没有的本地文件和目录, 复制缺少或不同的文件.\n"
        "  -q, --quiet        只输出错误\n"
        "      --transfers N  同时复制 N 个文件 (1 到 64, 默认 " +
            transfers +
            ")\n"
            "  -h, --help         显示本帮助\n"
            "      --version      显示版本\n"
            "退出状态: 0 同步完成, 1 未能全部同步或已停止, 2 未开始 (参数错误, "
            "本地目录不可用或正被另一个程序同步, 目录重叠, 远程目录无法访问).\n"
            "Ctrl-C 停止同步; 再按一次立即退出.\n");
}

int Refuse(const std::string& reason) {
    platform::WriteText(platform::Stream::kErr, "brenvale-sync: " + reason + "\n");
    return kRefused;
}

// A whole number from 1 to kMaxTransfers, digits only; 0 when the text is anything else.
std::int32_t ParseTransfers(const std::string& text) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int value = std::stoi(text);
    return value >= 1 && value <= kMaxTransfers ? value : 0;
}

int Run(const std::vector<std::string>& arguments) {
    ConsoleOptions options;
    std::vector<std::string> paths;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!options_ended && (argument == "--transfers" || argument.rfind("--transfers=", 0) == 0)) {
            const bool joined = argument.size() > std::strlen("--transfers");
            if (!joined && i + 1 == arguments.size())
                return Refuse("--transfers 需要一个数 (1 到 64)");
            const std::string value = joined ? argument.substr(std::strlen("--transfers=")) : arguments[++i];
            g_transfers = ParseTransfers(value);
            if (g_transfers == 0)
                return Refuse("--transfers 需要 1 到 64 之间的整数, 而不是 " + value);
            continue;
        }
        if (!options_ended && (argument == "-h" || argument == "--help")) {
            Usage(platform::Stream::kOut);
            return kClean;
        }
        if (!options_ended && argument == "--version") {
            platform::WriteText(platform::Stream::kOut, "brenvale-sync " BRENVALE_VERSION "\n");
            return kClean;
        }
        if (!options_ended && (argument == "-q" || argument == "--quiet"))
            options.quiet = true;
        else if (!options_ended && argument == "--")
            options_ended = true;
        else if (!options_ended && argument.size() > 1 && argument[0] == '-')
            return Refuse("未知选项 " + argument + " (见 --help)");
        else
            paths.push_back(argument);
    }
    if (paths.size() != 2)
        return Refuse("需要两个目录: 远程目录 本地目录 (见 --help)");
    g_remote = paths[0];
    g_local = paths[1];
    const std::string refusal = PathRefusal(g_remote, g_local);
    if (!refusal.empty())
        return Refuse(refusal);
    if (!RemoteDirectoryReadable(g_remote))
        return Refuse(RemoteUnreadableText());

    options.live = platform::IsTerminal(platform::Stream::kErr);
    platform::OnInterrupt(AskToStop);
    ConsoleView view(options);
    const std::unique_ptr<Toolkit> toolkit = CreateConsoleToolkit(view, options.live && !options.quiet);
    g_toolkit = toolkit.get();
    LoadWindow(MainWindowDefinition({StartJob, nullptr, nullptr, nullptr, WatchForEnd}), *toolkit);
    toolkit->RunMessageLoop();
    WaitForSyncWorkers(std::chrono::minutes(1)); // its last write is done; nothing else is left

    if (IsCleanEndText(g_end_text)) {
        if (!options.quiet)
            platform::WriteText(platform::Stream::kOut, g_end_text + "\n");
        return kClean;
    }
    platform::WriteText(platform::Stream::kErr, g_end_text + "\n");
    return IsRefusalText(g_end_text) ? kRefused : kUnfinished;
}

} // namespace
} // namespace brenvale

int main(int argc, char** argv) { return brenvale::Run(platform::CommandLineArguments(argc, argv)); }
