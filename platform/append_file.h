// Log files: texts appended whole to a file's end. Failures follow the error rule of platform/errors.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A file that texts are appended to, made when missing (a log). Each Write lands at the file's end
// as a whole, even with other writers appending to it.
class AppendFile {
  public:
    // Null when the file cannot be opened or made for appending; the reason is then the last error.
    static std::unique_ptr<AppendFile> Open(const std::string& path);
    // The same for a file that must not exist yet (one run's own log): null, the last error saying
    // the name is taken (platform::LastErrorIsAlreadyExists), when anything is there already.
    static std::unique_ptr<AppendFile> CreateNew(const std::string& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    bool Write(std::string_view text); // false when not all of it could be written

  private:
    static std::unique_ptr<AppendFile> OpenFor(const std::string& path, bool only_new);
    explicit AppendFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_; // a descriptor; a HANDLE on Windows
};

} // namespace platform
