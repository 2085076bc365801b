// The last error on Windows: GetLastError(), and its text from the system's message table in the
// user's language.
#include "platform/errors.h"
#include "platform/last_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {
namespace {

// A copy's source changed while it was read: an application's own code (bit 29), which no system
// call returns.
constexpr DWORD kSourceChangedError = 0x20000001;

} // namespace

KeepLastError::KeepLastError() : error_(GetLastError()) {}
KeepLastError::~KeepLastError() { SetLastError(static_cast<DWORD>(error_)); }

void SetLastErrorAccessDenied() { SetLastError(ERROR_ACCESS_DENIED); }
void SetLastErrorCancelled() { SetLastError(ERROR_REQUEST_ABORTED); }
void SetLastErrorNotSupported() { SetLastError(ERROR_NOT_SUPPORTED); }
void SetLastErrorSourceChanged() { SetLastError(kSourceChangedError); }
bool LastErrorIsSourceChanged() { return GetLastError() == kSourceChangedError; }

std::uint32_t LastErrorCode() { return GetLastError(); }

bool LastErrorIsAlreadyExists() {
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}
void RestoreLastError(std::uint32_t code) { SetLastError(code); }

std::string LastErrorText() {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        return {};
    // Language 0: the thread's, then the user's, then the system's language, then English.
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    // One line: the message table ends each text with a line end, most with a period first.
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'\t'))
        text.pop_back();
    if (!text.empty() && (text.back() == L'.' || text.back() == L'\x3002')) // "." or "。"
        text.pop_back();
    std::wstring line;
    for (const wchar_t character : text)
        if (character != L'\r')
            line += character == L'\n' ? L' ' : character;
    text = std::move(line);
    std::string result = text.empty() ? "error " + std::to_string(error) : win32::Narrow(text);
    SetLastError(error);
    return result;
}

} // namespace platform
