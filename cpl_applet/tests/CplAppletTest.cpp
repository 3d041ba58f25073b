// The applet library loaded the way the Control Panel loads it: by absolute path, entry points
// looked up by name. The library carries its own copy of the platform, so the registry both sides
// see is a file registry in a temporary folder: the test's store is installed on it and the
// library's default store finds it through PLATFORM_STATE_DIR.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/shell/ControlPanel.h"
#include "platform/shell/ModuleFileName.h"
#include "platform/shell/ProcessStart.h"
#include "platform/shell/tests/TestChild.h"

namespace
{

namespace fs = std::filesystem;
using namespace win;

constexpr char CPLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";
constexpr char OTHER_APPLET[] = "/opt/other/other.cpl";

struct LoadedApplet
{
    void* library = nullptr;
    APPLET_PROC cplApplet = nullptr;
    void (*registerExt)() = nullptr;
    void (*unregisterExt)() = nullptr;
    std::string path;
};

LoadedApplet Load(const std::string& path)
{
    LoadedApplet applet;
    applet.path = path;
    applet.library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (applet.library != nullptr)
    {
        applet.cplApplet = reinterpret_cast<APPLET_PROC>(::dlsym(applet.library, CPL_ENTRY_POINT));
        applet.registerExt = reinterpret_cast<void (*)()>(::dlsym(applet.library, "RegisterCPLExt"));
        applet.unregisterExt = reinterpret_cast<void (*)()>(::dlsym(applet.library, "UnregisterCPLExt"));
    }
    return applet;
}

void CopyExecutable(const std::string& from, const std::string& to, fs::perms perms)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, perms);
}

class CplAppletTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/cpl-applet-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Canonical, because the library reports its real path.
        s_root = fs::canonical(pattern).string();
        fs::permissions(s_root, fs::perms(0755));
        s_state = s_root + "/state";
        s_bin = s_root + "/bin";
        s_lonely = s_root + "/lonely";
        s_argsOut = s_root + "/args.txt";
        fs::create_directories(s_state);
        fs::create_directories(s_bin);
        fs::create_directories(s_lonely);
        CopyExecutable(OSTR_CPL_EXT_PATH, s_bin + "/ostr_cpl_ext.cpl", fs::perms(0755));
        CopyExecutable(OSTR_CPL_EXT_PATH, s_lonely + "/ostr_cpl_ext.cpl", fs::perms(0755));
        CopyExecutable(SHELL_TEST_CHILD, s_bin + "/KIV_CPL", fs::perms(0755));

        ::setenv("PLATFORM_STATE_DIR", s_state.c_str(), 1);
        ::setenv("SHELL_TEST_ARGS_OUT", s_argsOut.c_str(), 1);
        s_previous = UseFileRegistry(s_state);
        s_applet = new LoadedApplet(Load(s_bin + "/ostr_cpl_ext.cpl"));
        s_lonelyApplet = new LoadedApplet(Load(s_lonely + "/ostr_cpl_ext.cpl"));
    }

    static void TearDownTestSuite()
    {
        // The libraries stay loaded until the process ends: their platform keeps its registry
        // state in objects meant to outlive every static destructor, which an unload would
        // orphan.
        delete s_applet;
        delete s_lonelyApplet;
        s_applet = s_lonelyApplet = nullptr;
        UseRegistryStore(s_previous);
        ::unsetenv("SHELL_TEST_ARGS_OUT");
        std::error_code ignored;
        fs::remove_all(s_root, ignored);
    }

    void SetUp() override
    {
        ASSERT_NE(s_applet->library, nullptr) << ::dlerror();
        ASSERT_NE(s_applet->cplApplet, nullptr);
        ASSERT_NE(s_applet->registerExt, nullptr);
        ASSERT_NE(s_applet->unregisterExt, nullptr);
        ASSERT_NE(s_lonelyApplet->cplApplet, nullptr);
        fs::remove(s_argsOut);
        ResetCplsKey(true);
    }

    // The Cpls key with only another applet's value, or no key at all.
    static void ResetCplsKey(bool present)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CPLS, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
        {
            RegCloseKey(key);
            ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, CPLS), ERROR_SUCCESS);
        }
        if (!present)
        {
            return;
        }
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CPLS, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, OTHER_APPLET, 0, REG_SZ, reinterpret_cast<const BYTE*>(OTHER_APPLET),
                      sizeof(OTHER_APPLET));
        RegCloseKey(key);
    }

    // Name -> (type, data) of every value under the key; nullopt when the key is missing.
    static std::optional<std::map<std::string, std::pair<DWORD, std::string>>> CplsValues()
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CPLS, 0, KEY_READ, &key) != ERROR_SUCCESS)
        {
            return std::nullopt;
        }
        std::map<std::string, std::pair<DWORD, std::string>> values;
        for (DWORD index = 0;; ++index)
        {
            char name[512];
            BYTE data[512];
            DWORD nameLength = sizeof(name);
            DWORD dataSize = sizeof(data);
            DWORD type = 0;
            if (RegEnumValue(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            {
                break;
            }
            values[std::string(name, nameLength)] = {type,
                                                     std::string(reinterpret_cast<char*>(data), dataSize)};
        }
        RegCloseKey(key);
        return values;
    }

    static std::string OwnPath() { return s_bin + "/ostr_cpl_ext.cpl"; }

    static inline std::string s_root;
    static inline std::string s_state;
    static inline std::string s_bin;
    static inline std::string s_lonely;
    static inline std::string s_argsOut;
    static inline std::shared_ptr<RegistryStore> s_previous;
    static inline LoadedApplet* s_applet = nullptr;
    static inline LoadedApplet* s_lonelyApplet = nullptr;
};

TEST_F(CplAppletTest, ExportsOnlyItsThreeEntryPoints)
{
    // The platform linked into the library is not reachable through it. The names are taken from
    // this program's own copies of the same functions.
    const void* inner[] = {
        reinterpret_cast<const void*>(&GetLastError),  reinterpret_cast<const void*>(&RegOpenKeyEx),
        reinterpret_cast<const void*>(&RegSetValueEx), reinterpret_cast<const void*>(&GetModuleFileNameA),
        reinterpret_cast<const void*>(&ShellExecuteA),
    };
    for (const void* function : inner)
    {
        Dl_info own{};
        ASSERT_NE(::dladdr(function, &own), 0);
        ASSERT_NE(own.dli_sname, nullptr);
        void* symbol = ::dlsym(s_applet->library, own.dli_sname);
        Dl_info info{};
        bool inLibrary = symbol != nullptr && ::dladdr(symbol, &info) != 0 && info.dli_fname != nullptr &&
                         fs::equivalent(info.dli_fname, OwnPath());
        EXPECT_FALSE(inLibrary) << own.dli_sname;
    }
}

TEST_F(CplAppletTest, AnswersTheControlPanelsMessages)
{
    APPLET_PROC applet = s_applet->cplApplet;
    // The order the Control Panel sends them in.
    EXPECT_EQ(applet(nullptr, CPL_INIT, 0, 0), 1);
    EXPECT_EQ(applet(nullptr, CPL_GETCOUNT, 0, 0), 1);
    for (LPARAM index : {0, 1, 7})
    {
        SCOPED_TRACE(index);
        CPLINFO info{-1, -1, -1, 0x55};
        EXPECT_EQ(applet(nullptr, CPL_INQUIRE, index, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.idIcon, 101);
        EXPECT_EQ(info.idName, 1);
        EXPECT_EQ(info.idInfo, 2);
        EXPECT_EQ(info.lData, 0);
    }
    // Messages the applet does not handle change nothing and answer 0.
    CPLINFO untouched{-1, -1, -1, 0x55};
    for (UINT message : {CPL_SELECT, CPL_NEWINQUIRE, CPL_STOP, CPL_EXIT, 0u, 1234u})
    {
        SCOPED_TRACE(message);
        EXPECT_EQ(applet(nullptr, message, 0, reinterpret_cast<LPARAM>(&untouched)), 0);
    }
    EXPECT_EQ(untouched.idIcon, -1);
    EXPECT_EQ(untouched.lData, 0x55);
    EXPECT_FALSE(fs::exists(s_argsOut)) << "only a double click starts the program";
}

TEST_F(CplAppletTest, DoubleClickStartsTheProgramBesideTheLibrary)
{
    // The folder comes from the library's own path, not the caller's working folder.
    ASSERT_NE(fs::current_path(), fs::path(s_bin));
    EXPECT_EQ(s_applet->cplApplet(nullptr, CPL_DBLCLK, 0, 0), 0);

    int status = 0;
    pid_t child = ::waitpid(-1, &status, 0);
    ASSERT_GT(child, 0) << "no program was started";
    shell_test::ChildRecord record = shell_test::ReadChildRecord(s_argsOut);
    ASSERT_TRUE(record.found);
    EXPECT_EQ(record.argv, std::vector<std::string>{s_bin + "/KIV_CPL"}) << "no arguments";
    EXPECT_EQ(record.workingFolder, fs::current_path().string());
}

TEST_F(CplAppletTest, DoubleClickWithoutAStartableProgramAnswersZero)
{
    const std::string program = s_lonely + "/KIV_CPL";
    enum class Setup
    {
        Missing,
        NotExecutable,
        Folder
    };
    for (Setup setup : {Setup::Missing, Setup::NotExecutable, Setup::Folder})
    {
        SCOPED_TRACE(static_cast<int>(setup));
        std::error_code ignored;
        fs::remove_all(program, ignored);
        if (setup == Setup::NotExecutable)
        {
            CopyExecutable(SHELL_TEST_CHILD, program, fs::perms(0644));
        }
        else if (setup == Setup::Folder)
        {
            fs::create_directory(program);
        }
        EXPECT_EQ(s_lonelyApplet->cplApplet(nullptr, CPL_DBLCLK, 0, 0), 0);
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "something was started";
        EXPECT_FALSE(fs::exists(s_argsOut));
    }
    std::error_code ignored;
    fs::remove_all(program, ignored);
}

TEST_F(CplAppletTest, RegisterTwiceThenUnregisterTwice)
{
    const std::string own = OwnPath();
    const std::pair<DWORD, std::string> other{REG_SZ, std::string(OTHER_APPLET, sizeof(OTHER_APPLET))};

    s_applet->registerExt();
    s_applet->registerExt();
    auto values = CplsValues();
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), 2u);
    // Named by the full path, holding the full path with its terminating zero.
    EXPECT_EQ((*values)[own], std::make_pair(REG_SZ, own + '\0'));
    EXPECT_EQ((*values)[OTHER_APPLET], other);

    s_applet->unregisterExt();
    values = CplsValues();
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->size(), 1u);
    EXPECT_EQ(values->count(own), 0u);

    s_applet->unregisterExt();
    values = CplsValues();
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, (std::map<std::string, std::pair<DWORD, std::string>>{{OTHER_APPLET, other}}));

    // Each copy registers its own path.
    s_applet->registerExt();
    s_lonelyApplet->registerExt();
    values = CplsValues();
    EXPECT_EQ(values->count(own), 1u);
    EXPECT_EQ(values->count(s_lonely + "/ostr_cpl_ext.cpl"), 1u);
}

TEST_F(CplAppletTest, MissingKeyIsNeverCreated)
{
    ResetCplsKey(false);
    s_applet->registerExt();
    EXPECT_FALSE(CplsValues().has_value());
    s_applet->unregisterExt();
    EXPECT_FALSE(CplsValues().has_value());

    // Nor the keys above it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel",
                           0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A machine registry this process may not change. Run in a child process: as the superuser the
// child gives up its rights first, since the superuser may write any folder.
TEST_F(CplAppletTest, KeyThatIsNotWritableIsLeftAlone)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";
    s_applet->registerExt();
    const auto before = CplsValues();
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->count(OwnPath()), 1u);

    EXPECT_EXIT(
        {
            for (const auto& entry : fs::directory_iterator(s_state))
            {
                fs::permissions(entry.path(), fs::perms(0644));
            }
            fs::permissions(s_state, fs::perms(0555));
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            {
                std::_Exit(3);
            }
            // Unregistering must not remove the value; registering the other copy must not add one.
            s_applet->unregisterExt();
            s_lonelyApplet->registerExt();
            std::_Exit(CplsValues() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(CplsValues(), before);
}

} // namespace
