// Where the settings file goes for an unprivileged user (nobody, in a child process): the table's
// folders belong to root, so only the shared folder and the portable copies that already hold
// their Ostrel.ini keep it beside the program.
#include "settings/settings.h"
#include "tests/settings/settings_place_cases.h"

#include <gtest/gtest.h>

#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenvale {
namespace {

TEST(ChooseSettingsPlace, ForAnUnprivilegedUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    const PlaceTable table;
    ASSERT_EQ(chmod(table.dir.path().c_str(), 0755), 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        if (access(table.dir.path().c_str(), X_OK) != 0)
            _exit(12); // a folder above the scratch folder is closed to others
        // One letter a case: B beside the program, U in the user's folder, ? anywhere else.
        std::string answers;
        for (const PlaceCase& c : table.cases) {
            const SettingsPlace place =
                ChooseSettingsPlace(c.run_directory, table.user_directory, table.system_folders);
            answers += place.directory == c.run_directory && !place.in_user_folder       ? 'B'
                       : place.directory == table.user_directory && place.in_user_folder ? 'U'
                                                                                         : '?';
        }
        const bool written = write(pipe_ends[1], answers.data(), answers.size()) == ssize_t(answers.size());
        _exit(written ? 0 : 11);
    }
    close(pipe_ends[1]);
    std::string answers;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12)
        GTEST_SKIP() << "nobody cannot reach " << table.dir.path();
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: could not answer";
    ASSERT_EQ(answers.size(), table.cases.size());
    for (std::size_t i = 0; i < table.cases.size(); ++i)
        EXPECT_EQ(answers[i], table.cases[i].beside_for_another ? 'B' : 'U') << table.cases[i].what;
}

} // namespace
} // namespace brenvale
