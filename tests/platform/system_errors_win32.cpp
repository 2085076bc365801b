// The system's errors on Windows: GetLastError and the message table through FormatMessageW.
#include "tests/platform/system_errors.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace testing_support {
namespace {

// kNoSuchFolder and kNotAFolder both map to ERROR_PATH_NOT_FOUND, so on Windows a test expecting
// either of them sees the same code and the same text.
DWORD Code(SystemError error) {
    switch (error) {
    case SystemError::kNoSuchFile:
        return ERROR_FILE_NOT_FOUND;
    case SystemError::kNoSuchFolder:
    case SystemError::kNotAFolder:
        return ERROR_PATH_NOT_FOUND;
    case SystemError::kExists:
        return ERROR_ALREADY_EXISTS;
    case SystemError::kNotEmpty:
        return ERROR_DIR_NOT_EMPTY;
    case SystemError::kAccessDenied:
        return ERROR_ACCESS_DENIED;
    case SystemError::kCancelled:
        return ERROR_REQUEST_ABORTED;
    }
    return ERROR_SUCCESS;
}

} // namespace

std::string ExpectedErrorText(SystemError error) {
    // FormatMessageW returns 0 when it fails, so the text built below is then empty rather than
    // anything read from the zeroed buffer.
    wchar_t buffer[1024] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code(error), 0,
                       buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring text(buffer, length);
    // System messages end with a line break, sometimes after a space, so these are trimmed first
    // to leave the closing period as the last character.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // Only one closing mark is dropped: either an ASCII period or the ideographic full stop U+3002
    // that ends Chinese and Japanese messages.
    if (!text.empty() && (text.back() == L'.' || text.back() == L'\x3002'))
        text.pop_back();
    return platform::win32::Narrow(text);
}

void SetSystemError(SystemError error) { SetLastError(Code(error)); }
void ClearSystemError() { SetLastError(ERROR_SUCCESS); }
long LastErrorCode() { return static_cast<long>(GetLastError()); }

} // namespace testing_support
