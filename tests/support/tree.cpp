// Tree fixtures. Listing goes through the platform's own search so that names stay in the code
// page; links are recorded, never followed.
#include "tests/support/tree.h"

#include "platform/entries.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "tests/support/scratch.h"

#include <filesystem>

namespace testing_support {
namespace {

// 16 << 20 is 16 MiB; larger regular files are recorded by size only.
constexpr std::uintmax_t kLargestReadFile = 16 << 20;

// Keys always use '/', whatever the separator: relative "a" with entry "b" gives "a/b". Values
// carry a kind prefix, so a file holding "dir" ("file:dir") never equals a folder ("dir").
void Walk(const std::string& directory, const std::string& relative, Snapshot& snapshot) {
    platform::DirectorySearch search;
    platform::FoundEntry entry;
    for (bool found = search.Start(directory + platform::kSeparator, entry); found;
         found = search.Next(entry)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = directory + platform::kSeparator + entry.name;
        const std::string key = relative.empty() ? entry.name : relative + "/" + entry.name;
        std::error_code error;
        if (entry.kind == platform::EntryKind::kLink) {
            // A link whose target cannot be read is recorded with an empty target.
            snapshot[key] = "link:" + std::filesystem::read_symlink(Fs(path), error).string();
        } else if (entry.kind == platform::EntryKind::kFolder) {
            snapshot[key] = "dir";
            // The folder's own value is set before its contents are walked under its key.
            Walk(path, key, snapshot);
        } else if (std::filesystem::symlink_status(Fs(path), error).type() !=
                   std::filesystem::file_type::regular) {
            snapshot[key] = "other"; // a FIFO would never answer a read
        } else if (const auto size = std::filesystem::file_size(Fs(path), error); size > kLargestReadFile) {
            snapshot[key] = "file of " + std::to_string(size) + " bytes"; // sparse giants are not read
        } else if (auto content = ReadFile(path)) {
            snapshot[key] = "file:" + *content;
        } else {
            snapshot[key] = "other";
        }
    }
}

} // namespace

// A spec path ending in '/' names a folder; any other names a file whose parent levels are made
// first, so {"a/b", "x"} makes root/a and then writes root/a/b.
void BuildTree(const std::string& root, const TreeSpec& spec) {
    MakeDirectories(root);
    for (const auto& [path, content] : spec) {
        if (!path.empty() && path.back() == '/')
            MakeDirectories(Join(root, path.substr(0, path.size() - 1)));
        else {
            const std::string file = Join(root, path);
            // The text before the last separator is the file's parent folder.
            MakeDirectories(file.substr(0, platform::FindLastSeparator(file)));
            WriteFile(file, content);
        }
    }
}

Snapshot TakeSnapshot(const std::string& root) {
    Snapshot snapshot;
    Walk(root, "", snapshot);
    return snapshot;
}

} // namespace testing_support
