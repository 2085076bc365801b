// Test fixtures over std::filesystem, independent of the code under test. Paths are UTF-8, as inside
// the program; std::filesystem takes them as such on every system.
#include "tests/support/scratch.h"

#include "platform/entries.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// Copies the UTF-8 form byte for byte into a plain std::string, since u8string holds char8_t and
// the rest of the code works on char.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Takes its argument by copy and changes only '/', so on a system whose separator is already '/'
// the text comes back unchanged.
std::string Native(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', platform::kSeparator);
    return relative;
}

} // namespace

// Only a string whose second character is ':' gets the prefix, and only where the separator is a
// backslash: "C:\t\a" becomes "\\?\C:\t\a", while a relative or UNC string passes as it is.
fs::path Fs(const std::string& utf8) {
    // A Windows drive path in the \\?\ form, so that no length limits the fixtures either.
    const bool drive_path = platform::kSeparator == '\\' && utf8.size() >= 3 && utf8[1] == ':';
    const std::string path = drive_path ? "\\\\?\\" + utf8 : utf8;
    return fs::path(std::u8string(path.begin(), path.end()));
}

// The name joins the process id, the steady clock's tick count and a per-process counter, so two
// directories made by one process in the same tick still differ, and so do those of parallel test
// processes.
ScratchDir::ScratchDir() {
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "brenvale-test-" + std::to_string(platform::CurrentProcessId()) + "-" +
                             std::to_string(stamp) + "-" + std::to_string(serial++);
    // Trailing separators are trimmed so that appending one separator and the name never doubles
    // it.
    path_ = Utf8(fs::temp_directory_path());
    while (!path_.empty() && path_.back() == platform::kSeparator)
        path_.pop_back();
    path_ += platform::kSeparator + name;
    // This overload throws on failure, so a constructed ScratchDir always has its directory.
    fs::create_directory(Fs(path_));
}

namespace {

// Removes a tree through the platform layer, which reaches any depth on every system; links are
// removed as links.
void RemoveTree(const std::string& directory) {
    // The whole listing is gathered in its own block before anything is removed, so no entry is
    // deleted while the search over its directory is still running.
    std::vector<platform::FoundEntry> entries;
    {
        platform::DirectorySearch search;
        platform::FoundEntry entry;
        for (bool found = search.Start(directory, entry); found; found = search.Next(entry))
            if (entry.name != "." && entry.name != "..")
                entries.push_back(entry);
    }
    for (const platform::FoundEntry& entry : entries) {
        const std::string path = directory + platform::kSeparator + entry.name;
        // Only kFolder entries are entered; an entry IsFolderEntry accepts under another kind is
        // removed as an empty directory, and anything else is deleted as one file.
        if (entry.kind == platform::EntryKind::kFolder)
            RemoveTree(path);
        else if (!platform::IsFolderEntry(entry))
            platform::DeleteOneFile(path);
        else
            platform::RemoveEmptyDirectory(path);
    }
    // The directory itself goes last, once emptied; results are not checked, as the destructor's
    // remove_all follows.
    platform::RemoveEmptyDirectory(directory);
}

} // namespace

// Every step takes an error_code so the destructor never throws; the permission pass stops quietly
// at the first error, and nofollow leaves the targets of links untouched.
ScratchDir::~ScratchDir() {
    std::error_code error;
    // Read-only entries would stop the removal on Windows.
    for (auto it = fs::recursive_directory_iterator(Fs(path_), error); !error && it != fs::end(it);
         it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        error);
    RemoveTree(path_);
    // Runs after RemoveTree and removes whatever that pass could not.
    fs::remove_all(Fs(path_), error); // whatever the platform layer left
}

std::string ScratchDir::operator/(const std::string& relative) const { return Join(path_, relative); }

// Only the relative part is converted: Join("/t", "a/b") gives "/t/a/b", and on Windows "C:\t"
// with "a/b" gives "C:\t\a\b".
std::string Join(const std::string& directory, const std::string& relative) {
    return directory + platform::kSeparator + Native(relative);
}

void WriteFile(const std::string& path, const std::string& content) {
    // Binary with truncation writes the bytes as given and empties any existing file first.
    std::ofstream file(Fs(path), std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot create " + path);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Write and flush errors may only show once the file is closed, so the stream state is checked
    // again after close.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::error_code error;
    // A directory is refused before opening, since opening one for reading does not fail
    // everywhere; an error from the check counts as not a directory.
    if (fs::is_directory(Fs(path), error))
        return std::nullopt;
    std::ifstream file(Fs(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    // An empty file yields an empty string, not nullopt.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void MakeDirectories(const std::string& path) {
    // Level by level with the program's own platform layer, which takes any name and length.
    std::string built =
        !path.empty() && path[0] == platform::kSeparator ? std::string(1, platform::kSeparator) : "";
    // Each name is appended to the prefix and its level created before the next;
    // CreateOneDirectory's result is ignored, so levels that already exist are passed over.
    for (const std::string& name : platform::SplitPath(path)) {
        built += name;
        platform::CreateOneDirectory(built);
        built += platform::kSeparator;
    }
}

void MakeSizedFile(const std::string& path, std::int64_t size) {
    WriteFile(path, "");
    // The non-error_code overload throws when the size cannot be set.
    fs::resize_file(Fs(path), static_cast<std::uintmax_t>(size));
}

bool Exists(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a dangling link still counts; any error gives
    // false.
    return fs::symlink_status(Fs(path), error).type() != fs::file_type::not_found && !error;
}

std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // directory_iterator never yields "." or ".."; a missing or unreadable directory ends the loop
    // quietly with what was gathered.
    for (auto it = fs::directory_iterator(Fs(directory), error); !error && it != fs::end(it);
         it.increment(error))
        names.push_back(Utf8(it->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support
