// The settings file over the platform's profile strings.
#include "settings/settings.h"

#include "controls/control_properties.h"
#include "platform/platform.h"
#include "sync/file_ops.h"

namespace brenvale {
namespace {

std::string& RunDirectoryOverride() {
    static std::string directory;
    return directory;
}

struct DecidedDirectory {
    bool decided = false;
    bool in_user_folder = false;
    std::string directory;
};

DecidedDirectory& Decided() {
    static DecidedDirectory decided;
    return decided;
}

const DecidedDirectory& Decide() {
    DecidedDirectory& decided = Decided();
    if (!decided.decided) {
        const std::string run_directory = RunDirectory();
        const std::string user_directory = platform::UserSettingsDirectory();
        decided.in_user_folder = !platform::CanCreateFilesIn(run_directory) && !user_directory.empty();
        decided.directory = decided.in_user_folder ? user_directory : run_directory;
        decided.decided = true;
    }
    return decided;
}

// Makes the directory with every missing folder above it, the way `mkdir -p` does.
void MakeDirectoryWithParents(const std::string& directory) {
    if (directory.empty() || platform::IsListableDirectory(directory))
        return;
    const std::string parent = DirectoryPart(directory);
    if (!parent.empty() && parent != directory)
        MakeDirectoryWithParents(parent);
    platform::CreateOneDirectory(directory);
}

const std::string& SectionName() { return platform::Literal<"Ostrel">(); }

} // namespace

std::string DirectoryPart(const std::string& path) {
    const std::size_t separator = platform::FindLastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string RunDirectory() {
    const std::string& override_directory = RunDirectoryOverride();
    return override_directory.empty() ? DirectoryPart(platform::ModulePath()) : override_directory;
}

std::string SettingsDirectory() { return Decide().directory; }

std::string SettingsFilePath() { return SettingsDirectory() + platform::kSeparator + "Ostrel.ini"; }

const std::string& RemoteDirectoryKey() { return platform::Literal<"远程目录">(); }

const std::string& LocalDirectoryKey() { return platform::Literal<"本地目录">(); }

const std::string& DeletionKey() { return platform::Literal<"删除方式">(); }

DeletionSetting ReadDeletionSetting() {
    const std::string value = ReadSetting(DeletionKey());
    if (value.empty() || value == platform::Literal<"回收站">())
        return {DeletionMode::kTrash, {}};
    if (value == platform::Literal<"永久删除">())
        return {DeletionMode::kPermanent, {}};
    return {DeletionMode::kBackup, value};
}

std::string ReadSetting(const std::string& key) {
    return platform::ReadIniValue(SectionName(), key, SettingsFilePath(), kSettingValueBuffer);
}

void WriteSetting(const std::string& key, const std::string& value) {
    if (Decide().in_user_folder)
        MakeDirectoryWithParents(Decide().directory);
    // A reader drops the blanks around a value and one pair of enclosing quotes: a path that
    // begins or ends with a blank or a quote is kept whole inside a pair of its own.
    const auto kept_by_quotes = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
    const bool quoted = !value.empty() && (kept_by_quotes(value.front()) || kept_by_quotes(value.back()));
    platform::WriteIniValue(SectionName(), key, quoted ? '"' + value + '"' : value, SettingsFilePath());
}

void LoadSettings(ControlRef remote_box, ControlRef local_box) {
    if (EntryExists(SettingsFilePath())) {
        SetControlProperty(remote_box, kEditContent, ReadSetting(RemoteDirectoryKey()));
        SetControlProperty(local_box, kEditContent, ReadSetting(LocalDirectoryKey()));
    } else {
        WriteSetting(RemoteDirectoryKey(), "");
        WriteSetting(LocalDirectoryKey(), "");
    }
}

void SetRunDirectoryForTesting(const std::string& directory) {
    RunDirectoryOverride() = directory;
    Decided() = {};
}

} // namespace brenvale
