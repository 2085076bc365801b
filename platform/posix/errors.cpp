// The last error on POSIX systems: errno, and its text from the C library in the user's language.
#include "platform/last_error.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

#include <locale.h>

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
    std::string result;
    // In the language of the user's locale (LC_ALL, LC_MESSAGES, LANG), as Windows gives its texts,
    // without changing the process's own locale; where that locale is not installed, in English.
    // The characters are UTF-8 whatever the user's locale holds: the C library converts a
    // translation to the character set of the locale's LC_CTYPE, and keeps it converted.
    if (const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
        if (const locale_t messages = newlocale(LC_MESSAGES_MASK, "", utf8)) {
            if (const char* text = strerror_l(error, messages))
                result = text;
            freelocale(messages);
        } else {
            freelocale(utf8);
        }
    }
    if (result.empty()) {
        char buffer[256] = {};
        const char* text = TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
        result = text != nullptr && *text != '\0' ? text : "error " + std::to_string(error);
    }
    errno = error;
    return result;
}

} // namespace platform
