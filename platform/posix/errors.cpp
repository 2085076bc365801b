// The last error on POSIX systems: errno, and its text from the C library in the user's language.
#include "platform/errors.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <locale.h>

namespace platform {
namespace {

// A copy's source changed while it was read: far above every errno the system has.
constexpr int kSourceChangedError = 0x20000001;

// strerror_r comes in two forms: the XSI one returns 0 and fills the buffer, the GNU one returns
// the text (which may or may not be the buffer).
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }

// The text for an error in the language of the user's locale (LC_ALL, LC_MESSAGES, LANG), as
// Windows gives its texts, without changing the process's own locale; where that locale is not
// installed, English; empty when the C library has none. The characters are UTF-8 whatever the
// user's locale holds: the C library converts a translation to the character set of the locale's
// LC_CTYPE. The locale is made again only when the environment names another one, since making
// one reads the locale's files.
std::string TextInUserLanguage(int error) {
    static std::mutex mutex;
    static std::string made_for;
    static locale_t messages = static_cast<locale_t>(0);
    static bool made = false;
    std::string wanted;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            wanted = value;
            break;
        }
    std::lock_guard lock(mutex);
    if (!made || wanted != made_for) {
        if (messages != static_cast<locale_t>(0))
            freelocale(messages);
        messages = static_cast<locale_t>(0);
        if (const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
            messages = newlocale(LC_MESSAGES_MASK, "", utf8);
            if (messages == static_cast<locale_t>(0))
                freelocale(utf8);
        }
        made_for = wanted;
        made = true;
    }
    const char* text = messages != static_cast<locale_t>(0) ? strerror_l(error, messages) : nullptr;
    return text != nullptr ? text : "";
}

} // namespace

KeepLastError::KeepLastError() : error_(static_cast<unsigned long>(errno)) {}
KeepLastError::~KeepLastError() { errno = static_cast<int>(error_); }

void SetLastErrorAccessDenied() { errno = EACCES; }
void SetLastErrorCancelled() { errno = ECANCELED; }
void SetLastErrorNotSupported() { errno = ENOTSUP; }
void SetLastErrorSourceChanged() { errno = kSourceChangedError; }
bool LastErrorIsSourceChanged() { return errno == kSourceChangedError; }

std::string LastErrorText() {
    const int error = errno;
    if (error == 0)
        return {};
    std::string result = TextInUserLanguage(error);
    if (result.empty()) {
        char buffer[256] = {};
        const char* text = TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
        result = text != nullptr && *text != '\0' ? text : "error " + std::to_string(error);
    }
    errno = error;
    return result;
}

std::uint32_t LastErrorCode() { return static_cast<std::uint32_t>(errno); }

bool LastErrorIsAlreadyExists() { return errno == EEXIST || errno == ENOTEMPTY; }

void RestoreLastError(std::uint32_t code) { errno = static_cast<int>(code); }

} // namespace platform
