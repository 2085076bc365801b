// A path as a folder descriptor and a name relative to it, so that the *at system calls reach any
// depth: a path within the system's limit is used as it is (AT_FDCWD); a longer one has the folder
// above its last name opened a piece at a time. Only platform/posix uses this.
#pragma once

#include <string>

namespace platform::posix {

class AtPath {
  public:
    explicit AtPath(const std::string& path);
    ~AtPath();
    AtPath(const AtPath&) = delete;
    AtPath& operator=(const AtPath&) = delete;

    // False when the folder above a long path could not be opened (errno tells why).
    bool ok() const { return ok_; }
    int dir() const { return dir_; }
    const char* name() const { return name_.c_str(); }

  private:
    int dir_;
    bool owned_ = false;
    bool ok_ = true;
    std::string name_;
};

} // namespace platform::posix
