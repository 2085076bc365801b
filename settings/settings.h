// The settings file: the two directory paths, kept in "Ostrel.ini" in section "Ostrel" under the
// keys "远程目录" and "本地目录", and, only when the user sets it, where deletions go ("删除方式").
// The file lies beside the executable only for a portable copy; an installed program (/usr/bin,
// /opt, C:\Program Files) keeps it in the user's own configuration folder instead, whoever runs
// it, with the same name, form and bytes. Used on the UI thread only.
#pragma once

#include "controls/control_ref.h"
#include "sync/disposal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenvale {

inline constexpr std::size_t kSettingValueBuffer = 10240; // a longer value comes back cut to fit

// The executable's directory without a trailing separator ("D:" for a program in D's root).
std::string RunDirectory();

struct SettingsPlace {
    std::string directory;
    bool in_user_folder = false; // made, with the folders above it, when the file is first written
};
// Where the settings file of a program in run_directory lives. Beside the program for a portable
// copy: its folder already holds "Ostrel.ini", or it lies inside none of system_folders (neither
// as written nor with its links resolved) and the program may make files there. Otherwise in
// user_directory, whoever runs the program, even one who could write beside it; in run_directory
// again when there is no user_directory.
SettingsPlace ChooseSettingsPlace(const std::string& run_directory, const std::string& user_directory,
                                  const std::vector<std::string>& system_folders);

// Where the settings file lives, decided once, at the first call: ChooseSettingsPlace for
// RunDirectory, the user's settings folder (platform::UserSettingsDirectory) and the system's
// program folders (platform::SystemProgramFolders).
std::string SettingsDirectory();
// SettingsDirectory, the separator and "Ostrel.ini".
std::string SettingsFilePath();
// The directory part of a path: everything before its last separator, where a double-byte
// character's trail byte is never a separator.
std::string DirectoryPart(const std::string& path);
// Makes the directory with every missing folder above it, the way `mkdir -p` does; what cannot be
// made is left for the first use of the folder to fail on.
void MakeDirectoryWithParents(const std::string& directory);

const std::string& RemoteDirectoryKey(); // "远程目录"
const std::string& LocalDirectoryKey();  // "本地目录"
const std::string& DeletionKey();        // "删除方式"
const std::string& BackupKeepDaysKey();  // "备份保留天数"

// Where the window's runs put what they delete, from the key "删除方式": "回收站" (also when the key
// is missing or empty) the system's trash, "永久删除" for good, any other value the path of a backup
// folder, whose run folders older than the days of the key "备份保留天数" go after a run (missing,
// or not a whole number: all are kept). The program never writes these keys.
DeletionSetting ReadDeletionSetting();

// The key's value in section "Ostrel" of the settings file; empty when anything is missing.
std::string ReadSetting(const std::string& key);
// The key's value as a whole number, digits only (one too large counts as the largest there is);
// nothing when it is missing, empty or anything else.
std::optional<std::int64_t> ReadWholeNumberSetting(const std::string& key);
// Writes the key (an empty value stays as "key="); a failure is ignored. A settings folder in the
// user's configuration folder is made first when missing, with the folders above it.
void WriteSetting(const std::string& key, const std::string& value);

// The handler of the main window's created event: fills both path boxes from the settings file
// when anything exists at its path, or else creates the file with both keys empty.
void LoadSettings(ControlRef remote_box, ControlRef local_box);

// Tests point the run directory elsewhere; the empty text gives the real one back. Either way the
// settings directory is decided again at its next use.
void SetRunDirectoryForTesting(const std::string& directory);

} // namespace brenvale
