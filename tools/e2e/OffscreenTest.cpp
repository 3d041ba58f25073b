// A program offscreen shows its message boxes to nobody: it says them on standard error and
// takes their default answer, so it never waits for a window no one can see. Ondine run for its
// picture says on its command line and in its exit status whether it got one.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/Paths.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using OffscreenTest = SharedMachine;

// The exact usage text Ondine prints: on standard output for --help alone, and on standard error
// after the line that names a wrong argument.
constexpr char ONDINE_USAGE[] =
    "usage: Ondine [--snapshot FILE] [--snapshot-after MS] [--snapshot-and-exit]\n";

// Builds a whole argument vector with the program path first, then the given arguments in order;
// for example {"--help"} becomes {ONDINE_PROGRAM, "--help"}.
std::vector<std::string> OndineWith(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{ONDINE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

TEST_F(OffscreenTest, OndineWithoutAConverterSaysSoAndEnds)
{
    // Its own runtime folder holds no simhw: the world has no converter at all.
    std::map<std::string, std::string> environment = ProgramEnvironment();
    environment["PLATFORM_RUNTIME_DIR"] = m_folder + "/nothing";
    // The folder has to exist, yet stay empty, before the runs start.
    ASSERT_TRUE(win::MakeDirs(m_folder + "/nothing", 0700));
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
    };
    // Asked for a picture and ending before there was one, it says so in its status.
    const Case cases[] = {{{}, 0}, {{"--snapshot-and-exit"}, 1}};
    // Numbers each run's name so the two runs stay apart, e.g. "Ondine-alone-1" and then
    // "Ondine-alone-2", because the increment comes first.
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FinishedProgram ondine =
            RunToEnd(m_folder, "Ondine-alone-" + std::to_string(++run), OndineWith(c.arguments), environment);
        EXPECT_EQ(std::optional<int>(c.status), ondine.status) << ondine.err;
        // With or without a picture asked for, the message box text and its default answer appear
        // exactly once on standard error, and the run ends on its own.
        EXPECT_EQ(1u, Count(ondine.err, "Tern Ondine Remote Control: Unable to locate an Ondine! [OK]\n"))
            << ondine.err;
    }
}

TEST_F(OffscreenTest, OndineNamesAWrongArgumentBeforeItsUsage)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string line;
    };
    // The common start of every --snapshot-after complaint. A case that gives a value adds ", not
    // '<value>'" to it; a missing value leaves this start alone.
    const std::string after = "Ondine: --snapshot-after needs a number of milliseconds from 0 to 600000";
    // The values go past the range at both ends, carry a sign or a suffix, or exceed any 64-bit
    // unsigned number. The last case shows that a wrong option is still named when --help comes
    // before it.
    const Case cases[] = {
        {{"--bogus"}, "Ondine: unknown option '--bogus'"},
        {{"ondine.png"}, "Ondine: unexpected argument 'ondine.png'"},
        {{"--snapshot"}, "Ondine: --snapshot needs a file name"},
        {{"--snapshot", "", "--snapshot-and-exit"}, "Ondine: --snapshot needs a file name, not ''"},
        {{"--snapshot-after"}, after},
        {{"--snapshot-after", "abc"}, after + ", not 'abc'"},
        {{"--snapshot-after", "-5"}, after + ", not '-5'"},
        {{"--snapshot-after", "600001"}, after + ", not '600001'"},
        {{"--snapshot-after", "+5"}, after + ", not '+5'"},
        {{"--snapshot-after", "5ms"}, after + ", not '5ms'"},
        {{"--snapshot-after", "18446744073709551621"}, after + ", not '18446744073709551621'"},
        {{"--help", "--bogus"}, "Ondine: unknown option '--bogus'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FinishedProgram ondine = Run("Ondine", OndineWith(c.arguments));
        // Every wrong argument gives status 2, exactly the naming line and then the usage on
        // standard error, and nothing on standard output.
        EXPECT_EQ(std::optional<int>(2), ondine.status);
        EXPECT_EQ(c.line + "\n" + ONDINE_USAGE, ondine.err);
        EXPECT_EQ("", ondine.out);
    }

    // --help with nothing wrong is the only case here that ends with status 0, with the usage on
    // standard output instead.
    FinishedProgram help = Run("Ondine", OndineWith({"--help"}));
    EXPECT_EQ(std::optional<int>(0), help.status);
    EXPECT_EQ(ONDINE_USAGE, help.out);
    EXPECT_EQ("", help.err);
}

TEST_F(OffscreenTest, AnUnwrittenSnapshotEndsOndineWithStatus1AndTheReason)
{
    ASSERT_TRUE(win::MakeDirs(m_folder + "/a-folder", 0700));
    ASSERT_TRUE(win::MakeDirs(m_folder + "/read-only", 0700));
    // 0500 leaves the owner read and search rights but no write, so creating a file inside should
    // fail.
    ASSERT_EQ(0, ::chmod((m_folder + "/read-only").c_str(), 0500));
    // Permissions do not bind a superuser: the read-only case says nothing then.
    const bool readOnlyBinds = ::access((m_folder + "/read-only").c_str(), W_OK) != 0;
    struct Case
    {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"in a missing folder", m_folder + "/missing/ondine.png", "No such file or directory"},
        {"in a read-only folder", m_folder + "/read-only/ondine.png", "Permission denied"},
        {"a folder", m_folder + "/a-folder", "Is a directory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // When the check above found the folder still writable, its expected reason could not come
        // up, so that case is skipped.
        if (c.path.find("/read-only/") != std::string::npos && !readOnlyBinds)
        {
            continue;
        }
        FinishedProgram ondine =
            Run("Ondine", OndineWith({"--snapshot", c.path, "--snapshot-after", "0", "--snapshot-and-exit"}));
        EXPECT_EQ(std::optional<int>(1), ondine.status) << ondine.err;
        EXPECT_EQ(1u, Count(ondine.err,
                            "Ondine: could not write the snapshot to " + c.path + ": " + c.reason + "\n"))
            << ondine.err;
        // A failed write leaves no regular file behind. In the folder case the path stays a
        // directory, and the check after the loop confirms nothing was written into it.
        EXPECT_FALSE(std::filesystem::is_regular_file(c.path));
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_folder + "/a-folder"));

    // The same arguments with a writable path succeed: status 0, one confirming line on standard
    // output, and the file exists.
    const std::string path = m_folder + "/ondine.png";
    FinishedProgram ondine =
        Run("Ondine", OndineWith({"--snapshot", path, "--snapshot-after", "0", "--snapshot-and-exit"}));
    EXPECT_EQ(std::optional<int>(0), ondine.status) << ondine.err;
    EXPECT_EQ("Ondine: snapshot of the main window written to " + path + "\n", ondine.out);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST_F(OffscreenTest, ASecondOndineAskedForAPictureSaysAnotherOneIsRunning)
{
    // The first Ondine's window must be up before any second one runs, or the second would not
    // find it to hand over to.
    StartOndine();
    ASSERT_TRUE(WaitForWindow(ONDINE_TITLE).has_value());
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::size_t lines;
    };
    const std::string path = m_folder + "/second.png";
    const std::string line = "Ondine: another Ondine is running, so no snapshot was taken\n";
    // Without a picture asked for it hands over and ends as it always has: silently, status 0.
    const Case cases[] = {
        {{"--snapshot", path, "--snapshot-and-exit"}, 1, 1},
        {{"--snapshot", path}, 1, 1},
        {{}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FinishedProgram second = Run("Ondine-second", OndineWith(c.arguments));
        EXPECT_EQ(std::optional<int>(c.status), second.status) << second.err;
        EXPECT_EQ(c.lines, Count(second.err, line)) << second.err;
        EXPECT_EQ("", second.out);
        // No case writes the picture, not even the one without --snapshot-and-exit. Since all
        // cases share one path, a file left by one case would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The first one is still there.
    EXPECT_EQ(1u, WindowsTitled(ONDINE_TITLE).size());
}

} // namespace
} // namespace e2e
