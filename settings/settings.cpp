// The settings file over the platform's profile strings.
#include "settings/settings.h"

#include "controls/control_properties.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "sync/file_ops.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace brenvale {
namespace {

// Empty means the executable's own directory; only SetRunDirectoryForTesting changes it.
std::string& RunDirectoryOverride() {
    static std::string directory;
    return directory;
}

std::optional<SettingsPlace>& Decided() {
    static std::optional<SettingsPlace> decided;
    return decided;
}

// The first call fixes the place for the rest of the process. A settings file created or removed
// later does not move it, and neither does a change of the run directory, until
// SetRunDirectoryForTesting resets the cache.
const SettingsPlace& Decide() {
    std::optional<SettingsPlace>& decided = Decided();
    if (!decided)
        decided = ChooseSettingsPlace(RunDirectory(), platform::UserSettingsDirectory(),
                                      platform::SystemProgramFolders());
    return *decided;
}

const std::string& SectionName() { return platform::Literal<"Ostrel">(); }

} // namespace

std::string DirectoryPart(const std::string& path) {
    const std::size_t separator = platform::FindLastSeparator(path);
    // A path with no separator has an empty directory part, which MakeDirectoryWithParents takes
    // as the place to stop.
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Climbs through DirectoryPart until a listable directory or an empty part is found, then creates
// the missing levels on the way back down, outermost first. The parent != directory test stops the
// climb when the directory part does not shorten the path. No CreateOneDirectory result is checked
// here.
void MakeDirectoryWithParents(const std::string& directory) {
    if (directory.empty() || platform::IsListableDirectory(directory))
        return;
    const std::string parent = DirectoryPart(directory);
    if (!parent.empty() && parent != directory)
        MakeDirectoryWithParents(parent);
    platform::CreateOneDirectory(directory);
}

std::string RunDirectory() {
    const std::string& override_directory = RunDirectoryOverride();
    return override_directory.empty() ? DirectoryPart(platform::ModulePath()) : override_directory;
}

SettingsPlace ChooseSettingsPlace(const std::string& run_directory, const std::string& user_directory,
                                  const std::vector<std::string>& system_folders) {
    const SettingsPlace beside{run_directory, false};
    // An existing settings file beside the program outranks the other tests, and with no user
    // directory there is no other place to choose.
    if (user_directory.empty() || EntryExists(run_directory + platform::kSeparator + "Ostrel.ini"))
        return beside;
    // Both as written and resolved: /bin may be a link to /usr/bin, and /opt a link elsewhere.
    // The separator makes "D:" the drive's root, not the current folder on drive D.
    const std::string run_forms[] = {run_directory,
                                     platform::CanonicalPath(run_directory + platform::kSeparator)};
    // Each run form is tried against each folder, both as written and resolved. After the first
    // match, the || skips the remaining IsAtOrBelow calls.
    bool in_system_folder = false;
    for (const std::string& folder : system_folders)
        for (const std::string& folder_form : {folder, platform::CanonicalPath(folder)})
            for (const std::string& run_form : run_forms)
                in_system_folder = in_system_folder || platform::IsAtOrBelow(run_form, folder_form);
    // A copy the user cannot write beside (a read-only medium, another user's folder) keeps its
    // settings in the user's folder too.
    if (!in_system_folder && platform::CanCreateFilesIn(run_directory))
        return beside;
    // Reached for a copy inside a system folder, or for one whose folder cannot take new files.
    return {user_directory, true};
}

std::string SettingsDirectory() { return Decide().directory; }

std::string SettingsFilePath() { return SettingsDirectory() + platform::kSeparator + "Ostrel.ini"; }

const std::string& RemoteDirectoryKey() { return platform::Literal<"远程目录">(); }

const std::string& LocalDirectoryKey() { return platform::Literal<"本地目录">(); }

const std::string& DeletionKey() { return platform::Literal<"删除方式">(); }
const std::string& BackupKeepDaysKey() { return platform::Literal<"备份保留天数">(); }

DeletionSetting ReadDeletionSetting() {
    const std::string value = ReadSetting(DeletionKey());
    // A fresh settings file without the key behaves exactly like one that names the trash.
    if (value.empty() || value == platform::Literal<"回收站">())
        return {DeletionMode::kTrash, {}};
    if (value == platform::Literal<"永久删除">())
        return {DeletionMode::kPermanent, {}};
    const std::optional<std::int64_t> keep_days = ReadWholeNumberSetting(BackupKeepDaysKey());
    // Any other value is the backup folder's path. The keep days are capped at kMostBackupKeepDays
    // and are -1 when the key is unusable; ExpiredRunFolders then returns nothing, so every run
    // folder is kept.
    return {DeletionMode::kBackup, value,
            keep_days ? static_cast<std::int32_t>(std::min<std::int64_t>(*keep_days, kMostBackupKeepDays))
                      : -1};
}

std::string ReadSetting(const std::string& key) {
    return platform::ReadIniValue(SectionName(), key, SettingsFilePath(), kSettingValueBuffer);
}

std::optional<std::int64_t> ReadWholeNumberSetting(const std::string& key) {
    const std::string value = ReadSetting(key);
    // Signs, blanks and decimal points are all refused here, so from_chars sees only digits and
    // can fail only by overflow. Twenty nines, for example, give the int64 maximum rather than
    // nothing.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::int64_t number = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), number).ec ==
        std::errc::result_out_of_range)
        return std::numeric_limits<std::int64_t>::max();
    return number;
}

void WriteSetting(const std::string& key, const std::string& value) {
    // Only a place in the user's folder is created here; the folder beside the program is left as
    // it is.
    if (Decide().in_user_folder)
        MakeDirectoryWithParents(Decide().directory);
    // A reader drops the blanks around a value and one pair of enclosing quotes: a path that
    // begins or ends with a blank or a quote is kept whole inside a pair of its own.
    const auto kept_by_quotes = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
    // For example, a value with a leading blank is written inside quotes, and a value ending in a
    // quote is written with that quote followed by the closing one. The reader drops the outer
    // pair and gets the value back unchanged.
    const bool quoted = !value.empty() && (kept_by_quotes(value.front()) || kept_by_quotes(value.back()));
    platform::WriteIniValue(SectionName(), key, quoted ? '"' + value + '"' : value, SettingsFilePath());
}

void LoadSettings(ControlRef remote_box, ControlRef local_box) {
    // Anything at the path counts. When nothing is there, both keys are written empty so the file
    // and its section exist, and the boxes keep whatever they already hold.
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
    // Clearing the cache makes the next Decide choose again from the new run directory.
    Decided().reset();
}

} // namespace brenvale
