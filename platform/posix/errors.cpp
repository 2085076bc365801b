// The last error on POSIX systems: errno, and its text from the C library.
#include "platform/last_error.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// strerror_r comes in two forms: the XSI one returns 0 and fills the buffer, the GNU one returns
// the text (which may or may not be the buffer).
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }

} // namespace

KeepLastError::KeepLastError() : error_(static_cast<unsigned long>(errno)) {}
KeepLastError::~KeepLastError() { errno = static_cast<int>(error_); }

void SetLastErrorAccessDenied() { errno = EACCES; }
void SetLastErrorCancelled() { errno = ECANCELED; }
void SetLastErrorNotSupported() { errno = ENOTSUP; }

std::string LastErrorText() {
    const int error = errno;
    if (error == 0)
        return {};
    char buffer[256] = {};
    const char* text = TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
    std::string result = text != nullptr && *text != '\0' ? text : "error " + std::to_string(error);
    errno = error;
    return result;
}

} // namespace platform
