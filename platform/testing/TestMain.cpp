// The main function of every test executable. Each test process gets state and runtime folders of
// its own, so tests running in parallel never share registry files, named mutexes or sockets, and
// nothing touches the user's real state.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    char base[] = "/tmp/ondine-test-XXXXXX";
    const char* folder = ::mkdtemp(base);
    if (folder != nullptr)
    {
        std::string state = std::string(folder) + "/state";
        std::string runtime = std::string(folder) + "/runtime";
        ::setenv("PLATFORM_STATE_DIR", state.c_str(), 0);
        ::setenv("PLATFORM_RUNTIME_DIR", runtime.c_str(), 0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (folder != nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return result;
}
