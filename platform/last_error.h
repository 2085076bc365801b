// The calling thread's last error (errno; GetLastError()) inside the platform layer: kept across
// the clean-up after a failure, so that the caller still finds the error of the call that failed,
// and set where a failure comes from the layer itself rather than from a system call. Only
// platform/ includes this.
#pragma once

namespace platform {

// Notes the last error when made and puts it back when it goes.
class KeepLastError {
  public:
    KeepLastError();
    ~KeepLastError();
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

  private:
    unsigned long error_;
};

// "Permission denied" (EACCES; ERROR_ACCESS_DENIED): what the test seam's refusal reads as.
void SetLastErrorAccessDenied();
// "Operation canceled" (ECANCELED; ERROR_REQUEST_ABORTED): a copy its progress routine stopped.
void SetLastErrorCancelled();
// "Operation not supported" (ENOTSUP; ERROR_NOT_SUPPORTED): an entry a copy does not open, such
// as a device or FIFO.
void SetLastErrorNotSupported();
// The program's own error for a copy whose source changed while it was read (a code no system
// call returns; LastErrorIsSourceChanged).
void SetLastErrorSourceChanged();

} // namespace platform
