// The main window's controls, from the top of the window down.
#include "app/window/main_window.h"

#include "platform/text.h"

namespace brenvale {

// Controls, the Tab order and events all name controls by the numbers from main_window.h; the
// handlers in commands.cpp reach the same controls through MainWindowControl, so a number must
// stay the same in both places.
WindowDefinition MainWindowDefinition(const MainWindowHandlers& handlers) {
    using namespace main_window;
    using K = ControlKind;
    // The window's number, title and four geometry numbers; the empty lists that follow are filled
    // in below.
    WindowDefinition window{kMainWindowNumber, "Brenvale", 405, 275, 399, 250, {}, {}, {}};
    // Bars and the timer take nullptr rather than an empty text. The widest text "100%" on 标签5 and
    // 标签6 sizes them for the fullest value ShowTheEnd writes there.
    window.controls = {
        // name, kind, number, left, top, width, height, initial text, word wrap, widest text
        {"标签1", K::kLabel, kLabel1, 35, 8, 48, 24, "远程目录"},
        {"编辑框1", K::kEditBox, kRemoteBox, 88, 8, 248, 20, ""},
        {"按钮2", K::kButton, kBrowseRemote, 341, 7, 40, 20, "浏览"},
        {"标签2", K::kLabel, kLabel2, 36, 38, 48, 24, "本地目录"},
        {"编辑框2", K::kEditBox, kLocalBox, 88, 40, 248, 20, ""},
        {"按钮3", K::kButton, kBrowseLocal, 342, 40, 40, 20, "浏览"},
        {"标签3", K::kLabel, kLabel3, 23, 67, 64, 24, "总文件进度"},
        {"进度条1", K::kProgressBar, kOverallBar, 89, 67, 247, 24, nullptr},
        {"标签5", K::kLabel, kCountLabel, 340, 66, 26, 22, "", false, "100%"},
        {"标签4", K::kLabel, kLabel4, 11, 96, 72, 24, "单个文件进度"},
        {"进度条2", K::kProgressBar, kFileBar, 88, 96, 247, 24, nullptr},
        {"标签6", K::kLabel, kFilePercentLabel, 340, 98, 26, 22, "", false, "100%"},
        {"标签9", K::kLabel, kLabel9, 21, 127, 49, 24, "目录名："},
        {"标签7", K::kLabel, kStatusLabel, 70, 132, 311, 40, "", true},
        {"标签10", K::kLabel, kLabel10, 21, 166, 48, 24, "文件名："},
        {"标签8", K::kLabel, kFileNameLabel, 70, 170, 311, 27, "", true},
        {"时钟1", K::kTimer, kWatchTimer, 32, 200, 26, 26, nullptr},
        {"按钮1", K::kButton, kStartButton, 304, 206, 80, 32, "开始对比"},
    };
    // Tab goes from the start button to both path boxes, then both browse buttons; labels, bars
    // and the timer are left out.
    window.tab_order = {kStartButton, kRemoteBox, kLocalBox, kBrowseRemote, kBrowseLocal};
    // Number 0 binds the created handler to the window itself; each other event goes to one
    // control.
    window.events = {
        {0, EventKind::kCreated, handlers.created},
        {kStartButton, EventKind::kClicked, handlers.start_stop_clicked},
        {kBrowseRemote, EventKind::kClicked, handlers.pick_remote_clicked},
        {kBrowseLocal, EventKind::kClicked, handlers.pick_local_clicked},
        {kWatchTimer, EventKind::kTick, handlers.watcher_tick},
    };
    return window;
}

const std::string& MessageBoxTitle() { return platform::Literal<"信息：">(); }

} // namespace brenvale
