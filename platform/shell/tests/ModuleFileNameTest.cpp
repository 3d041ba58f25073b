/*
 * Checks module names against the running process. The null handle and the handle found from an
 * address inside the executable must both name the canonical /proc/self/exe path. A C-library
 * function must resolve to a separate module with an absolute, canonical path. A short buffer must
 * give a terminated prefix with ERROR_INSUFFICIENT_BUFFER, and handles that are not modules must
 * fail with ERROR_MOD_NOT_FOUND. FileName wraps GetModuleFileName and is how the tests read a full
 * path back.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/base/LastError.h"
#include "platform/shell/ModuleFileName.h"

namespace win
{
namespace
{

namespace fs = std::filesystem;

// Defined in the test executable itself, so its address lies inside the executable's module; the
// returned value is never checked.
int FunctionOfTheExecutable()
{
    return 7;
}

// Gives an empty string when GetModuleFileName reports 0, and otherwise builds the string from the
// returned length rather than from a terminator.
std::string FileName(HMODULE module)
{
    char buffer[4096];
    DWORD length = GetModuleFileName(module, buffer, sizeof(buffer));
    return length == 0 ? std::string() : std::string(buffer, length);
}

TEST(ModuleFileNameTest, ExecutableAndLibraryHaveTheirRealPaths)
{
    // canonical resolves the /proc symlink, so the expected value is the real file path the layer
    // must report.
    const std::string exe = fs::canonical("/proc/self/exe").string();
    EXPECT_EQ(FileName(nullptr), exe);

    HMODULE self = GetModuleHandleOfAddress(reinterpret_cast<const void*>(&FunctionOfTheExecutable));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(FileName(self), exe);

    HMODULE viaEx = nullptr;
    // With FROM_ADDRESS the second argument is read as an address, not a name, and the handle it
    // yields must equal the one GetModuleHandleOfAddress gave.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&FunctionOfTheExecutable), &viaEx));
    EXPECT_EQ(viaEx, self);

    // A function of the C library lives in another module, named by its resolved path.
    double (*libraryFunction)(double) = &::cos;
    HMODULE library = GetModuleHandleOfAddress(reinterpret_cast<const void*>(libraryFunction));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, self);
    std::string libraryPath = FileName(library);
    ASSERT_FALSE(libraryPath.empty());
    EXPECT_EQ(libraryPath.front(), '/');
    // A path equal to its own canonical form holds no symlink, "." or ".." segment.
    EXPECT_EQ(fs::canonical(libraryPath).string(), libraryPath);
    EXPECT_NE(libraryPath.find("libm"), std::string::npos) << libraryPath;
}

TEST(ModuleFileNameTest, ShortBufferGivesACutPathThatIsRecognisable)
{
    const std::string exe = FileName(nullptr);
    // More than 4 characters are needed so that the size-5 case below really truncates.
    ASSERT_GT(exe.size(), 4u);
    const DWORD whole = static_cast<DWORD>(exe.size());

    char buffer[4096];
    SetLastError(0);
    // whole + 1 leaves room for the terminator, so the path fits and the return is its length
    // without the terminator.
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, whole + 1), whole);
    EXPECT_EQ(std::string(buffer), exe);

    // Each size is too small by at least one, so the call returns size and writes size-1
    // characters plus a terminator: size 5 gives the first 4 characters and size 1 an empty
    // string. The 'x' fill shows the terminator is written rather than left over.
    for (DWORD size : {whole, DWORD{5}, DWORD{1}})
    {
        SCOPED_TRACE(size);
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(GetModuleFileName(nullptr, buffer, size), size);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::string(buffer), exe.substr(0, size - 1));
    }
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, 0), 0u);
}

TEST(ModuleFileNameTest, HandleThatIsNoModuleFails)
{
    char buffer[64];
    int local = 0;
    const HMODULE notModules[] = {
        reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x1234)),
        reinterpret_cast<HMODULE>(&local),
        // An address inside a module is not its handle.
        reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(&FunctionOfTheExecutable)),
    };
    for (HMODULE module : notModules)
    {
        SetLastError(0);
        EXPECT_EQ(GetModuleFileName(module, buffer, sizeof(buffer)), 0u);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    // A stack address belongs to no module.
    EXPECT_EQ(GetModuleHandleOfAddress(&local), nullptr);
    HMODULE out = reinterpret_cast<HMODULE>(&local);
    // The lookup by name fails and still writes null into the out handle, overwriting the non-null
    // value set just before.
    EXPECT_FALSE(GetModuleHandleExA(0, "libc.so.6", &out));
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace win
