/*
 * Tests starting programs. Each test gets a fresh temporary folder and sets SHELL_TEST_ARGS_OUT to
 * args.txt inside it. StartProgram/WaitForProgram or ShellExecute then launch SHELL_TEST_CHILD,
 * and ReadChildRecord reads back what the child wrote. The cases cover verbatim arguments, the
 * working folder, error codes for bad paths and verbs, the named-mutex handshake, and
 * QueryProcessImagePath after a running program's file is replaced or removed. TearDown unsets
 * both variables and deletes the folder.
 */
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/shell/ProcessImage.h"
#include "platform/shell/ProcessStart.h"
#include "platform/shell/tests/TestChild.h"
#include "platform/sync/NamedMutex.h"

namespace win
{
namespace
{

namespace fs = std::filesystem;

class ProcessStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
        char pattern[] = "/tmp/shell-start-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_out = m_folder + "/args.txt";
        ::setenv("SHELL_TEST_ARGS_OUT", m_out.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("SHELL_TEST_ARGS_OUT");
        ::unsetenv("SHELL_TEST_MUTEX");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string m_folder;
    std::string m_out;
};

TEST_F(ProcessStartTest, ArgumentsArePassedVerbatim)
{
    // A shell would change each of these (quoting, expansion, globbing, command separators), and
    // the empty one would vanish under splitting; the child must still see them byte for byte.
    const std::vector<std::string> args = {
        "with spaces", "\"double quoted\"", "'single'", "$HOME", "*", "a\\b", "; echo no", "", "-exit",
    };
    DWORD pid = 0;
    ASSERT_EQ(StartProgram(SHELL_TEST_CHILD, args, &pid), ERROR_SUCCESS);
    ASSERT_NE(pid, 0u);
    DWORD exitCode = 0;
    ASSERT_EQ(WaitForProgram(pid, &exitCode), ERROR_SUCCESS);
    // The child exits with its argument count, here 9.
    EXPECT_EQ(exitCode, args.size());

    shell_test::ChildRecord record = shell_test::ReadChildRecord(m_out);
    ASSERT_TRUE(record.found);
    ASSERT_EQ(record.argv.size(), args.size() + 1);
    EXPECT_EQ(record.argv[0], SHELL_TEST_CHILD);
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        EXPECT_EQ(record.argv[i + 1], args[i]) << "argument " << i;
    }
    // Waited for once only.
    EXPECT_EQ(WaitForProgram(pid, &exitCode), ERROR_INVALID_HANDLE);
}

TEST_F(ProcessStartTest, WorkingFolderIsTheCallersUnlessGiven)
{
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    DWORD pid = 0;
    ASSERT_EQ(StartProgram(SHELL_TEST_CHILD, {}, &pid), ERROR_SUCCESS);
    ASSERT_EQ(WaitForProgram(pid, nullptr), ERROR_SUCCESS);
    // Without options the child inherits the caller's working folder.
    EXPECT_EQ(shell_test::ReadChildRecord(m_out).workingFolder, cwd);

    StartOptions options;
    options.workingFolder = m_folder;
    ASSERT_EQ(StartProgram(SHELL_TEST_CHILD, {}, &pid, options), ERROR_SUCCESS);
    ASSERT_EQ(WaitForProgram(pid, nullptr), ERROR_SUCCESS);
    // canonical because the child reports getcwd, which gives the path with symlinks resolved.
    EXPECT_EQ(shell_test::ReadChildRecord(m_out).workingFolder, fs::canonical(m_folder).string());
}

TEST_F(ProcessStartTest, FailuresNameTheirCause)
{
    std::string plain = m_folder + "/notes.txt";
    std::ofstream(plain) << "not a program";

    struct Case
    {
        std::string path;
        DWORD error;
        INT_PTR shellResult;
    };
    // Pairs each StartProgram error with the ShellExecute result: a missing file or folder is not
    // found, a path through a plain file is path-not-found, a plain file has no association, and a
    // folder is access denied.
    const Case cases[] = {
        {m_folder + "/missing", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {m_folder + "/nofolder/prog", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {plain + "/prog", ERROR_PATH_NOT_FOUND, SE_ERR_PNF},
        {plain, ERROR_ACCESS_DENIED, SE_ERR_NOASSOC},
        {m_folder, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        // Never looked up on the search path.
        {"sh", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Starting at 1 shows that a failure resets the pid to 0.
        DWORD pid = 1;
        EXPECT_EQ(StartProgram(c.path, {}, &pid), c.error);
        EXPECT_EQ(pid, 0u);
        HINSTANCE result = ShellExecute(nullptr, "open", c.path.c_str(), nullptr, nullptr, 1);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(result), c.shellResult);
    }

    StartOptions noFolder;
    noFolder.workingFolder = m_folder + "/gone";
    // A missing working folder gives ERROR_DIRECTORY and the child never runs, so args.txt is
    // never written.
    EXPECT_EQ(StartProgram(SHELL_TEST_CHILD, {}, nullptr, noFolder), ERROR_DIRECTORY);
    EXPECT_FALSE(fs::exists(m_out));
}

TEST_F(ProcessStartTest, ShellExecuteOpensAProgramWithoutParameters)
{
    HINSTANCE result = ShellExecute(nullptr, "open", SHELL_TEST_CHILD, nullptr, nullptr, 1);
    // ShellExecute results above 32 mean success.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    // The child is ours; collect it to read what it wrote.
    int status = 0;
    // waitpid(-1) collects any child; this is the only one started by this test.
    ASSERT_GT(::waitpid(-1, &status, 0), 0);
    shell_test::ChildRecord record = shell_test::ReadChildRecord(m_out);
    ASSERT_TRUE(record.found);
    EXPECT_EQ(record.argv, std::vector<std::string>{SHELL_TEST_CHILD});

    // A parameter text would have to be split, which the layer never does.
    result = ShellExecute(nullptr, "open", SHELL_TEST_CHILD, "-asio", nullptr, 1);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_BAD_FORMAT);
    // Only the "open" verb is handled; anything else has no association.
    result = ShellExecute(nullptr, "print", SHELL_TEST_CHILD, nullptr, nullptr, 1);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(result), SE_ERR_NOASSOC);
}

TEST_F(ProcessStartTest, StartedProgramSeesThePerUserNamedMutex)
{
    // The process id in the name keeps concurrent test runs from sharing one mutex.
    const std::string name = "ShellTestMutex" + std::to_string(::getpid());
    ::setenv("SHELL_TEST_MUTEX", name.c_str(), 1);

    DWORD pid = 0;
    DWORD exitCode = 0;
    ASSERT_EQ(StartProgram(SHELL_TEST_CHILD, {}, &pid), ERROR_SUCCESS);
    ASSERT_EQ(WaitForProgram(pid, &exitCode), ERROR_SUCCESS);
    EXPECT_EQ(exitCode, 1u) << "no one holds the mutex yet";

    // While this handle lives, this process holds the lock file, so the child's CreateMutex
    // reports ERROR_ALREADY_EXISTS and the child exits 0.
    HANDLE mine = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(StartProgram(SHELL_TEST_CHILD, {}, &pid), ERROR_SUCCESS);
    ASSERT_EQ(WaitForProgram(pid, &exitCode), ERROR_SUCCESS);
    EXPECT_EQ(exitCode, 0u) << "the started program is told the mutex already exists";
    CloseHandle(mine);
}

// A package update or a rebuild replaces a program's file while it runs; the program is still
// the one of that path, and a peer asking which program a window belongs to must hear so.
TEST_F(ProcessStartTest, ARunningProgramKeepsItsPathWhenItsFileIsReplacedOrRemoved)
{
    // A copy of sleep under a name inside the test folder, so the path belongs only to this test.
    const std::string program = m_folder + "/Ondine";
    for (bool replaced : {true, false})
    {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        fs::copy_file("/usr/bin/sleep", program, fs::copy_options::overwrite_existing);
        // A 600-second sleep outlives the checks; each pass kills and collects it at the end.
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("600"), nullptr};
        pid_t pid = 0;
        // posix_spawn returns once the child runs the new program.
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        EXPECT_EQ(QueryProcessImagePath(static_cast<DWORD>(pid)), program);

        // Removing unlinks the running file; replacing then puts a different file at the same
        // path. Either way the query must still give the path the program started from.
        fs::remove(program);
        if (replaced)
        {
            std::ofstream(program) << "the next version";
        }
        EXPECT_EQ(QueryProcessImagePath(static_cast<DWORD>(pid)), program);

        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace
} // namespace win
