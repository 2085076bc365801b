// The settings file and where it may live: INI files (kept in the system's ANSI code page on
// Windows, UTF-8 on Linux; texts here are UTF-8, converted at the file), the user's own
// configuration folder, the folders of installed programs, and whether the process may make files
// in a folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of key in section of an INI file, blanks around it and one pair of enclosing quotes
// removed, cut to buffer_size - 1 characters; empty when the file, section or key is missing
// (GetPrivateProfileStringW; on POSIX the project's own reader with the same rules).
std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         std::size_t buffer_size);
// Writes key=value into section, replacing the key's line in place, or adding the key at the end of
// its section, or the section at the end of the file, which is created when missing. CRLF lines.
// False when the file cannot be written (WritePrivateProfileStringW; on POSIX the project's own).
bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file);

// The bytes an INI file holds for a text: in the system's ANSI code page on Windows, the text
// itself on Linux. For checking the files the program writes.
std::string IniFileBytes(std::string_view text);

// True when an INI file can hold the text exactly: every character exists in the system's ANSI
// code page without a look-alike (always on Linux, where the file is UTF-8).
bool IniFileCanHold(std::string_view text);

// True when the process may make files in the directory: on Linux the system's own check for the
// effective user (write and search permission, a read-only mount, ACLs); on Windows a file made
// there and deleted at once when closed, so that the folder's access rules answer.
bool CanCreateFilesIn(const std::string& directory);
// The folder for the program's settings in the user's own configuration folder, whether it
// exists or not: Linux: $XDG_CONFIG_HOME/brenvale when that is an absolute path, else
// $HOME/.config/brenvale (the home from the user database when HOME is not set); Windows:
// %APPDATA%\Brenvale (the roaming application data folder, FOLDERID_RoamingAppData, when APPDATA
// is not set). Empty when no such folder can be named.
std::string UserSettingsDirectory();
// The folders where installed programs lie, which a user does not own: Linux /usr and /opt;
// Windows the known folders Program Files, Program Files (x86) and Windows (as this system names
// them, so another drive or language is met too).
std::vector<std::string> SystemProgramFolders();

} // namespace platform
