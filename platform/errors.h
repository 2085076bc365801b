// The system's last error, and the one error rule of the platform layer, which every other
// header of it keeps:
//
// A platform call that fails (returns false, null, kFailed or kUnavailable) leaves the system's
// error of the call that failed as the calling thread's last error (errno; GetLastError()),
// whatever it cleans up afterwards (a failed copy's temporary file, its descriptors): the changes
// to the file system, the listings and lookups, the held folders, the trash, the run lock and the
// log files alike. An operation the test seam refuses fails with "permission denied" (EACCES;
// ERROR_ACCESS_DENIED), and a copy its routine cancels with ECANCELED (ERROR_REQUEST_ABORTED).
// The reason a program shows for a failure is LastErrorText, read right after the call.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The system's one-line text for the calling thread's last error in the user's language (errno
// through strerror_l in the locale LC_ALL, LC_MESSAGES or LANG names, English where that locale is
// not installed; GetLastError() through FormatMessageW), as UTF-8 without a closing period or line
// end; empty when there is none (0). Leaves the error as it found it.
std::string LastErrorText();

// The calling thread's last error as a number (errno; GetLastError()), and putting one back: for a
// failure that is told later than it happened.
std::uint32_t LastErrorCode();
void RestoreLastError(std::uint32_t code);
// True when the last error says the name was taken already (EEXIST, ENOTEMPTY for a folder moved
// onto one; ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS).
bool LastErrorIsAlreadyExists();
// True when the last error says a copy's source changed while it was read (HeldFolder::CopyInto):
// the program's own error, which has no system text and is worded by the program.
bool LastErrorIsSourceChanged();

} // namespace platform
