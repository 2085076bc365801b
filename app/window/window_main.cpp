// The window program (brenvale.exe on Windows, brenvale on Linux): start-up, the message loop, and
// the end.
#include "app/window/commands.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "app/window/window_front_end.h"
#include "controls/control_properties.h"
#include "platform/process.h"
#include "settings/settings.h"

#include <chrono>
#include <cstdlib>

int main() {
    using namespace brenvale;
    // Relative paths in the boxes are taken against the program's own directory.
    platform::SetCurrentDir(RunDirectory());
    // Where the settings file lives is decided once, now: beside the program for a portable copy,
    // else in the user's configuration folder.
    SettingsDirectory();
    TheSyncJob(); // the one job record, empty until the first start
    bool worker_left = false;
    {
        const std::unique_ptr<Toolkit> toolkit = CreateWindowToolkit();
        LoadWindow(MainWindowDefinition(WindowHandlers()), *toolkit);
        toolkit->RunMessageLoop();
        // The window is gone at once; a running worker is told to give up and writes nothing more.
        AbandonSyncJobs();
        worker_left = !WaitForSyncWorkers(std::chrono::seconds(2));
    }
    if (worker_left)
        std::_Exit(
            0); // a worker stuck in a system call ends with the process, before anything it uses is freed
    return 0;
}
