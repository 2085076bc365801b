// The Win32 toolkit: the main window with the real Win32 controls, through the wide functions.
//
// Texts arrive and leave as UTF-8 and are UTF-16 only at the Win32 calls (Widen, Narrow), so any
// character shows and any path round-trips whatever the system's ANSI code page.
//
// Contract (see controls/toolkit.h): made and used on the UI thread, which owns every window;
// Post and PostDelayed are the only calls from other threads, and they only queue work and post a
// message. Labels are self-drawn windows of their own class; the timer control is a Win32 timer of
// the main window whose id is the control's number; delayed work uses timer id kDelayedWorkTimer.
// Each message goes to one small function; all state lives in one struct, which the main window
// and every label carry in GWLP_USERDATA.
//
// The program is aware of each monitor's DPI (its manifest says PerMonitorV2): every place and size
// of the definition, given for 96 DPI, is scaled by the window's DPI / 96 with MulDiv (rounded to
// nearest, as the system scales dialogs), the default GUI font is taken at that DPI and the icon
// at the matching size; WM_DPICHANGED lays the window out again for its new screen. At 96 DPI the
// window is exactly the definition's.
#include "ui/win32/win32_toolkit.h"
#include "app/window/window_front_end.h"
#include "controls/toolkit_support.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace brenvale {
namespace {

constexpr UINT kRunPostedWork = WM_APP + 1;
constexpr UINT_PTR kDelayedWorkTimer = 1; // control numbers are far above it
constexpr wchar_t kMainClass[] = L"BrenvaleMainWindow";
constexpr wchar_t kLabelClass[] = L"BrenvaleLabel";
#ifndef WM_DPICHANGED // declared for Windows 8.1 and 10 and later; the program targets 7
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
#ifndef WM_GETDPISCALEDSIZE
constexpr UINT WM_GETDPISCALEDSIZE = 0x02E4;
#endif
constexpr UINT kBaseDpi = 96; // the DPI the definition's places and sizes are given for
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
using Clock = std::chrono::steady_clock;
using platform::win32::Narrow;
using platform::win32::Widen;

struct ControlWindow {
    const ControlDefinition* definition;
    HWND hwnd;
};

struct State {
    const WindowDefinition* definition = nullptr;
    EventSink* events = nullptr;
    HWND main = nullptr;
    UINT dpi = kBaseDpi;        // the DPI the window is laid out for
    HFONT font = nullptr;       // the default GUI font at that DPI
    HFONT owned_font = nullptr; // font when it is not the stock object; deleted with the window
    HICON icon = nullptr;       // the window icon at that DPI
    DWORD ui_thread = 0;
    std::map<std::uint32_t, ControlWindow> controls;
    std::map<HWND, std::uint32_t> numbers; // child window -> control number
    // Wakes the UI thread with kRunPostedWork; open from the window's creation to its destruction.
    std::unique_ptr<PostedWorkQueue> posted;
    bool destroyed = false;
};

// The state a window of the toolkit carries; null for any other window.
State* StateOf(HWND hwnd) { return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Keeps the state given to CreateWindowExW with the window, from its first message on.
void KeepStateOnCreate(HWND hwnd, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
}

// The state of the toolkit window a message is for (the main window or one of its children).
State* StateOfMessage(const MSG& msg) {
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    wchar_t class_name[32] = {};
    if (!root || !GetClassNameW(root, class_name, 32) || lstrcmpW(class_name, kMainClass) != 0)
        return nullptr;
    State* state = StateOf(root);
    return state && state->main == root ? state : nullptr;
}

// The DPI functions of Windows 10 (1607 and later), looked up when first needed so that the program
// still starts on older systems, where every window has the system's DPI.
struct DpiFunctions {
    UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
    UINT(WINAPI* dpi_for_system)() = nullptr;
    BOOL(WINAPI* adjust_rect_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

template <typename Function> void LookUp(HMODULE module, const char* name, Function& function) {
    // Through the generic function type, which converts to any other.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const DpiFunctions& Dpi() {
    static const DpiFunctions functions = [] {
        DpiFunctions found;
        if (const HMODULE user = GetModuleHandleW(L"user32.dll")) {
            LookUp(user, "GetDpiForWindow", found.dpi_for_window);
            LookUp(user, "GetDpiForSystem", found.dpi_for_system);
            LookUp(user, "AdjustWindowRectExForDpi", found.adjust_rect_for_dpi);
        }
        return found;
    }();
    return functions;
}

UINT SystemDpi() {
    if (Dpi().dpi_for_system)
        return Dpi().dpi_for_system();
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT WindowDpi(HWND hwnd) {
    const UINT dpi = Dpi().dpi_for_window ? Dpi().dpi_for_window(hwnd) : 0;
    return dpi ? dpi : SystemDpi();
}

// A length of the definition (pixels at 96 DPI) at `dpi`.
int Scaled(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kBaseDpi)); }

// The frame's thickness around the client area at `dpi`: left and top as negatives, right and
// bottom as positives.
RECT FrameAt(UINT dpi) {
    RECT frame{0, 0, 0, 0};
    if (Dpi().adjust_rect_for_dpi)
        Dpi().adjust_rect_for_dpi(&frame, kMainStyle, FALSE, 0, dpi);
    else
        AdjustWindowRectEx(&frame, kMainStyle, FALSE, 0);
    return frame;
}

// The client area at `dpi`: the one the definition's outer size leaves at 96 DPI, scaled.
SIZE ClientSizeAt(const WindowDefinition& definition, UINT dpi) {
    const RECT base = FrameAt(kBaseDpi);
    return {Scaled(definition.outer_width - (base.right - base.left), dpi),
            Scaled(definition.outer_height - (base.bottom - base.top), dpi)};
}

// The window's outer size at `dpi`, in the frame the system draws at that DPI: at 96 DPI the
// definition's own.
SIZE OuterSizeAt(const WindowDefinition& definition, UINT dpi) {
    const SIZE client = ClientSizeAt(definition, dpi);
    const RECT frame = FrameAt(dpi);
    return {client.cx + frame.right - frame.left, client.cy + frame.bottom - frame.top};
}

// Sizes the window so that its client area is the one of `dpi`, in the frame it has now (a system
// may draw the frame at another DPI than the one asked for), at `left`, `top`; centred on the
// primary screen when `centre`.
void SizeWindowFor(HWND main, const WindowDefinition& definition, UINT dpi, int left, int top, bool centre) {
    RECT outer, client;
    GetWindowRect(main, &outer);
    GetClientRect(main, &client);
    const SIZE wanted = ClientSizeAt(definition, dpi);
    const int width = wanted.cx + (outer.right - outer.left) - client.right;
    const int height = wanted.cy + (outer.bottom - outer.top) - client.bottom;
    if (centre) {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    SetWindowPos(main, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunPostedWork(State& state) {
    if (const auto next = state.posted->RunDue())
        SetTimer(state.main, kDelayedWorkTimer, static_cast<UINT>(next->count()), nullptr);
}

// Starts moving the window as if its title bar had been pressed.
void MoveByCaption(HWND main) {
    ReleaseCapture();
    PostMessageW(main, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

bool WordWrapOf(const State* state, HWND label) {
    if (!state)
        return false;
    const auto number = state->numbers.find(label);
    if (number == state->numbers.end())
        return false;
    const auto control = state->controls.find(number->second);
    return control != state->controls.end() && control->second.definition->word_wrap;
}

LRESULT PaintLabel(HWND hwnd, const State* state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    const int length = GetWindowTextLengthW(hwnd);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(std::max(copied, 0)));
        RECT area;
        GetClientRect(hwnd, &area);
        const bool wrap = WordWrapOf(state, hwnd);
        const auto font = reinterpret_cast<HGDIOBJ>(GetWindowLongPtrW(hwnd, 0));
        HGDIOBJ old_font = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_LEFT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER));
        SelectObject(dc, old_font);
    }
    EndPaint(hwnd, &paint);
    return 0;
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    KeepStateOnCreate(hwnd, message, lparam);
    switch (message) {
    case WM_PAINT:
        return PaintLabel(hwnd, StateOf(hwnd));
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_LBUTTONDOWN:
        MoveByCaption(GetParent(hwnd));
        return 0;
    case WM_SETFONT:
        SetWindowLongPtrW(hwnd, 0, static_cast<LONG_PTR>(wparam));
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(hwnd, 0);
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Progress bars move the window too.
LRESULT CALLBACK BarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    if (message == WM_LBUTTONDOWN) {
        MoveByCaption(GetParent(hwnd));
        return 0;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

void OnTimer(State& state, UINT_PTR id) {
    if (id == kDelayedWorkTimer) {
        KillTimer(state.main, kDelayedWorkTimer);
        RunPostedWork(state);
        return;
    }
    state.events->Dispatch(static_cast<std::uint32_t>(id), EventKind::kTick);
}

void OnCommand(State& state, HWND control, WORD code) {
    if (code != BN_CLICKED)
        return;
    const auto found = state.numbers.find(control);
    if (found != state.numbers.end())
        state.events->Dispatch(found->second, EventKind::kClicked);
}

// The default GUI font at `dpi`: the stock object itself at the system's DPI, at which the system
// made it; at any other DPI a font like it, its height scaled.
void TakeFontAt(State& state, UINT dpi) {
    const HFONT stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT font = stock;
    const UINT system_dpi = SystemDpi();
    if (dpi != system_dpi) {
        LOGFONTW description{};
        GetObjectW(stock, sizeof description, &description);
        description.lfHeight =
            MulDiv(description.lfHeight, static_cast<int>(dpi), static_cast<int>(system_dpi));
        description.lfWidth =
            MulDiv(description.lfWidth, static_cast<int>(dpi), static_cast<int>(system_dpi));
        font = CreateFontIndirectW(&description);
        if (!font)
            font = stock;
    }
    const HFONT old_owned = state.owned_font;
    state.font = font;
    state.owned_font = font == stock ? nullptr : font;
    for (const auto& [number, control] : state.controls)
        if (control.hwnd)
            SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageW(state.main, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (old_owned)
        DeleteObject(old_owned); // no window uses it any more
}

// The window icon at `dpi`: the 24-pixel icon at the size it takes at that DPI.
void TakeIconAt(State& state, UINT dpi) {
    const int size = Scaled(24, dpi);
    const HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!icon)
        return;
    SendMessageW(state.main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(state.main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    if (state.icon)
        DestroyIcon(state.icon);
    state.icon = icon;
}

// Places every control, and takes the font and icon, for `dpi`.
void LayOutControls(State& state, UINT dpi) {
    state.dpi = dpi;
    for (const auto& [number, control] : state.controls) {
        if (!control.hwnd)
            continue;
        const ControlDefinition& place = *control.definition;
        SetWindowPos(control.hwnd, nullptr, Scaled(place.left, dpi), Scaled(place.top, dpi),
                     Scaled(place.width, dpi), Scaled(place.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    TakeFontAt(state, dpi);
    TakeIconAt(state, dpi);
}

// The window moved to a screen of another DPI (or that screen's scale changed): the system
// suggests a place; the size is the window's own at the new DPI.
void OnDpiChanged(State& state, UINT dpi, const RECT& suggested) {
    LayOutControls(state, dpi);
    SizeWindowFor(state.main, *state.definition, dpi, suggested.left, suggested.top, false);
    InvalidateRect(state.main, nullptr, TRUE);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    KeepStateOnCreate(hwnd, message, lparam);
    State* state = StateOf(hwnd);
    if (state == nullptr || state->main != hwnd)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_GETDPISCALEDSIZE: {
        // Asked before WM_DPICHANGED: the frame does not scale as the client area does.
        *reinterpret_cast<SIZE*>(lparam) = OuterSizeAt(*state->definition, static_cast<UINT>(wparam));
        return TRUE;
    }
    case WM_DPICHANGED:
        OnDpiChanged(*state, LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case kRunPostedWork:
        RunPostedWork(*state);
        return 0;
    case WM_TIMER:
        OnTimer(*state, wparam);
        return 0;
    case WM_COMMAND:
        OnCommand(*state, reinterpret_cast<HWND>(lparam), HIWORD(wparam));
        return 0;
    case WM_LBUTTONDOWN:
        MoveByCaption(hwnd);
        return 0;
    case WM_DESTROY: {
        state->destroyed = true;
        state->posted->Close();
        state->events->WindowDestroyed();
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Tab and Shift+Tab go round the definition's Tab order; Esc and Enter do nothing.
bool HandleKey(State& state, const MSG& msg) {
    if (msg.message != WM_KEYDOWN || (msg.hwnd != state.main && !IsChild(state.main, msg.hwnd)))
        return false;
    if (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)
        return true;
    if (msg.wParam != VK_TAB)
        return false;
    const auto focused = state.numbers.find(GetFocus());
    const std::uint32_t next =
        NextInTabCycle(state.definition->tab_order, focused == state.numbers.end() ? 0 : focused->second,
                       GetKeyState(VK_SHIFT) >= 0, [&state](std::uint32_t number) {
                           const HWND hwnd = state.controls[number].hwnd;
                           return hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
                       });
    if (next != 0) {
        SetFocus(state.controls[next].hwnd);
        if (state.controls[next].definition->kind == ControlKind::kEditBox)
            SendMessageW(state.controls[next].hwnd, EM_SETSEL, 0, -1);
    }
    return true;
}

void Deliver(State& state, const MSG& msg) {
    if (HandleKey(state, msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

class Win32Toolkit final : public Toolkit {
  public:
    Win32Toolkit() {
        OleInitialize(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        state_.ui_thread = GetCurrentThreadId();
        state_.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        state_.posted =
            std::make_unique<PostedWorkQueue>([this] { PostMessageW(state_.main, kRunPostedWork, 0, 0); });
    }
    ~Win32Toolkit() override {
        if (state_.main && !state_.destroyed)
            DestroyWindow(state_.main);
        // The window's end posted a quit message; a loop that runs after this toolkit must not see it.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        if (state_.owned_font)
            DeleteObject(state_.owned_font);
        if (state_.icon)
            DestroyIcon(state_.icon);
        OleUninitialize();
    }

    bool IsUiThread() const override { return GetCurrentThreadId() == state_.ui_thread; }

    void Post(std::function<void()> work) override { state_.posted->Post(std::move(work)); }

    void PostDelayed(std::function<void()> work, std::chrono::milliseconds delay) override {
        state_.posted->PostDelayed(std::move(work), delay);
    }

    void BuildWindow(const WindowDefinition& definition, EventSink& events) override {
        state_.definition = &definition;
        state_.events = &events;
        RegisterClasses();
        // The window opens on the primary screen, whose DPI is the system's; should the system
        // give it another, it is laid out again for that one.
        UINT dpi = SystemDpi();
        const SIZE outer = OuterSizeAt(definition, dpi);
        state_.main = CreateWindowExW(0, kMainClass, Widen(definition.title ? definition.title : "").c_str(),
                                      kMainStyle, (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
                                      (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), &state_);
        if (!state_.main)
            ReportFatalAndExit("the main window could not be created");
        state_.posted->Open();
        state_.dpi = dpi;
        for (const ControlDefinition& control : definition.controls)
            CreateControl(control);
        if (const UINT actual = WindowDpi(state_.main); actual != dpi) {
            dpi = actual;
            SizeWindowFor(state_.main, definition, dpi, 0, 0, true);
        }
        LayOutControls(state_, dpi);
    }

    void ShowBuiltWindow() override {
        ShowWindow(state_.main, SW_SHOWNORMAL);
        UpdateWindow(state_.main);
    }

    void RunMessageLoop() override {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            Deliver(state_, msg);
    }

    void QuitMessageLoop() override {
        if (state_.main && !state_.destroyed)
            DestroyWindow(state_.main);
    }

    void SetText(std::uint32_t control, const std::string& text) override {
        SetWindowTextW(state_.controls.at(control).hwnd, Widen(text).c_str());
    }

    std::string ReadEditText(std::uint32_t control) override {
        const HWND hwnd = state_.controls.at(control).hwnd;
        const int length = GetWindowTextLengthW(hwnd);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(std::max(copied, 0)));
        return Narrow(text);
    }

    void SetBarRange(std::uint32_t control, int low, int high) override {
        SendMessageW(state_.controls.at(control).hwnd, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
    }

    void SetBarPosition(std::uint32_t control, int shown) override {
        SendMessageW(state_.controls.at(control).hwnd, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
    }

    void StartTimer(std::uint32_t control, std::uint32_t period_ms) override {
        SetTimer(state_.main, control, period_ms, nullptr);
    }

    void StopTimer(std::uint32_t control) override { KillTimer(state_.main, control); }

    void ShowMessage(const std::string& text, const std::string& title) override {
        // No owner, modal for the whole UI thread.
        MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }

    bool AskYesNo(const std::string& text, const std::string& title) override {
        return MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
    }

    std::string BrowseForFolder(const std::string& prompt) override;

    bool OpenFile(const std::string& path) override {
        const HINSTANCE started =
            ShellExecuteW(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(started) > 32;
    }

    void ReportFatalError(const std::string& text) override {
        MessageBoxW(nullptr, Widen(text).c_str(), L"Brenvale", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }

  private:
    [[noreturn]] void ReportFatalAndExit(const char* what) {
        ReportFatalError(std::string("Brenvale: ") + what);
        ExitProcess(static_cast<UINT>(-1));
    }

    void RegisterClasses() {
        WNDCLASSEXW main_class{};
        main_class.cbSize = sizeof main_class;
        main_class.lpfnWndProc = MainProc;
        main_class.hInstance = GetModuleHandleW(nullptr);
        main_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        main_class.lpszClassName = kMainClass;
        main_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        RegisterClassExW(&main_class);
        WNDCLASSEXW label_class = main_class;
        label_class.lpfnWndProc = LabelProc;
        label_class.lpszClassName = kLabelClass;
        label_class.hIcon = nullptr;
        label_class.cbWndExtra = sizeof(LONG_PTR); // the font set with WM_SETFONT
        RegisterClassExW(&label_class);
    }

    void CreateControl(const ControlDefinition& control) {
        if (control.kind == ControlKind::kTimer) {
            state_.controls[control.number] = {&control, nullptr}; // a Win32 timer of the main window
            return;
        }
        const wchar_t* window_class = L"";
        DWORD style = WS_CHILD | WS_VISIBLE, extended = 0;
        switch (control.kind) {
        case ControlKind::kLabel:
            window_class = kLabelClass;
            break;
        case ControlKind::kEditBox:
            window_class = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
            extended = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::kButton:
            window_class = L"BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER;
            break;
        case ControlKind::kProgressBar:
            window_class = PROGRESS_CLASSW;
            style |= PBS_SMOOTH;
            extended = WS_EX_STATICEDGE;
            break;
        case ControlKind::kTimer:
            break;
        }
        const HWND hwnd = CreateWindowExW(
            extended, window_class, Widen(control.initial_text ? control.initial_text : "").c_str(), style,
            Scaled(control.left, state_.dpi), Scaled(control.top, state_.dpi),
            Scaled(control.width, state_.dpi), Scaled(control.height, state_.dpi), state_.main,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(control.number)), GetModuleHandleW(nullptr),
            control.kind == ControlKind::kLabel ? &state_ : nullptr); // a label keeps the state
        if (!hwnd)
            ReportFatalAndExit("a control could not be created");
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state_.font), FALSE);
        if (control.kind == ControlKind::kProgressBar) {
            SendMessageW(hwnd, PBM_SETRANGE32, 0, 100);
            SetWindowSubclass(hwnd, BarProc, 1, 0);
        }
        state_.controls[control.number] = {&control, hwnd};
        state_.numbers[hwnd] = control.number;
    }

    State state_;
};

std::string Win32Toolkit::BrowseForFolder(const std::string& prompt) {
    // Modal: every top-level window of the program is disabled while the browser is open.
    const HWND active = GetActiveWindow();
    const HWND foreground = GetForegroundWindow();
    const HWND owner = IsWindow(active) ? active : nullptr;
    std::vector<std::pair<HWND, bool>> disabled;
    if (state_.main && !GetParent(state_.main)) {
        disabled.emplace_back(state_.main, IsWindowEnabled(state_.main) != FALSE);
        EnableWindow(state_.main, FALSE);
    }
    wchar_t display_name[MAX_PATH] = {};
    const std::wstring title = Widen(prompt);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.pszDisplayName = display_name;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_EDITBOX;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    for (const auto& [window, was_enabled] : disabled)
        EnableWindow(window, was_enabled);
    if (IsWindow(foreground))
        SetForegroundWindow(foreground);
    if (IsWindow(active))
        SetActiveWindow(active);
    if (chosen == nullptr)
        return {};
    // Room for the longest path the wide functions take, so a deep folder is not cut at MAX_PATH.
    std::vector<wchar_t> path(32768, L'\0');
    const bool has_path =
        SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT) != FALSE;
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(chosen);
        allocator->Release();
    }
    return has_path ? Narrow(path.data()) : std::string();
}

} // namespace

std::unique_ptr<Toolkit> CreateWindowToolkit() { return std::make_unique<Win32Toolkit>(); }

bool PumpWin32MessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return done();
            if (State* state = StateOfMessage(msg)) {
                Deliver(*state, msg);
            } else {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(wait, 10)),
                                  QS_ALLINPUT);
    }
}

} // namespace brenvale
