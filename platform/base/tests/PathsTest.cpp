#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/base/Paths.h"

namespace win
{
namespace
{

// A scratch folder of the test's own, of mode 0700.
class PrivateFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/paths-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string m_root;
};

TEST_F(PrivateFolderTest, AMissingFolderIsMadeWithItsParentsOfMode0700AndThenAccepted)
{
    const std::string dir = m_root + "/a/b/run";
    std::string why;
    ASSERT_TRUE(MakePrivateFolder(dir, &why)) << why;
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakePrivateFolder(dir, &why)) << why;
}

TEST_F(PrivateFolderTest, AFolderThatIsNotThisUsersAloneIsRefusedSayingWhy)
{
    struct Case
    {
        const char* what;
        // Makes the folder to check out of a free name; returns what to check, or "" on failure.
        std::function<std::string(const std::string&)> make;
        std::string expected; // after the folder's name
    };
    auto made = [](bool ok, const std::string& dir) { return ok ? dir : std::string(); };
    const Case cases[] = {
        {"open to others",
         [&](const std::string& d) { return made(::mkdir(d.c_str(), 0700) == 0 && ::chmod(d.c_str(), 0755) == 0, d); },
         " is open to other users (mode 0755); it must be of mode 0700"},
        {"writable by all",
         [&](const std::string& d) { return made(::mkdir(d.c_str(), 0700) == 0 && ::chmod(d.c_str(), 01777) == 0, d); },
         " is open to other users (mode 1777); it must be of mode 0700"},
        {"a file", [&](const std::string& d) { return made(static_cast<bool>(std::ofstream(d) << "x"), d); },
         " is not a folder"},
        {"a link to a private folder",
         [&](const std::string& d)
         { return made(::mkdir((d + "-target").c_str(), 0700) == 0 && ::symlink((d + "-target").c_str(), d.c_str()) == 0, d); },
         " is a symbolic link; it must be a folder of this user's, of mode 0700"},
        // Root owns what it makes, so it gives the folder away; any other user has root's "/".
        {"another user's",
         [&](const std::string& d)
         {
             return ::geteuid() != 0 ? std::string("/")
                                     : made(::mkdir(d.c_str(), 0700) == 0 && ::chown(d.c_str(), 65534, 65534) == 0, d);
         },
         " belongs to another user (uid "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dir = c.make(m_root + "/" + std::to_string(&c - cases));
        ASSERT_FALSE(dir.empty());
        std::string why;
        EXPECT_FALSE(MakePrivateFolder(dir, &why));
        EXPECT_EQ(why.rfind(dir + c.expected, 0), 0u) << why;
    }
}

// Without HOME the settings still go to the user's own home, never to a folder such as /tmp that
// other users can write to first.
TEST(HomeDir, IsHomeOrElseTheUsersEntryInThePasswordDatabase)
{
    const char* was = std::getenv("HOME");
    const std::optional<std::string> saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string own = entry->pw_dir;

    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(HomeDir(), "/home/someone");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(HomeDir(), own);
    ::unsetenv("HOME");
    EXPECT_EQ(HomeDir(), own);

    if (saved)
    {
        ::setenv("HOME", saved->c_str(), 1);
    }
}

// CTest runs this once more with PLATFORM_RUNTIME_DIR and PLATFORM_STATE_DIR set, as a user who
// runs the programs has them: tests in parallel must not share those folders.
TEST(TestFolders, AreTheTestProcesssOwnWhateverTheEnvironmentSays)
{
    EXPECT_EQ(RuntimeDir().rfind("/tmp/ondine-test-", 0), 0u) << RuntimeDir();
    EXPECT_EQ(StateDir().rfind("/tmp/ondine-test-", 0), 0u) << StateDir();
}

} // namespace
} // namespace win
