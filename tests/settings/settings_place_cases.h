// The table of where the settings file goes: a scratch folder stands in for a system program folder
// (/usr, Program Files) beside portable copies with and without "Ostrel.ini"; each case says where
// the file goes for the user who made the folders (root, or any user under Wine) and for another,
// unprivileged user who may write in none of them but the shared one.
#pragma once

#include "platform/paths.h"
#include "tests/support/scratch.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace brenvale {

struct PlaceCase {
    std::string what;
    std::string run_directory;
    bool beside_for_owner;   // else in the user's folder
    bool beside_for_another; // likewise, for an unprivileged user
};

class PlaceTable {
  public:
    PlaceTable() {
        namespace fs = std::filesystem;
        using testing_support::MakeDirectories;
        using testing_support::WriteFile;
        const std::string programs = dir / "programs";
        for (const char* folder : {"programs/app", "programs/kept", "programs2/app", "portable",
                                   "portable-kept", "shared", "PROGRAMS/app"})
            MakeDirectories(dir / folder);
        for (const char* file : {"programs/kept/Ostrel.ini", "portable-kept/Ostrel.ini"})
            WriteFile(dir / file, "[Ostrel]\r\n");
        std::error_code error;
        fs::permissions(testing_support::Fs(dir / "shared"), fs::perms::all, error);
        // Whether "PROGRAMS" is the same folder as "programs": on Windows it is.
        const bool folds_case = platform::SameEntryName("programs", "PROGRAMS");
        system_folders = {programs};
        cases = {
            {"a portable copy", dir / "portable", true, false},
            {"a portable copy with its Ostrel.ini", dir / "portable-kept", true, true},
            {"a folder anyone may write in", dir / "shared", true, true},
            {"a folder that does not exist", dir / "missing", false, false},
            {"inside a system folder", dir / "programs/app", false, false},
            {"inside a system folder, with its Ostrel.ini", dir / "programs/kept", true, true},
            {"a system folder itself", programs, false, false},
            {"a folder whose name begins like a system folder's", dir / "programs2/app", true, false},
            {"the system folder's name in other letters' case", dir / "PROGRAMS/app", !folds_case, false},
        };
        fs::create_directory_symlink(testing_support::Fs(dir / "programs/app"),
                                     testing_support::Fs(dir / "link"), error);
        if (!error)
            cases.push_back({"a link to a folder inside a system folder", dir / "link", false, false});
    }

    testing_support::ScratchDir dir;
    const std::string user_directory = dir / "user/config/brenvale";
    std::vector<std::string> system_folders;
    std::vector<PlaceCase> cases;
};

} // namespace brenvale
