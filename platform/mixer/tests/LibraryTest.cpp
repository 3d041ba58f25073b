// Loading libraries by name from the layer's own table.

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/mixer/Library.h"

namespace win
{
namespace
{

// Answer and Other return different numbers, so a test can tell which registration an entry it
// calls came from.
int Answer()
{
    return 42;
}
int Other()
{
    return 7;
}

class LibraryTest : public ::testing::Test
{
protected:
    // Each test starts from a table with one library and one entry; the destructor empties the
    // table so no registration carries into the next test.
    LibraryTest() { RegisterLibrary("WINMM.DLL", {{"mixerGetNumDevs", ToFarProc(&Answer)}}); }
    ~LibraryTest() override { ClearLibraries(); }
};

TEST_F(LibraryTest, NamesResolveWithoutRegardToCaseAndWithTheDefaultExtension)
{
    HMODULE module = LoadLibraryA("WINMM.DLL");
    ASSERT_NE(module, nullptr);
    // A trailing dot means "no extension to add": "WINMM.DLL." is "WINMM.DLL" exactly.
    for (const char* name : {"winmm.dll", "WinMM.Dll", "winmm", "WINMM.DLL."})
    {
        SCOPED_TRACE(name);
        HMODULE again = LoadLibraryA(name);
        EXPECT_EQ(again, module);
        FreeLibrary(again);
    }
    auto entry = reinterpret_cast<int (*)()>(GetProcAddress(module, "mixerGetNumDevs"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 42);
    // Entry names are exact.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "MIXERGETNUMDEVS"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "mixerOpen"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadedModuleCount(), 0u);
}

TEST_F(LibraryTest, UnknownNamesAndPathsAreNotFound)
{
    // Names are matched as bare library names: a full path, a relative path and a shortened
    // extension all miss.
    for (const char* name : {"TernWDM.Dll", "C:\\Windows\\System32\\WINMM.DLL", "./WINMM.DLL", "WINMM.DL"})
    {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    // Empty and null names only return null here; their error code is not checked.
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST_F(LibraryTest, ReferencesCountAndAFreedModuleIsGone)
{
    // Both loads return one module holding two references, so the first FreeLibrary leaves it
    // usable.
    HMODULE first = LoadLibrary("WINMM.DLL");
    HMODULE second = LoadLibrary("winmm.dll");
    ASSERT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(second, "mixerGetNumDevs"), nullptr);
    EXPECT_TRUE(FreeLibrary(second));

    SetLastError(0);
    // After the last reference is released the handle is unknown, lookups report
    // ERROR_MOD_NOT_FOUND and a further FreeLibrary fails.
    EXPECT_EQ(GetProcAddress(first, "mixerGetNumDevs"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_FALSE(FreeLibrary(nullptr));

    // A new load is a new module: the stale handle never reaches it.
    HMODULE third = LoadLibrary("WINMM.DLL");
    EXPECT_NE(third, first);
    EXPECT_EQ(GetProcAddress(first, "mixerGetNumDevs"), nullptr);
    FreeLibrary(third);
}

TEST_F(LibraryTest, LoadedModulesKeepTheirExportsWhenTheTableChanges)
{
    HMODULE module = LoadLibrary("WINMM.DLL");
    // Registering under a name that differs only in case replaces the table entry, yet the loaded
    // module still calls Answer, returning 42 rather than 7.
    RegisterLibrary("winmm.dll", {{"mixerGetNumDevs", ToFarProc(&Other)}});
    EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(module, "mixerGetNumDevs"))(), 42);
    UnregisterLibrary("WINMM.DLL");
    EXPECT_NE(GetProcAddress(module, "mixerGetNumDevs"), nullptr);
    // This load adds a reference, so two releases are needed; once they are done the unregistered
    // name no longer loads.
    EXPECT_EQ(LoadLibrary("WINMM.DLL"), module); // still loaded
    FreeLibrary(module);
    FreeLibrary(module);
    EXPECT_EQ(LoadLibrary("WINMM.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, NullEntriesCountAsMissing)
{
    // A registered entry whose pointer is null is reported as not found, while its neighbour still
    // resolves.
    RegisterLibrary("TernWDM.Dll", {{"QmixerGetNumDevs", nullptr}, {"QmixerGetID", ToFarProc(&Answer)}});
    HMODULE module = LoadLibrary("ternwdm.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "QmixerGetNumDevs"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_NE(GetProcAddress(module, "QmixerGetID"), nullptr);
    FreeLibrary(module);
}

} // namespace
} // namespace win
