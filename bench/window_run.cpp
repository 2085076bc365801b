// One sync through the Qt window, as a user starts it: the window opens, the two paths are put in
// the boxes, the start button is clicked, and the program ends as soon as the status label shows
// an end text. Timed from outside against brenvale-sync --quiet (bench/run-benchmarks.sh).
// usage: bench_window_run REMOTE LOCAL   (on the display in DISPLAY, or QT_QPA_PLATFORM=offscreen)
#include "app/window/commands.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "app/window/window_front_end.h"
#include "controls/control_properties.h"
#include "settings/settings.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace brenvale;
    using namespace main_window;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_window_run REMOTE LOCAL\n");
        return 2;
    }
    char settings_directory[] = "/tmp/brenvale-bench-settings-XXXXXX";
    if (mkdtemp(settings_directory) == nullptr)
        return 2;
    SetRunDirectoryForTesting(settings_directory); // no settings file beside the benchmark
    bool clean = false;
    {
        const std::unique_ptr<Toolkit> toolkit = CreateWindowToolkit();
        LoadWindow(MainWindowDefinition(WindowHandlers()), *toolkit);
        SetControlProperty(MainWindowControl(kRemoteBox), kEditContent, std::string(argv[1]));
        SetControlProperty(MainWindowControl(kLocalBox), kEditContent, std::string(argv[2]));
        QPushButton* start = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "BrenvaleMainWindow")
                start = window->findChild<QPushButton*>(QString::number(kStartButton));
        if (start == nullptr)
            return 2;
        QTimer::singleShot(0, start, [start] { start->click(); });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (const std::optional<RunResult> ended = SyncJobEnded()) {
                clean = ended->end == RunEnd::kClean;
                toolkit->QuitMessageLoop();
            }
        });
        watch.start(5);
        toolkit->RunMessageLoop();
    }
    WaitForSyncWorkers(std::chrono::seconds(10));
    std::error_code ignored; // the settings file and the run's log
    std::filesystem::remove_all(settings_directory, ignored);
    return clean ? 0 : 1;
}
