// The real Win32 window under Wine (or Windows): geometry, styles and texts read back with Win32
// calls, the keyboard, moving by a label, the message boxes, whole runs through clicks, the folder
// browser and closing during a sync; the wide-text cases show that Chinese texts and paths beyond
// any code page pass exactly, whatever the system's ANSI code page. Needs a display (Xvfb under Wine).
#include "app/report/end_texts.h"
#include "app/report/refusal_texts.h"
#include "app/window/commands.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "app/window/window_front_end.h"
#include "controls/control_properties.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "settings/run_choices.h"
#include "settings/settings.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"
#include "ui/win32/win32_toolkit.h"

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace brenvale {
namespace {

using namespace main_window;
using std::chrono::milliseconds;
using std::chrono::seconds;

// UTF-8 and UTF-16 through the system's own conversions, not the program's.
std::wstring Utf16(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}
std::string Utf8(const std::wstring& utf16) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
}

std::wstring WideTextOf(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}
std::string TextOf(HWND hwnd) { return Utf8(WideTextOf(hwnd)); }

void SetTextOf(HWND hwnd, const std::string& utf8) { SetWindowTextW(hwnd, Utf16(utf8).c_str()); }

// The first visible dialog (a message box, the folder browser) of a thread, waited for up to ten
// seconds; null when none came.
HWND WaitForDialog(DWORD thread) {
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && !dialog; ++i) {
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM found) -> BOOL {
                wchar_t class_name[16] = {};
                GetClassNameW(window, class_name, 16);
                if (lstrcmpW(class_name, L"#32770") == 0 && IsWindowVisible(window)) {
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&dialog));
        if (!dialog)
            std::this_thread::sleep_for(milliseconds(10));
    }
    return dialog;
}

// Dismisses the next message box of the calling thread from another thread, noting its title and
// text.
class MessageBoxAnswerer {
  public:
    MessageBoxAnswerer()
        : thread_([this, ui_thread = GetCurrentThreadId()] {
              if (HWND box = WaitForDialog(ui_thread)) { // shown: its texts are set
                  title_ = WideTextOf(box);
                  EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text_));
                  PostMessageW(box, WM_COMMAND, IDOK, 0);
                  answered_ = true;
              }
          }) {}
    // Whether the box came and was dismissed; the UI thread pumps until it has.
    bool Answered() const { return answered_; }
    ~MessageBoxAnswerer() { Join(); }
    std::wstring WideTitle() {
        Join();
        return title_;
    }
    std::wstring WideText() {
        Join();
        return text_;
    }
    std::string Text() { return Utf8(WideText()); }

  private:
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    static BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
        wchar_t class_name[32] = {};
        GetClassNameW(child, class_name, 32);
        if (lstrcmpiW(class_name, L"Static") == 0)
            *reinterpret_cast<std::wstring*>(texts) += WideTextOf(child);
        return TRUE;
    }
    std::wstring title_, text_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
};

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        SetRunDirectoryForTesting(scratch.path());
        testing_support::BuildTree(remote, {{"a", "a"}, {"sub/b", "bb"}, {"数据/乗", "ccc"}});
        toolkit = CreateWindowToolkit();
        LoadWindow(MainWindowDefinition(WindowHandlers()), *toolkit);
        main = FindWindowW(L"BrenvaleMainWindow", nullptr);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        platform::SetFileOperationHook(nullptr, nullptr);
        toolkit.reset();
        SetRunDirectoryForTesting("");
    }

    HWND Item(std::uint32_t control) { return GetDlgItem(main, static_cast<int>(control)); }
    void Click(std::uint32_t button) { SendMessageW(Item(button), BM_CLICK, 0, 0); }
    bool PumpUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(30000)) {
        return PumpWin32MessagesUntil(done, limit);
    }
    void Pump(milliseconds time) {
        PumpWin32MessagesUntil([] { return false; }, time);
    }
    void Key(UINT key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0);
        Pump(milliseconds(50));
    }

    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    std::unique_ptr<Toolkit> toolkit;
    HWND main = nullptr;
};

TEST_F(WindowTest, FrameControlsAndTextsAreAsDefined) {
    RECT frame;
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.right - frame.left, 405);
    EXPECT_EQ(frame.bottom - frame.top, 275);
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - 405) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - 275) / 2);
    const WindowDefinition definition = MainWindowDefinition({});
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        // Under Wine's standard metrics the frame leaves the client area the Qt window copies.
        RECT client;
        GetClientRect(main, &client);
        EXPECT_EQ(client.right, definition.client_width);
        EXPECT_EQ(client.bottom, definition.client_height);
    }
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX));
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(TextOf(main), "Brenvale");
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);

    for (const ControlDefinition& control : definition.controls) {
        if (control.kind == ControlKind::kTimer) {
            EXPECT_EQ(Item(control.number), nullptr) << "the timer has no window";
            continue;
        }
        const HWND hwnd = Item(control.number);
        ASSERT_NE(hwnd, nullptr) << control.name;
        RECT box;
        GetWindowRect(hwnd, &box);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&box), 2);
        EXPECT_EQ(box.left, control.left) << control.name;
        EXPECT_EQ(box.top, control.top) << control.name;
        EXPECT_EQ(box.right - box.left, control.width) << control.name;
        EXPECT_EQ(box.bottom - box.top, control.height) << control.name;
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)),
                  GetStockObject(DEFAULT_GUI_FONT))
            << control.name;
        const LONG control_style = GetWindowLongW(hwnd, GWL_STYLE);
        const LONG extended = GetWindowLongW(hwnd, GWL_EXSTYLE);
        switch (control.kind) {
        case ControlKind::kEditBox:
            EXPECT_TRUE((control_style & ES_AUTOHSCROLL) && (control_style & WS_TABSTOP)) << control.name;
            EXPECT_TRUE(extended & WS_EX_CLIENTEDGE) << control.name;
            break;
        case ControlKind::kButton:
            EXPECT_EQ(control_style & BS_TYPEMASK, BS_PUSHBUTTON) << control.name << " is no default button";
            EXPECT_EQ(TextOf(hwnd), control.initial_text) << control.name;
            break;
        case ControlKind::kProgressBar:
            EXPECT_TRUE(control_style & PBS_SMOOTH) << control.name;
            EXPECT_TRUE(extended & WS_EX_STATICEDGE) << control.name;
            EXPECT_EQ(SendMessageW(hwnd, PBM_GETRANGE, FALSE, 0), 100) << control.name;
            break;
        case ControlKind::kLabel:
            EXPECT_EQ(TextOf(hwnd), control.initial_text) << control.name;
            break;
        case ControlKind::kTimer:
            break;
        }
    }
}

TEST_F(WindowTest, TabGoesRoundEscAndEnterDoNothing) {
    SetFocus(Item(kBrowseLocal));
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(kStartButton));
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(kRemoteBox));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SetFocus(Item(kStartButton));
    Key(VK_TAB);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(GetFocus(), Item(kBrowseLocal)) << "Shift+Tab from 按钮1";
    for (std::uint32_t control : {kRemoteBox, kStartButton}) {
        SetFocus(Item(control));
        Key(VK_ESCAPE);
        Key(VK_RETURN);
    }
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(TextOf(Item(kStartButton)), "开始对比") << "Enter pressed no button";
}

LRESULT CALLBACK NoteCaptionPress(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                  DWORD_PTR seen) {
    if (message == WM_NCLBUTTONDOWN && wparam == HTCAPTION) {
        ++*reinterpret_cast<int*>(seen);
        return 0; // no modal move loop in a test
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

TEST_F(WindowTest, PressingALabelOrABarMovesTheWindowButNotAnEditBox) {
    int presses = 0;
    SetWindowSubclass(main, NoteCaptionPress, 7, reinterpret_cast<DWORD_PTR>(&presses));
    for (std::uint32_t control : {kStatusLabel, kOverallBar, kRemoteBox}) {
        SendMessageW(Item(control), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(Item(control), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Pump(milliseconds(50));
    }
    RemoveWindowSubclass(main, NoteCaptionPress, 7);
    EXPECT_EQ(presses, 2);
}

TEST_F(WindowTest, EmptyAndOverlappingPathsShowTheirMessages) {
    struct Case {
        std::string remote, local, message;
    } const cases[] = {
        {"", "", "远程目录不能为空！"},
        {remote, "", "本地目录不能为空！"},
        {remote, remote + "\\sub", OverlapText()},
    };
    for (const Case& c : cases) {
        SetTextOf(Item(kRemoteBox), c.remote);
        SetTextOf(Item(kLocalBox), c.local);
        MessageBoxAnswerer answerer;
        Click(kStartButton);
        // Empty boxes are told by the click; overlap by the run, whose refusal the watcher shows.
        EXPECT_TRUE(PumpUntil([&] { return answerer.Answered(); }));
        EXPECT_EQ(answerer.WideTitle(), L"信息：");
        EXPECT_EQ(answerer.Text(), c.message);
        EXPECT_EQ(TextOf(Item(kStartButton)), "开始对比");
    }
}

TEST_F(WindowTest, ARunThroughClicksEndsIdleAndStartsAgain) {
    SetTextOf(Item(kRemoteBox), remote);
    SetTextOf(Item(kLocalBox), local);
    Click(kStartButton);
    EXPECT_EQ(TextOf(Item(kStartButton)), "停止对比");
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Item(kStatusLabel)) == CompletionText(); }));
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Item(kStartButton)) == "开始对比"; }, milliseconds(3000)));
    EXPECT_LT(std::chrono::steady_clock::now() - ended, milliseconds(2000)) << "idle within about a second";
    EXPECT_EQ(SendMessageW(Item(kOverallBar), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageW(Item(kFileBar), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(TextOf(Item(kCountLabel)), "100%");
    EXPECT_EQ(TextOf(Item(kFileNameLabel)), "");
    EXPECT_EQ(testing_support::TakeSnapshot(local), testing_support::TakeSnapshot(remote));

    // Start again, and stop at once: the caption comes back at once, the run still ends, showing
    // its end text once it had begun, else nothing (the old end text stays).
    Click(kStartButton);
    EXPECT_FALSE(SyncJobEnded()) << "the old end cannot pass for the new run's";
    Click(kStartButton);
    EXPECT_EQ(TextOf(Item(kStartButton)), "开始对比");
    EXPECT_TRUE(PumpUntil([&] {
        return SyncJobEnded() && TextOf(Item(kStatusLabel)) ==
                                     (SyncJobEnded()->began ? EndText(*SyncJobEnded()) : CompletionText());
    }));
}

// With "自动同步" set the window runs by itself: its first run as it opens, the next one once the
// minutes have passed (a clock the test moves on), the status line telling when.
TEST_F(WindowTest, WithTheRepeatKeyTheWindowRunsByItself) {
    WriteSetting(RemoteDirectoryKey(), remote);
    WriteSetting(LocalDirectoryKey(), local);
    WriteSetting(RepeatKey(), "1");
    const auto skipped = std::make_shared<std::atomic<std::int64_t>>(0);
    auto runs = std::make_shared<WindowRuns>();
    runs->repeat = RepeatSchedule(
        [skipped] { return std::chrono::system_clock::now() + std::chrono::milliseconds(skipped->load()); });
    toolkit.reset();
    toolkit = CreateWindowToolkit();
    LoadWindow(MainWindowDefinition(WindowHandlers(runs)), *toolkit);
    main = FindWindowW(L"BrenvaleMainWindow", nullptr);
    ASSERT_NE(main, nullptr);
    const std::string next = CompletionText() + " 下次同步 ";
    ASSERT_TRUE(PumpUntil([&] { return TextOf(Item(kStatusLabel)).rfind(next, 0) == 0; }))
        << TextOf(Item(kStatusLabel));
    EXPECT_EQ(TextOf(Item(kStartButton)), "开始对比");
    EXPECT_EQ(testing_support::TakeSnapshot(local), testing_support::TakeSnapshot(remote));

    testing_support::BuildTree(remote, {{"new", "n"}});
    skipped->store(61 * 1000);
    EXPECT_TRUE(PumpUntil([&] {
        return testing_support::ReadFile(local + platform::kSeparator + "new") == "n" &&
               TextOf(Item(kStatusLabel)).rfind(next, 0) == 0;
    }));
}

TEST_F(WindowTest, ClosingDuringASyncClosesAtOnce) {
    static testing_support::WorkerHold hold; // outlives a worker the test could not wait for
    hold.Hold();
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    SetTextOf(Item(kRemoteBox), remote);
    SetTextOf(Item(kLocalBox), local);
    Click(kStartButton);
    Pump(milliseconds(100));
    SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(main));
    AbandonSyncJobs();
    hold.Release();
    EXPECT_TRUE(WaitForSyncWorkers(seconds(30)));
}

// Answers the next folder browsers of the window's thread from another thread, one answer each: a
// folder to select in the browser's tree and confirm, or nothing to cancel. Notes the texts each
// browser showed and whether the main window was disabled while it was open.
class FolderBrowserUser {
  public:
    FolderBrowserUser(HWND main, std::vector<std::optional<std::wstring>> answers)
        : main_(main), answers_(std::move(answers)), thread_([this] { Run(); }) {}
    ~FolderBrowserUser() { Join(); }
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    int Answered() const { return answered_; }
    bool MainDisabledMeanwhile() const { return main_disabled_meanwhile_; }
    // Every static text the browsers showed, each followed by a new line; waits for the last answer.
    std::wstring ShownTexts() {
        Join();
        return shown_texts_;
    }

  private:
    void Run() {
        for (const std::optional<std::wstring>& answer : answers_) {
            const HWND dialog = WaitForDialog(GetWindowThreadProcessId(main_, nullptr));
            if (!dialog)
                return;
            std::this_thread::sleep_for(milliseconds(200)); // let the dialog settle
            main_disabled_meanwhile_ = main_disabled_meanwhile_ && !IsWindowEnabled(main_);
            EnumChildWindows(dialog, CollectStatic, reinterpret_cast<LPARAM>(&shown_texts_));
            if (answer) {
                // Selected in the tree, which is what Wine's browser confirms (its walk down the
                // tree sometimes stops short, so it is asked again until the selected item bears
                // the folder's name), and typed into the edit field, which Windows's takes.
                const std::wstring name = answer->substr(answer->find_last_of(L'\\') + 1);
                for (int i = 0; i < 20 && SelectedName(dialog) != name; ++i)
                    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(answer->c_str()));
                HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
                SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer->c_str()));
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            ++answered_;
            while (IsWindow(dialog))
                std::this_thread::sleep_for(milliseconds(10));
        }
    }
    // The text of the item selected in the browser's tree.
    static std::wstring SelectedName(HWND dialog) {
        const HWND tree = FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
        const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        wchar_t text[MAX_PATH] = {};
        TVITEMW query{};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = text;
        query.cchTextMax = MAX_PATH;
        if (!item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
            return {};
        return text;
    }
    static BOOL CALLBACK CollectStatic(HWND child, LPARAM texts) {
        wchar_t class_name[16] = {};
        GetClassNameW(child, class_name, 16);
        if (lstrcmpiW(class_name, L"Static") == 0)
            *reinterpret_cast<std::wstring*>(texts) += WideTextOf(child) + L"\n";
        return TRUE;
    }

    HWND main_;
    std::vector<std::optional<std::wstring>> answers_;
    std::atomic<int> answered_{0};
    std::atomic<bool> main_disabled_meanwhile_{true};
    std::wstring shown_texts_;
    std::thread thread_;
};

TEST_F(WindowTest, TheFolderBrowserFillsTheBoxAndTheSettings) {
    // Confirm, then cancel.
    FolderBrowserUser user(main, {Utf16(remote), std::nullopt});
    Click(kBrowseRemote);
    EXPECT_EQ(user.Answered(), 1);
    const std::string chosen = TextOf(Item(kRemoteBox));
    EXPECT_EQ(chosen, remote);
    EXPECT_TRUE(platform::IsListableDirectory(chosen)) << "a folder of the file system: " << chosen;
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), chosen);
    Click(kBrowseRemote);
    user.Join();
    EXPECT_EQ(TextOf(Item(kRemoteBox)), "") << "cancel empties the box";
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), chosen) << "and stores nothing";
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(user.MainDisabledMeanwhile()) << "the browser is modal";
}

// The wide-text cases. The test command runs them again under a Western locale (code page 1252),
// where none of the Chinese texts exists in the code page.
class WideTextTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A Wine that fell back to another code page than the run asked for would prove nothing.
        if (const char* expected = std::getenv("BRENVALE_TEST_CODE_PAGE")) {
            ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
        }
    }

    // A file made and read with the wide functions, whatever its name.
    static void WriteWideFile(const std::wstring& path, const std::string& content) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, content.size());
    }
    static std::optional<std::string> ReadWideFile(const std::wstring& path) {
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::nullopt;
        char buffer[256];
        DWORD read = 0;
        ReadFile(file, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(file);
        return std::string(buffer, read);
    }

    const std::wstring wide_scratch = Utf16(scratch.path());
};

TEST_F(WideTextTest, CaptionsLabelsAndMessagesAreTheChineseTexts) {
    // A message box: empty boxes and a start.
    MessageBoxAnswerer answerer;
    Click(kStartButton);
    EXPECT_EQ(answerer.WideTitle(), L"信息：");
    EXPECT_EQ(answerer.WideText(), L"远程目录不能为空！");

    // The texts of the definition.
    EXPECT_EQ(WideTextOf(main), L"Brenvale");
    const struct {
        std::uint32_t control;
        const wchar_t* text;
    } initial[] = {
        {kLabel1, L"远程目录"},     {kBrowseRemote, L"浏览"}, {kLabel3, L"总文件进度"},
        {kLabel4, L"单个文件进度"}, {kLabel9, L"目录名："},   {kStartButton, L"开始对比"},
    };
    for (const auto& c : initial)
        EXPECT_EQ(WideTextOf(Item(c.control)), c.text) << Utf8(c.text);

    // Texts written later through the property layer, beyond GBK as well.
    const struct {
        std::uint32_t control, property;
        const char* utf8;
        const wchar_t* utf16;
    } written[] = {
        {kStatusLabel, kLabelCaption, "正在复制：数据\\😀 café 한국", L"正在复制：数据\\😀 café 한국"},
        {kFileNameLabel, kLabelCaption, "文件名 ü ß ع.txt", L"文件名 ü ß ع.txt"},
        {kStartButton, kButtonCaption, "停止对比", L"停止对比"},
    };
    for (const auto& c : written) {
        SetControlProperty(MainWindowControl(c.control), c.property, c.utf8);
        EXPECT_EQ(WideTextOf(Item(c.control)), c.utf16) << c.utf8;
    }
}

TEST_F(WideTextTest, PathsBeyondTheCodePageReadBackExactlyAndARunUsesThem) {
    // Made with the wide functions, so the names exist whatever the code page.
    const std::wstring data = wide_scratch + L"\\数据";
    const std::wstring wide_remote = data + L"\\😀 café 한국";
    const std::wstring wide_local = wide_scratch + L"\\本地 ß ع 😀";
    for (const std::wstring& directory : {data, wide_remote, wide_remote + L"\\한국"})
        ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr)) << Utf8(directory);
    WriteWideFile(wide_remote + L"\\😀.txt", "smile");
    WriteWideFile(wide_remote + L"\\한국\\ü.txt", "umlaut");

    std::wstring beyond_max_path = wide_remote;
    while (beyond_max_path.size() <= MAX_PATH)
        beyond_max_path += L"\\子目录 😀 한국";
    for (const std::wstring& text : {wide_remote, wide_local, beyond_max_path}) {
        SetWindowTextW(Item(kRemoteBox), text.c_str());
        EXPECT_EQ(WideTextOf(Item(kRemoteBox)), text);
        EXPECT_EQ(GetControlText(MainWindowControl(kRemoteBox), kEditContent), Utf8(text))
            << "what the start command reads";
    }

    SetWindowTextW(Item(kRemoteBox), wide_remote.c_str());
    SetWindowTextW(Item(kLocalBox), wide_local.c_str());
    Click(kStartButton);
    ASSERT_TRUE(
        PumpUntil([&] { return SyncJobEnded() && TextOf(Item(kStatusLabel)) == EndText(*SyncJobEnded()); }));
    EXPECT_EQ(TextOf(Item(kStatusLabel)), CompletionText());
    EXPECT_EQ(ReadWideFile(wide_local + L"\\😀.txt"), "smile");
    EXPECT_EQ(ReadWideFile(wide_local + L"\\한국\\ü.txt"), "umlaut");
}

TEST_F(WideTextTest, TheFolderBrowserGivesAFolderBeyondTheCodePageAsItIs) {
    const std::wstring folder = wide_scratch + L"\\数据 😀 café 한국";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::string stored = ReadSetting(RemoteDirectoryKey());
    FolderBrowserUser user(main, {folder});
    Click(kBrowseRemote);
    EXPECT_EQ(user.Answered(), 1);
    EXPECT_EQ(WideTextOf(Item(kRemoteBox)), folder);
    EXPECT_EQ(GetControlText(MainWindowControl(kRemoteBox), kEditContent), Utf8(folder));
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), stored) << "the settings file cannot hold it";
    EXPECT_THAT(user.ShownTexts(), testing::HasSubstr(L"请选择远程目录")) << "the prompt";
}

// The window at the screen's DPI. The test command runs these cases at 96 DPI with the other window
// tests, and again in Wine prefixes whose screens have 144 and 192 DPI (BRENVALE_TEST_DPI says which).
class DpiTest : public WindowTest {
  protected:
    static constexpr UINT kDpiChanged = 0x02E0; // WM_DPICHANGED, declared only for newer targets
    static UINT ExpectedDpi() {
        const char* asked = std::getenv("BRENVALE_TEST_DPI");
        return asked ? static_cast<UINT>(std::atoi(asked)) : 96;
    }
    static int At(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), 96); }
    static LOGFONTW FontOf(HWND hwnd) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
        return font;
    }
    static int IconWidth(HICON icon) {
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info))
            return 0;
        BITMAP picture{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return picture.bmWidth;
    }

    // The client area, every control's rectangle, the font and the icon, laid out for `dpi`, with
    // the default GUI font of the screen's DPI (`screen_dpi`) as its measure.
    void ExpectLaidOutFor(UINT dpi, UINT screen_dpi) {
        const WindowDefinition definition = MainWindowDefinition({});
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
            RECT client;
            GetClientRect(main, &client);
            EXPECT_EQ(client.right, At(definition.client_width, dpi)) << dpi << " DPI";
            EXPECT_EQ(client.bottom, At(definition.client_height, dpi)) << dpi << " DPI";
        }
        LOGFONTW stock{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
        const int font_height = MulDiv(stock.lfHeight, static_cast<int>(dpi), static_cast<int>(screen_dpi));
        for (const ControlDefinition& control : definition.controls) {
            if (control.kind == ControlKind::kTimer)
                continue;
            RECT box;
            GetWindowRect(Item(control.number), &box);
            MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&box), 2);
            const RECT expected{At(control.left, dpi), At(control.top, dpi),
                                At(control.left, dpi) + At(control.width, dpi),
                                At(control.top, dpi) + At(control.height, dpi)};
            EXPECT_TRUE(EqualRect(&box, &expected))
                << control.name << " at " << dpi << " DPI: " << box.left << "," << box.top << " "
                << box.right - box.left << "x" << box.bottom - box.top;
            const LOGFONTW font = FontOf(Item(control.number));
            EXPECT_EQ(font.lfHeight, font_height) << control.name << " at " << dpi << " DPI";
            EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(stock.lfFaceName)) << control.name;
        }
        for (WPARAM kind : {ICON_BIG, ICON_SMALL})
            EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, kind, 0))),
                      At(24, dpi))
                << dpi << " DPI";
    }
};

TEST_F(DpiTest, TheWindowIsLaidOutForTheScreensDpi) {
    const HDC screen = GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, ExpectedDpi()) << "the screen's DPI the run asked for (the program is DPI-aware)";
    ExpectLaidOutFor(dpi, dpi);
    RECT frame;
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2) << "centred";
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2) << "centred";
    if (dpi == 96) {
        EXPECT_EQ(frame.right - frame.left, 405);
        EXPECT_EQ(frame.bottom - frame.top, 275);
    } else {
        EXPECT_GT(frame.right - frame.left, At(399, dpi));
    }
}

TEST_F(DpiTest, MovingToAScreenOfAnotherDpiLaysTheWindowOutAgain) {
    const HDC screen = GetDC(nullptr);
    const UINT screen_dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    SetControlProperty(MainWindowControl(kCountLabel), kLabelCaption, "100%");
    for (const UINT dpi : {120u, 192u, 96u, 144u, screen_dpi}) {
        RECT place;
        GetWindowRect(main, &place);
        // What the system sends when the window has moved onto a screen of that DPI: the new DPI
        // and a suggested place; the size is the window's own.
        SendMessageW(main, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
        Pump(milliseconds(20));
        ExpectLaidOutFor(dpi, screen_dpi);
        RECT now;
        GetWindowRect(main, &now);
        EXPECT_EQ(now.left, place.left) << "the suggested place";
        EXPECT_EQ(now.top, place.top) << "the suggested place";
        if (dpi == 96 && screen_dpi == 96) {
            EXPECT_EQ(now.right - now.left, 405);
            EXPECT_EQ(now.bottom - now.top, 275);
        }
    }
    EXPECT_EQ(TextOf(Item(kCountLabel)), "100%");
    if (screen_dpi == 96) {
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(Item(kCountLabel), WM_GETFONT, 0, 0)),
                  GetStockObject(DEFAULT_GUI_FONT))
            << "back at 96 DPI: the stock font itself";
    }
}

} // namespace
} // namespace brenvale
