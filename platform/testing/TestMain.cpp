// The main function of every test executable. Each test process gets state and runtime folders of
// its own, so tests running in parallel never share registry files, named mutexes or sockets, and
// nothing touches the user's real state: whatever PLATFORM_STATE_DIR and PLATFORM_RUNTIME_DIR say
// (a user who runs the programs has them set), the test's own folders take their place.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    char base[] = "/tmp/ondine-test-XXXXXX";
    const char* folder = ::mkdtemp(base);
    if (folder == nullptr)
    {
        // Without folders of its own a test would use the caller's: it does not run instead.
        std::perror("test folders under /tmp");
        return 1;
    }
    const std::string state = std::string(folder) + "/state";
    const std::string runtime = std::string(folder) + "/runtime";
    ::setenv("PLATFORM_STATE_DIR", state.c_str(), 1);
    ::setenv("PLATFORM_RUNTIME_DIR", runtime.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
