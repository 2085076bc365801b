// INI files on POSIX systems, with the rules of the Win32 profile functions for the files the
// program writes: CRLF lines, [section], key=value, names compared without letter case, values
// trimmed of blanks and one pair of quotes on reading, a missing key appended at the end of its
// section, a missing section at the end of the file. Other lines are kept as they are. Also the
// module path, the current directory and where settings may be kept.
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// A view into the caller's text; all blanks, or nothing, gives an empty view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Only ASCII letters are folded, so "Key" matches "kEY", while other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The name runs from "[" to the first "]", or to the end of the line when there is none, and is
// trimmed: "[ Main ]x" gives "Main", "[]" an empty name.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line[0] != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    return Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// Everything before the first "=", trimmed; a line without "=" is all key, so callers check for
// "=" first.
std::string_view KeyOf(std::string_view line) { return Trim(line.substr(0, line.find('='))); }

enum class FileState { kRead, kMissing, kUnusable };

// A missing file is told apart so that a writer can create it; a directory or any other
// non-regular entry is unusable. "a\r\nb\r\n" gives the lines "a" and "b": a final newline adds no
// empty line, while blank lines inside the file are kept.
FileState ReadLines(const std::string& file, std::vector<std::string>& lines) {
    struct stat status;
    if (stat(file.c_str(), &status) != 0)
        return errno == ENOENT ? FileState::kMissing : FileState::kUnusable;
    if (!S_ISREG(status.st_mode))
        return FileState::kUnusable;
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return FileState::kUnusable;
    std::string content;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        content.append(buffer, n);
    std::fclose(stream);
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return FileState::kRead;
}

} // namespace

// The first matching key in any matching section wins; every header resets in_section, so a
// section that appears twice is searched both times. A missing file, section or key gives the same
// empty string as an empty value.
std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         std::size_t buffer_size) {
    std::vector<std::string> lines;
    if (ReadLines(file, lines) != FileState::kRead || buffer_size == 0)
        return {};
    bool in_section = false;
    for (const std::string& line : lines) {
        if (const auto name = SectionOf(line)) {
            in_section = SameName(*name, section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_section || equals == std::string::npos || !SameName(KeyOf(line), key))
            continue;
        std::string_view value = Trim(std::string_view(line).substr(equals + 1));
        // Quotes are dropped only as a matching pair at both ends: 'a' gives a, while "a' is kept
        // whole.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Room is kept for a terminator as in a C buffer: buffer_size 4 and value "hello" give
        // "hel".
        return std::string(value.substr(0, buffer_size - 1));
    }
    return {};
}

// A missing file counts as empty and is created; only the first header matching the section is
// used.
bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file) {
    std::vector<std::string> lines;
    if (ReadLines(file, lines) == FileState::kUnusable)
        return false;
    const std::string entry = key + "=" + value;
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i)
        if (const auto name = SectionOf(lines[i]); name && SameName(*name, section))
            header = i;
    if (header == lines.size()) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    } else {
        // Tracking the last non-blank line puts a new key before the blank lines that end the
        // section: in "[s]", "a=1", "", "[t]" the key goes in at index 2, before the blank.
        std::size_t last = header; // the section's last line that is not blank
        std::size_t i = header + 1;
        for (; i < lines.size() && !SectionOf(lines[i]); ++i) {
            if (lines[i].find('=') != std::string::npos && SameName(KeyOf(lines[i]), key))
                break;
            if (!Trim(lines[i]).empty())
                last = i;
        }
        // The scan stops inside the section only at a matching key; otherwise i is at the next
        // header or the end. The rewritten line drops any blanks around "=".
        if (i < lines.size() && !SectionOf(lines[i]))
            lines[i] = std::string(KeyOf(lines[i])) + "=" + value; // in place, the name as it was
        else
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
    }
    // Every line is written back with CRLF, including lines that had only LF.
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    // Mode 0666 is reduced by the process's umask.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    // Writes repeat for partial writes; a write returning zero or less makes the result false, as
    // does a failing close.
    for (std::string_view rest = content; ok && !rest.empty();) {
        const ssize_t written = write(fd, rest.data(), rest.size());
        ok = written > 0;
        if (ok)
            rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return close(fd) == 0 && ok;
}

// readlink writes no terminator, so the length it returns sets the size.
std::string ModulePath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

bool SetCurrentDir(const std::string& directory) { return chdir(directory.c_str()) == 0; }

// AT_EACCESS checks write and search permission with the effective user and group ids; an empty
// path is refused.
bool CanCreateFilesIn(const std::string& directory) {
    return !directory.empty() && faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Looks in order at an absolute XDG_CONFIG_HOME, an absolute HOME, then the password entry's home
// folder; empty when none of them gives an absolute path.
std::string UserSettingsDirectory() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG base directory rules and is ignored.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home && config_home[0] == '/')
        return std::string(config_home) + "/brenvale";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        // When the entry does not fit, getpwuid_r fails (ERANGE) and home stays empty.
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    home = WithoutTrailingSeparators(std::move(home));
    // A home of "/" gives "/.config/brenvale" rather than a doubled separator.
    return (home == "/" ? std::string() : home) + "/.config/brenvale";
}

std::vector<std::string> SystemProgramFolders() { return {"/usr", "/opt"}; }

} // namespace platform
