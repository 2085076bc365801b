// Where the settings can be kept on Linux: the user's configuration folder by the XDG rules, and
// whether the program may make files in a folder, checked as an unprivileged user.
#include "platform/settings_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::ScratchDir;

// Sets or unsets an environment variable for one test, and puts the old value back.
class EnvironmentValue {
  public:
    EnvironmentValue(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~EnvironmentValue() { Set(old_); }

  private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::string PasswordHome() {
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(UserSettingsDirectory, FollowsTheXdgRules) {
    const std::string home_of_user = PasswordHome();
    ASSERT_FALSE(home_of_user.empty());
    struct Case {
        std::optional<std::string> config_home, home;
        std::string expected;
    } const cases[] = {
        {"/srv/conf", "/home/ana", "/srv/conf/brenvale"},
        {"relative/conf", "/home/ana", "/home/ana/.config/brenvale"}, // relative: ignored
        {"", "/home/ana", "/home/ana/.config/brenvale"},
        {std::nullopt, "/home/ana/", "/home/ana/.config/brenvale"},
        {std::nullopt, "/", "/.config/brenvale"},
        {std::nullopt, std::nullopt, home_of_user + "/.config/brenvale"},
        {std::nullopt, "", home_of_user + "/.config/brenvale"},
    };
    for (const Case& c : cases) {
        const EnvironmentValue config_home("XDG_CONFIG_HOME", c.config_home);
        const EnvironmentValue home("HOME", c.home);
        EXPECT_EQ(platform::UserSettingsDirectory(), c.expected)
            << "XDG_CONFIG_HOME=" << c.config_home.value_or("(unset)")
            << " HOME=" << c.home.value_or("(unset)");
    }
}

// Run as the user nobody in a child process, since root may write everywhere.
TEST(CanCreateFilesIn, AnswersForTheUserThatRuns) {
    ScratchDir dir;
    const std::string open = dir / "open", closed = dir / "closed", missing = dir / "missing";
    testing_support::MakeDirectories(open);
    testing_support::MakeDirectories(closed);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
    EXPECT_TRUE(platform::CanCreateFilesIn(open));
    EXPECT_EQ(platform::CanCreateFilesIn(closed), geteuid() == 0) << "root may write into any folder";
    EXPECT_FALSE(platform::CanCreateFilesIn(missing));
    EXPECT_FALSE(platform::CanCreateFilesIn(""));
    if (geteuid() != 0)
        return; // the check as another user needs root to become that user
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        int result = 0;
        if (!platform::CanCreateFilesIn(open))
            result |= 1;
        if (platform::CanCreateFilesIn(closed))
            result |= 2;
        if (platform::CanCreateFilesIn(missing))
            result |= 4;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the open folder refused, 2: the closed one allowed, 4: the missing "
           "one allowed, 10: could not become nobody";
}

} // namespace
