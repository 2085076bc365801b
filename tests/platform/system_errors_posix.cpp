// The system's errors on POSIX systems: errno and strerror.
#include "tests/platform/system_errors.h"

#include <cerrno>
#include <cstring>

namespace testing_support {
namespace {

int Code(SystemError error) {
    switch (error) {
    case SystemError::kNoSuchFile:
    case SystemError::kNoSuchFolder:
        return ENOENT;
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

std::string ExpectedErrorText(SystemError error) { return std::strerror(Code(error)); }
void SetSystemError(SystemError error) { errno = Code(error); }
void ClearSystemError() { errno = 0; }
long LastErrorCode() { return errno; }

} // namespace testing_support
