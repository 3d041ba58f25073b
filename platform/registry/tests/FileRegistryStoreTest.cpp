/*
 * Tests the file-backed registry and its hive text format. Most tests switch the process to a file
 * store on a fresh folder with UseFileRegistry and write through the Reg* functions. They then
 * switch again on the same folder, as a later program start would, and read back. Others drive
 * FileRegistryStore directly through Read and Modify. Some put folders, FIFOs, sockets or links
 * where the store keeps its hive, lock and temporary files, to check returned errors and stderr
 * reports. Some drop write access with WithoutWriteAccess. The last two tests call SerializeHive
 * and ParseHive directly.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/RegistryHiveFormat.h"
#include "platform/testing/Capture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win
{
namespace
{

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes raw bytes, so the file holds exactly text.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Returns the 256 byte values 0 through 255 in order, starting with a zero byte.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
    {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

// A folder of its own under /tmp for each test, removed afterwards; the registry goes back to an
// empty memory store so no file store outlives its folder.
class FileRegistryTest : public ::testing::Test
{
  protected:
    // mkdtemp fills in the X's and creates the folder. The state subfolder inside it is not
    // created here; tests that need it to exist before a store runs create it themselves.
    void SetUp() override
    {
        char name[] = "/tmp/registry-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_root = name;
        m_folder = m_root + "/state";
    }

    // Switches away from the file store before anything is deleted. Owner permissions are restored
    // first, because a test may leave the folder read-only. Errors are ignored so teardown never
    // fails a test.
    void TearDown() override
    {
        UseMemoryRegistry();
        std::error_code ignored;
        fs::permissions(m_folder, fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }

    std::string UserHive() const { return m_folder + "/HKEY_CURRENT_USER.hive"; }

    // Expects success and returns the opened key, or null when creation failed.
    static HKEY Create(HKEY root, const std::string& path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    static LONG SetBytes(HKEY key, const std::string& name, DWORD type, const std::string& data)
    {
        return RegSetValueEx(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    }

    // Returns the value's bytes, or the markers "<no key>" or "<no value>". The buffer is sized to
    // REGISTRY_MAX_VALUE_DATA so any stored value fits, then trimmed to the size returned.
    static std::string Query(HKEY root, const std::string& path, const std::string& name,
                             DWORD* type = nullptr)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        {
            return "<no key>";
        }
        std::string data(REGISTRY_MAX_VALUE_DATA, '\0');
        DWORD size = static_cast<DWORD>(data.size());
        LONG result =
            RegQueryValueEx(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
        {
            return "<no value>";
        }
        data.resize(size);
        return data;
    }

    std::string m_root;
    std::string m_folder;
};

TEST_F(FileRegistryTest, ArbitraryBytesSurviveAReopen)
{
    const std::string bytes = AllBytes();
    // Key names may hold any byte but the separator and zero.
    std::string keyName;
    for (char c : bytes)
    {
        // Bytes 1 through 255 minus '\' leave 254 bytes, just under the 255-byte name limit, so
        // every one of them is used.
        if (c != '\0' && c != '\\' && keyName.size() < REGISTRY_MAX_KEY_NAME)
        {
            keyName += c;
        }
    }
    // The path adds a quote and a percent sign, both of which the file form must escape.
    const std::string keyPath = "Software\\" + keyName + "\\Tern \"Ondine\" 100%";
    const std::string cplPath = "/opt/tern/ostr_cpl_ext.cpl";
    // Exactly the largest data length allowed, all '%', so its escaped form in the file is three
    // times as long.
    const std::string bigData(REGISTRY_MAX_VALUE_DATA, '%');
    {
        // Everything in this block goes through the first store; the file is read only after the
        // block ends.
        UseFileRegistry(m_folder);
        HKEY user = Create(HKEY_CURRENT_USER, keyPath);
        ASSERT_EQ(SetBytes(user, bytes.substr(1), REG_BINARY, bytes),
                  ERROR_SUCCESS); // a name of every byte but 0
        // The default value (empty name), holding bytes above 0x7E and a trailing zero.
        ASSERT_EQ(SetBytes(user, "", REG_SZ, std::string("Gr\xFC\xDF\0", 5)), ERROR_SUCCESS);
        ASSERT_EQ(SetBytes(user, "Empty", REG_BINARY, ""), ERROR_SUCCESS);
        // A type number outside the usual ones must come back unchanged.
        ASSERT_EQ(SetBytes(user, "Odd type", 0x7FFFFFFF, "x"), ERROR_SUCCESS);
        ASSERT_EQ(SetBytes(user, "Big", REG_BINARY, bigData), ERROR_SUCCESS);
        RegCloseKey(user);
        HKEY machine =
            Create(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls");
        ASSERT_EQ(SetBytes(machine, cplPath, REG_SZ, cplPath + '\0'), ERROR_SUCCESS);
        RegCloseKey(machine);
    }
    // Every line of the file is complete text.
    std::string text = ReadFile(UserHive());
    // The file must end in a newline and hold only printable ASCII and newlines, which the %XX
    // escaping should guarantee even for the 256-byte data.
    EXPECT_EQ(text.back(), '\n');
    for (char c : text)
    {
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << static_cast<int>(c);
    }

    // A new store on the folder, as the next program start sees it.
    UseFileRegistry(m_folder);
    DWORD type = 0;
    // The name holds bytes 1 to 255 and the data all 256 byte values; both are compared byte for
    // byte after the reopen.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, keyPath, bytes.substr(1), &type), bytes);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, keyPath, "", &type), std::string("Gr\xFC\xDF\0", 5));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, keyPath, "Empty"), "");
    EXPECT_EQ(Query(HKEY_CURRENT_USER, keyPath, "Odd type", &type), "x");
    EXPECT_EQ(type, 0x7FFFFFFFu);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, keyPath, "Big"), bigData);
    // Opened with the first name in a different case, so the lookup must ignore case.
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls",
                    cplPath),
              cplPath + '\0');
    // The hives are apart.
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, keyPath, ""), "<no key>");
}

// Two store objects on one folder must see each other's writes. Each store's Read and Modify must
// take in changes the other store has written.
TEST_F(FileRegistryTest, StoresOnOneFolderKeepEachOthersChanges)
{
    // Two processes on one folder, each with its own store.
    FileRegistryStore first(m_folder);
    FileRegistryStore second(m_folder);
    auto set = [](RegistryStore& store, const char* name)
    {
        return store.Modify(RegistryHive::CurrentUser,
                            [name](RegistryKey& root) -> DWORD
                            {
                                root.SetValue(name, REG_DWORD, {1, 0, 0, 0});
                                return ERROR_SUCCESS;
                            });
    };
    // Collects the root's value names in stored order.
    auto names = [](RegistryStore& store)
    {
        std::vector<std::string> found;
        store.Read(RegistryHive::CurrentUser,
                   [&](const RegistryKey& root) -> DWORD
                   {
                       for (const RegistryValue& value : root.values)
                       {
                           found.push_back(value.name);
                       }
                       return ERROR_SUCCESS;
                   });
        return found;
    };
    ASSERT_EQ(set(first, "MIDI In"), ERROR_SUCCESS);
    EXPECT_EQ(names(second), (std::vector<std::string>{"MIDI In"}));
    ASSERT_EQ(set(second, "MIDI Out"), ERROR_SUCCESS);
    ASSERT_EQ(set(first, "WindowX"), ERROR_SUCCESS);
    // The expected order is first-set order, across both stores.
    const std::vector<std::string> all{"MIDI In", "MIDI Out", "WindowX"};
    EXPECT_EQ(names(first), all);
    EXPECT_EQ(names(second), all);

    // A change that fails leaves the file as it was.
    std::string before = ReadFile(UserHive());
    // The change empties the values but returns an error. Neither the file nor what the store
    // reads afterwards may change.
    EXPECT_EQ(first.Modify(RegistryHive::CurrentUser,
                           [](RegistryKey& root) -> DWORD
                           {
                               root.values.clear();
                               return ERROR_FILE_NOT_FOUND;
                           }),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFile(UserHive()), before);
    EXPECT_EQ(names(first), all);
}

// A .tmp file left by an interrupted write must be ignored at start and must not be reported. It
// must be gone after the next successful write.
TEST_F(FileRegistryTest, TemporaryFileLeftByACrashIsIgnored)
{
    UseFileRegistry(m_folder);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    ASSERT_EQ(SetBytes(key, "WindowX", REG_DWORD, std::string("\x10\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    // A completed write leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(UserHive() + ".tmp"));
    const std::string good = ReadFile(UserHive());
    // A write cut short by a crash: half of the next hive in the temporary file.
    WriteFile(UserHive() + ".tmp", good.substr(0, good.size() / 2));

    testing::StderrCapture stderrCapture;
    UseFileRegistry(m_folder);
    // The value comes from the complete hive file, not the half-written temporary one.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowX"), std::string("\x10\0\0\0", 4));
    key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    ASSERT_EQ(SetBytes(key, "WindowY", REG_DWORD, std::string("\x20\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    // A third start must see both values, showing the write after the stray .tmp file was kept.
    UseFileRegistry(m_folder);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowX"), std::string("\x10\0\0\0", 4));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowY"), std::string("\x20\0\0\0", 4));
    EXPECT_FALSE(fs::exists(UserHive() + ".tmp"));
    // Nothing may be reported on stderr for the stray temporary file.
    EXPECT_EQ(stderrCapture.Text(), "");
}

// A hive file that fails to parse is renamed aside to the first free .corrupt-N name and reported
// in one stderr line, and the hive starts empty.
TEST_F(FileRegistryTest, BrokenFileIsKeptAsideReportedOnceAndTheHiveStartsEmpty)
{
    UseFileRegistry(m_folder);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    ASSERT_EQ(SetBytes(key, "WindowX", REG_DWORD, std::string("\x10\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string good = ReadFile(UserHive());
    // Dropping the last three bytes cuts into the end line and removes its newline, which
    // ParseHive refuses.
    const std::string broken = good.substr(0, good.size() - 3);
    WriteFile(UserHive(), broken);
    // Takes .corrupt-1, so the store must choose .corrupt-2 and leave this file untouched.
    WriteFile(UserHive() + ".corrupt-1", "an older broken hive");

    testing::StderrCapture stderrCapture;
    UseFileRegistry(m_folder);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowX"), "<no key>");
    // Not even Software exists: the whole hive starts empty, not just the damaged part.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software", "x"), "<no key>");
    // Kept byte for byte beside the hive, under a name not yet taken.
    EXPECT_EQ(ReadFile(UserHive() + ".corrupt-2"), broken);
    EXPECT_EQ(ReadFile(UserHive() + ".corrupt-1"), "an older broken hive");
    // The broken file was moved, not copied, so no hive file remains until the next write.
    EXPECT_FALSE(fs::exists(UserHive()));

    // The empty hive works and the next start reads it without complaint.
    key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    ASSERT_EQ(SetBytes(key, "WindowY", REG_DWORD, std::string("\x20\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    UseFileRegistry(m_folder);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowY"), std::string("\x20\0\0\0", 4));

    const std::string report = stderrCapture.Text();
    EXPECT_NE(report.find(UserHive()), std::string::npos) << report;
    EXPECT_NE(report.find(UserHive() + ".corrupt-2"), std::string::npos) << report;
    // Exactly one report line, even though the hive was opened again afterwards; the new file
    // reads without complaint.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

// Runs check as a user who may not write to the folder: in a child process that gives up root
// when the tests run as root (root writes anywhere), else right here. The check returns 0 when
// all went as expected, else the number of the step that did not.
int WithoutWriteAccess(const std::string& root, const std::string& folder, const std::function<int()>& check)
{
    // As a non-root user, removing the owner's write bit (0500) is enough; 0700 is restored
    // afterwards.
    if (::geteuid() != 0)
    {
        ::chmod(folder.c_str(), 0500);
        int result = check();
        ::chmod(folder.c_str(), 0700);
        return result;
    }
    // mkdtemp makes the test root 0700, so it is opened to 0755 to let another user pass through
    // it. The folder and everything in it are handed to this id, so the child owns them but still
    // lacks write permission on the folder.
    constexpr uid_t NOBODY = 65534;
    ::chmod(root.c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        ::chown(entry.path().c_str(), NOBODY, NOBODY);
    }
    ::chown(folder.c_str(), NOBODY, NOBODY);
    ::chmod(folder.c_str(), 0500);
    // Flushes stdio buffers before fork, so output still buffered in the parent is not written a
    // second time by the child.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0)
    {
        // If the privileges cannot be dropped, the child exits with 100, which the caller sees as
        // a failed step.
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
        {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chown(folder.c_str(), 0, 0);
    ::chmod(folder.c_str(), 0700);
    // The child's exit status is the step number. A child killed by a signal gives 200.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// A broken machine hive in a folder that cannot be written stays in place, reads as empty on each
// of three reads, and is reported only once.
TEST_F(FileRegistryTest, BrokenFileThatCannotBeMovedIsReportedOnce)
{
    fs::create_directories(m_folder);
    WriteFile(m_folder + "/HKEY_LOCAL_MACHINE.hive", "not a hive\n");
    testing::StderrCapture stderrCapture;
    int failedStep =
        WithoutWriteAccess(m_root, m_folder,
                           [&]() -> int
                           {
                               FileRegistryStore store(m_folder);
                               for (int i = 0; i < 3; ++i)
                               {
                                   // 99 is a sentinel, so a reader that never ran is noticed as a
                                   // failure.
                                   std::size_t items = 99;
                                   if (store.Read(RegistryHive::LocalMachine,
                                                  [&](const RegistryKey& root) -> DWORD
                                                  {
                                                      items = root.values.size() + root.subkeys.size();
                                                      return ERROR_SUCCESS;
                                                  }) != ERROR_SUCCESS)
                                   {
                                       return 1;
                                   }
                                   if (items != 0)
                                   {
                                       return 2;
                                   }
                               }
                               return 0;
                           });
    EXPECT_EQ(failedStep, 0);
    // The unparseable file is left byte for byte where it was.
    EXPECT_EQ(ReadFile(m_folder + "/HKEY_LOCAL_MACHINE.hive"), "not a hive\n");
    const std::string report = stderrCapture.Text();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find(m_folder + "/HKEY_LOCAL_MACHINE.hive"), std::string::npos) << report;
}

// With the folder read-only, the machine hive still reads, but every way of changing it returns
// ERROR_ACCESS_DENIED and its file stays the same.
TEST_F(FileRegistryTest, MachineHiveInAFolderNotWritableRefusesChanges)
{
    const std::string hostKey = "Software\\ASIO\\ASIO Tern Ondine\\Nuendo3";
    UseFileRegistry(m_folder);
    HKEY key = Create(HKEY_LOCAL_MACHINE, hostKey);
    ASSERT_EQ(SetBytes(key, "IgnoreDirectMonitor", REG_DWORD, std::string("\1\0\0\0", 4)), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string machineHive = ReadFile(m_folder + "/HKEY_LOCAL_MACHINE.hive");

    int failedStep = WithoutWriteAccess(
        m_root, m_folder,
        [&]() -> int
        {
            UseFileRegistry(m_folder);
            HKEY opened = nullptr;
            if (Query(HKEY_LOCAL_MACHINE, hostKey, "IgnoreDirectMonitor") != std::string("\1\0\0\0", 4))
            {
                return 1;
            }
            // A missing key reports ERROR_FILE_NOT_FOUND rather than ERROR_ACCESS_DENIED, even
            // when write rights are asked for.
            if (RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls", 0,
                             KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &opened) != ERROR_FILE_NOT_FOUND)
            {
                return 2;
            }
            // Opening an existing key with write rights is refused.
            if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, hostKey.c_str(), 0, KEY_ALL_ACCESS, &opened) !=
                ERROR_ACCESS_DENIED)
            {
                return 3;
            }
            if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &opened,
                               nullptr) != ERROR_ACCESS_DENIED)
            {
                return 4;
            }
            // Setting a value directly on the predefined root handle is refused too.
            if (SetBytes(HKEY_LOCAL_MACHINE, "Root", REG_DWORD, std::string(4, '\0')) != ERROR_ACCESS_DENIED)
            {
                return 5;
            }
            if (RegDeleteKey(HKEY_LOCAL_MACHINE, hostKey.c_str()) != ERROR_ACCESS_DENIED)
            {
                return 6;
            }
            // The user's hive cannot be written either, and says so instead of pretending.
            if (SetBytes(HKEY_CURRENT_USER, "WindowX", REG_DWORD, std::string(4, '\0')) !=
                ERROR_ACCESS_DENIED)
            {
                return 7;
            }
            return 0;
        });
    EXPECT_EQ(failedStep, 0);
    // None of the refused calls touched the machine hive file.
    EXPECT_EQ(ReadFile(m_folder + "/HKEY_LOCAL_MACHINE.hive"), machineHive);
}

// A folder (not empty, so no rename can go over it) where the store keeps a file: it stops a
// write even as root.
void Replace(const std::string& file)
{
    fs::remove(file);
    fs::create_directories(file + "/x");
}

// Things that are not files, put where the store keeps one. A FIFO blocks an open for reading
// until a writer comes and one for writing until a reader comes; /dev/zero reads without end.
void PutFifo(const std::string& file)
{
    fs::remove(file);
    // A FIFO readable and writable only by the owner.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
}

void PutSocket(const std::string& file)
{
    fs::remove(file);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating zero.
    ASSERT_LT(file.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);
    ::close(fd); // the socket file stays
}

void PutLinkToDevZero(const std::string& file)
{
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
}

// The kind of thing at path, not following a link; 0 when nothing is there.
mode_t KindAt(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST_F(FileRegistryTest, SomethingOtherThanAFileInPlaceOfTheHiveIsNeitherReadNorMoved)
{
    const std::string hive = UserHive();
    // reason is the text the report must show inside the parentheses for each kind of thing.
    const struct
    {
        const char* what;
        std::function<void()> put;
        std::string reason;
    } cases[] = {
        {"a FIFO", [&] { PutFifo(hive); }, "a FIFO, not a file"},
        {"a socket", [&] { PutSocket(hive); }, "a socket, not a file"},
        {"a link to /dev/zero", [&] { PutLinkToDevZero(hive); }, "a device, not a file"},
        {"a folder", [&] { Replace(hive); }, "Is a directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty state folder.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        c.put();
        // Recorded before the store runs, to check afterwards that it was neither replaced nor
        // moved.
        const mode_t kind = KindAt(hive);
        testing::StderrCapture stderrCapture;
        // A program starting on it finds no settings, runs on its defaults and is told once
        // that what it stores is not saved.
        UseFileRegistry(m_folder);
        EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "WindowX"), "<no key>");
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tern", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  ERROR_CANTREAD);
        // This refused write must not add a second report, which the exact stderr text below
        // checks.
        EXPECT_EQ(SetBytes(HKEY_CURRENT_USER, "WindowX", REG_DWORD, std::string(4, '\0')), ERROR_CANTREAD);
        EXPECT_EQ(stderrCapture.Text(),
                  "registry: " + hive + " cannot be read (" + c.reason + "); settings are not saved\n");
        EXPECT_EQ(KindAt(hive), kind) << "left where it was";
        EXPECT_EQ(KindAt(hive + ".corrupt-1"), 0u) << "never moved aside";
        EXPECT_EQ(KindAt(hive + ".tmp"), 0u);
    }
}

TEST_F(FileRegistryTest, AWriteThatFailsIsReportedOnceAndReturnsItsError)
{
    const std::string hive = UserHive();
    // As the expected reports show, a link to /dev/zero is reported as a device at the lock file
    // but as a symbolic link at the temporary file. A folder at the hive's own place gives
    // ERROR_CANTREAD; the others give ERROR_CANTWRITE.
    const struct
    {
        const char* what;
        // Puts the obstacle in place; what the report then says after "registry: ".
        std::function<void()> block;
        std::string report;
        LONG error;
    } cases[] = {
        {"a folder in place of the hive file", [&] { Replace(hive); },
         hive + " cannot be read (Is a directory)", ERROR_CANTREAD},
        {"a folder in place of the lock file", [&] { Replace(hive + ".lock"); },
         hive + ".lock cannot be opened (Is a directory)", ERROR_CANTWRITE},
        {"a folder in place of the temporary file", [&] { Replace(hive + ".tmp"); },
         hive + ".tmp cannot be made (Is a directory)", ERROR_CANTWRITE},
        {"a FIFO in place of the lock file", [&] { PutFifo(hive + ".lock"); },
         hive + ".lock cannot be opened (a FIFO, not a file)", ERROR_CANTWRITE},
        {"a link to /dev/zero in place of the lock file", [&] { PutLinkToDevZero(hive + ".lock"); },
         hive + ".lock cannot be opened (a device, not a file)", ERROR_CANTWRITE},
        {"a FIFO in place of the temporary file", [&] { PutFifo(hive + ".tmp"); },
         hive + ".tmp cannot be made (a FIFO, not a file)", ERROR_CANTWRITE},
        {"a link to /dev/zero in place of the temporary file", [&] { PutLinkToDevZero(hive + ".tmp"); },
         hive + ".tmp cannot be made (a symbolic link, not a file)", ERROR_CANTWRITE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder);
        // A fresh store for each case. The key is created before the obstacle is put in place, so
        // the failure comes from the value write.
        UseFileRegistry(m_folder);
        HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tern\\Tern Ondine Mixer\\Settings");
        c.block();
        testing::StderrCapture stderrCapture;
        EXPECT_EQ(SetBytes(key, "WindowX", REG_DWORD, std::string(4, '\0')), c.error);
        EXPECT_EQ(SetBytes(key, "WindowY", REG_DWORD, std::string(4, '\0')), c.error);
        // Two failed writes, one report line.
        EXPECT_EQ(stderrCapture.Text(), "registry: " + c.report + "; settings are not saved\n");
        RegCloseKey(key);
    }
}

// Reports come once per run of failures. The first failure reports, a success ends the run, and
// the next failure reports again, so three failures give two lines.
TEST_F(FileRegistryTest, AFailedWriteIsReportedAgainOnlyAfterOneSucceeded)
{
    UseFileRegistry(m_folder);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    testing::StderrCapture stderrCapture;
    Replace(UserHive() + ".lock");
    EXPECT_NE(SetBytes(key, "A", REG_SZ, "1"), ERROR_SUCCESS);
    fs::remove_all(UserHive() + ".lock");
    EXPECT_EQ(SetBytes(key, "A", REG_SZ, "2"), ERROR_SUCCESS);
    Replace(UserHive() + ".lock");
    EXPECT_NE(SetBytes(key, "A", REG_SZ, "3"), ERROR_SUCCESS);
    EXPECT_NE(SetBytes(key, "A", REG_SZ, "4"), ERROR_SUCCESS);
    const std::string report = stderrCapture.Text();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
    fs::remove_all(UserHive() + ".lock");
    // Only "2" remains: the refused writes "3" and "4" were not kept in memory either.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Tern", "A"), "2") << "the failed writes left no trace";
    RegCloseKey(key);
}

// With the folder not writable, a user hive write fails with ERROR_ACCESS_DENIED, and the one
// report names the temporary file that could not be made.
TEST_F(FileRegistryTest, AStateFolderThatCannotBeWrittenIsReported)
{
    UseFileRegistry(m_folder);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Tern"));
    testing::StderrCapture stderrCapture;
    const int failedStep = WithoutWriteAccess(m_root, m_folder,
                                              [&]() -> int
                                              {
                                                  UseFileRegistry(m_folder);
                                                  return SetBytes(HKEY_CURRENT_USER, "WindowX", REG_DWORD,
                                                                  std::string(4, '\0')) == ERROR_ACCESS_DENIED
                                                             ? 0
                                                             : 1;
                                              });
    EXPECT_EQ(failedStep, 0);
    EXPECT_EQ(stderrCapture.Text(),
              "registry: " + UserHive() + ".tmp cannot be made (Permission denied); settings are not saved\n");
}

// Builds a small tree and checks that serializing, parsing and serializing again gives the same
// text. It then checks that every proper prefix of the text fails to parse and leaves the result
// empty.
TEST(RegistryHiveFormat, EveryCutOfAHiveFileFailsToParse)
{
    RegistryKey root;
    root.SetValue("", REG_SZ, {'a', 0});
    RegistryKey& software = root.AddSubkey("Software");
    software.SetValue("WindowX", REG_DWORD, {0x10, 0, 0, 0});
    // Data with a zero byte, a quote, a percent sign, 0xFF and a newline, all of which must be
    // escaped.
    software.AddSubkey("Tern").SetValue("Blob", REG_BINARY, {0, '"', '%', 0xFF, '\n'});
    const std::string text = SerializeHive(root);

    RegistryKey parsed;
    std::string reason;
    ASSERT_TRUE(ParseHive(text, parsed, reason)) << reason;
    EXPECT_EQ(SerializeHive(parsed), text);
    // Each cut either lacks the final newline or stops before the end line; length 0 checks the
    // empty text.
    for (std::size_t length = 0; length < text.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_FALSE(ParseHive(text.substr(0, length), parsed, reason));
        // ParseHive empties parsed on failure, including the tree left by the successful parse
        // above.
        EXPECT_TRUE(parsed.values.empty() && parsed.subkeys.empty());
    }
}

TEST(RegistryHiveFormat, MalformedFilesAreRefused)
{
    // A valid header and root key line, which the generated cases below build on.
    const std::string head = "ondine-registry-hive 1\nkey \"\"\n";
    const std::string longName(REGISTRY_MAX_KEY_NAME + 1, 'k');
    const std::string longValueName(REGISTRY_MAX_VALUE_NAME + 1, 'v');
    const char* cases[] = {
        "ondine-registry-hive 2\nkey \"\"\nend 1 0\n",
        "key \"\"\nend 1 0\n",
        "ondine-registry-hive 1\nvalue \"a\" 4 \"\"\nkey \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"A\"\nend 1 0\n",
        "ondine-registry-hive 1\nkey \"\"\nkey \"\"\nend 2 0\n",
        "ondine-registry-hive 1\nkey \"\"\nkey \"a\"\nkey \"A\"\nend 3 0\n",
        "ondine-registry-hive 1\nkey \"\"\nkey \"a\\\\b\"\nend 2 0\n",
        "ondine-registry-hive 1\nkey \"\"\nkey \"\\a\"\nend 2 0\n",
        "ondine-registry-hive 1\nkey \"\"\nkey \"a\\\"\nend 2 0\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"%0\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"%GG\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"\x01\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"x\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" -4 \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 04 \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4294967296 \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"\"\nvalue \"A\" 4 \"\"\nend 1 2\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\"  4 \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nvalue \"a\" 4 \"\" \nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nend 1 1\n",
        "ondine-registry-hive 1\nkey \"\"\nend 1 0\nkey \"a\"\n",
        "ondine-registry-hive 1\nkey \"\"\nend 1 0\r\n",
        "ondine-registry-hive 1\nkey \"\"\nend 1 0",
        "ondine-registry-hive 1\nkey \"\"\nkeys \"a\"\nend 2 0\n",
    };
    std::vector<std::string> texts(std::begin(cases), std::end(cases));
    // A key name one byte longer than REGISTRY_MAX_KEY_NAME.
    texts.push_back(head + "key \"" + longName + "\"\nend 2 0\n");
    texts.push_back(head + "value \"" + longValueName + "\" 4 \"\"\nend 1 1\n");
    // Data one byte longer than REGISTRY_MAX_VALUE_DATA; Quoted refuses it at the first byte past
    // the limit.
    texts.push_back(head + "value \"a\" 3 \"" + std::string(REGISTRY_MAX_VALUE_DATA + 1, 'd') +
                    "\"\nend 1 1\n");
    std::string deep = head;
    std::string path;
    // Key lines for k, k\k and so on, down to 513 names. Each line is otherwise legal until the
    // 513th name exceeds REGISTRY_MAX_KEY_DEPTH.
    for (std::size_t depth = 1; depth <= REGISTRY_MAX_KEY_DEPTH + 1; ++depth)
    {
        path += (depth > 1 ? "\\k" : "k");
        deep += "key \"" + path + "\"\n";
    }
    // The count REGISTRY_MAX_KEY_DEPTH + 2 = 514 equals the root line plus 513 key lines, so only
    // the depth can cause the failure.
    texts.push_back(deep + "end " + std::to_string(REGISTRY_MAX_KEY_DEPTH + 2) + " 0\n");
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text.substr(0, 120));
        RegistryKey parsed;
        std::string reason;
        EXPECT_FALSE(ParseHive(text, parsed, reason));
        EXPECT_FALSE(reason.empty());
    }
    RegistryKey parsed;
    std::string reason;
    // "%25" decodes to '%', and lower-case "%0a" decodes to byte 0x0A, so the name is "a%" and the
    // data is two bytes.
    EXPECT_TRUE(ParseHive(head + "value \"a%25\" 4 \"%0a%00\"\nend 1 1\n", parsed, reason)) << reason;
    ASSERT_EQ(parsed.values.size(), 1u);
    EXPECT_EQ(parsed.values[0].name, "a%");
    EXPECT_EQ(parsed.values[0].data, (std::vector<BYTE>{0x0A, 0x00}));
}

} // namespace
} // namespace win
