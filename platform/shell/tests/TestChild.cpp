/*
 * Child program started by the shell tests. With SHELL_TEST_MUTEX set, it only reports through its
 * exit code whether creating that named mutex found it already existing. Otherwise it writes its
 * working folder and length-prefixed arguments to the SHELL_TEST_ARGS_OUT file and exits with
 * argc-1. Exit codes 100 and 101 mark a missing variable and a file that cannot be opened.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/sync/NamedMutex.h"

int main(int argc, char** argv)
{
    if (const char* mutexName = std::getenv("SHELL_TEST_MUTEX"))
    {
        win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, mutexName);
        return mutex != nullptr && win::GetLastError() == win::ERROR_ALREADY_EXISTS ? 0 : 1;
    }
    const char* out = std::getenv("SHELL_TEST_ARGS_OUT");
    if (out == nullptr)
    {
        return 100;
    }
    std::FILE* file = std::fopen(out, "wb");
    if (file == nullptr)
    {
        return 101;
    }
    char cwd[PATH_MAX] = "";
    if (::getcwd(cwd, sizeof(cwd)) == nullptr)
    {
        cwd[0] = '\0';
    }
    std::fprintf(file, "%s\n", cwd);
    for (int i = 0; i < argc; ++i)
    {
        // The length prefix lets an argument hold any byte, newlines and colons included, and
        // still be read back exactly.
        std::fprintf(file, "%zu:", std::strlen(argv[i]));
        std::fwrite(argv[i], 1, std::strlen(argv[i]), file);
        std::fputc('\n', file);
    }
    std::fclose(file);
    return argc - 1;
}
