// The system's errors on POSIX systems: errno and strerror_l.
#include "tests/platform/system_errors.h"

#include <cerrno>
#include <cstring>

#include <locale.h>

namespace testing_support {
namespace {

int Code(SystemError error) {
    switch (error) {
    case SystemError::kNoSuchFile:
    case SystemError::kNoSuchFolder:
        return ENOENT;
    case SystemError::kNotAFolder:
        return ENOTDIR;
    case SystemError::kExists:
        return EEXIST;
    case SystemError::kNotEmpty:
        return ENOTEMPTY;
    case SystemError::kAccessDenied:
        return EACCES;
    case SystemError::kCancelled:
        return ECANCELED;
    }
    return 0;
}

} // namespace

// In the language of the locale the test runs in, as the C library has it.
std::string ExpectedErrorText(SystemError error) {
    const locale_t user = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return std::strerror(Code(error));
    const std::string text = strerror_l(Code(error), user);
    freelocale(user);
    return text;
}
void SetSystemError(SystemError error) { errno = Code(error); }
void ClearSystemError() { errno = 0; }
long LastErrorCode() { return errno; }

} // namespace testing_support
