// Console output and Ctrl-C on Windows.
#include "platform/terminal.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

HANDLE Handle(Stream stream) {
    return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The handler for the first Ctrl-C or Ctrl-Break; atomic because the console calls
// OnConsoleControl on a thread of its own.
std::atomic<InterruptHandler> g_first_interrupt{nullptr};
std::atomic<int> g_interrupts{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // fetch_add returns the count before this event, so only the first interrupt reaches the
    // handler; a second one, or the console closing, ends the process at once with 130, running no
    // handlers or destructors.
    if (g_interrupts.fetch_add(1) > 0 || event == CTRL_CLOSE_EVENT)
        std::_Exit(130);
    if (const InterruptHandler handler = g_first_interrupt.load())
        handler();
    // TRUE tells the system the event is handled, so its default handler does not end the process;
    // FALSE passes other events on.
    return TRUE;
}

} // namespace

bool IsTerminal(Stream stream) {
    DWORD mode;
    return GetConsoleMode(Handle(stream), &mode) != FALSE;
}

int TerminalColumns(Stream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(Handle(stream), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    // Not a console, say output redirected to a file: 80 columns are assumed. A window spanning
    // columns 0 to 119 gives 120.
    return 80;
}

void WriteText(Stream stream, std::string_view text) {
    const HANDLE handle = Handle(stream);
    DWORD written;
    // A console shows UTF-16 whatever its code page; a file or a pipe gets the UTF-8 bytes.
    if (IsTerminal(stream)) {
        const std::wstring wide = win32::Widen(text);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void OnInterrupt(InterruptHandler first) {
    // Stored before the console handler is registered, so an interrupt that comes at once already
    // finds it.
    g_first_interrupt.store(first);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace platform
