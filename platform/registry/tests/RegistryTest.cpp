/*
 * Tests the in-memory registry that serves the Win32 registry calls in namespace win, by calling
 * the same entry points application code uses (RegCreateKeyEx, RegOpenKeyEx, RegSetValueEx,
 * RegQueryValueEx, the enumerators, deletes, flush and close). The fixture owns a
 * ScopedMemoryRegistry, so each test starts from empty hives. Results are checked through the API
 * itself or through Store().Snapshot, which yields a RegistryKey tree of names, subkeys and
 * values. TearDown requires OpenRegistryKeyCount to be zero, so every test must close each handle
 * it gets, including those it gets from helpers. The tests cover path rules, case folding,
 * ordering, deletion, handle rights, the machine-hive write switch, stale handles and concurrent
 * callers.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/RegistryBackend.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace win
{
namespace
{

// Per-user path used by most tests; creating it also brings "Software" and "Software\\Tern" into
// being, which later tests rely on.
const char* const APP_KEY = "Software\\Tern\\Tern Ondine Mixer";
// Machine path that no test creates, so its absence can show that a refused or read-only call
// added nothing.
const char* const CPLS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";

class RegistryTest : public ::testing::Test
{
  protected:
    // Any handle still open fails the test here, so each test must close what it opens, even when
    // later expectations fail.
    void TearDown() override { EXPECT_EQ(OpenRegistryKeyCount(), 0u) << "a test left a key open"; }

    // A failed create is recorded as a non-fatal failure that names the path, and the returned
    // handle is then nullptr. Callers own the handle and must close it.
    HKEY Create(HKEY parent, const char* path, REGSAM desired = KEY_ALL_ACCESS, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, desired, nullptr, &key,
                                 disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    // Returns the status rather than asserting, so tests can expect failures.
    static LONG Open(HKEY parent, const char* path, REGSAM desired, HKEY* key)
    {
        return RegOpenKeyEx(parent, path, 0, desired, key);
    }

    static LONG SetDword(HKEY key, const char* name, DWORD value)
    {
        // Stores the four bytes of the DWORD as they sit in memory.
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    static LONG SetString(HKEY key, const char* name, const char* text)
    {
        // The size counts the terminating zero, so "x" stores 2 bytes, as checked after the
        // overwrite of "MIDI In".
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
    }

    // Any open failure counts as absent, and the handle is closed at once so the TearDown count is
    // unaffected.
    static bool KeyExists(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        if (Open(root, path, KEY_READ, &key) != ERROR_SUCCESS)
        {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    // Walks indexes from 0 until a call fails; that failure must be ERROR_NO_MORE_ITEMS. The
    // 256-byte buffer fits the longest allowed name of 255 characters plus its zero, and the
    // reported length must leave the zero out.
    static std::vector<std::string> SubkeyNames(HKEY key)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i)
        {
            char name[256];
            DWORD length = sizeof name;
            LONG result = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result != ERROR_SUCCESS)
            {
                EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
                return names;
            }
            EXPECT_EQ(length, std::strlen(name));
            names.emplace_back(name, length);
        }
    }

    // Built anew with each test's fixture, which is why both hives are empty at the start of every
    // test.
    ScopedMemoryRegistry m_registry;
};

TEST_F(RegistryTest, OpenNeverCreatesAKey)
{
    // Preset to a non-null value so the next check proves a failed open writes nullptr rather than
    // leaving the input as it was.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, APP_KEY, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The applet's registration opens with write rights and must still create nothing.
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, CPLS_KEY, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key),
              ERROR_FILE_NOT_FOUND);
    // Neither failed open left any key behind in either hive.
    EXPECT_TRUE(m_registry.Store().Snapshot(RegistryHive::CurrentUser).subkeys.empty());
    EXPECT_TRUE(m_registry.Store().Snapshot(RegistryHive::LocalMachine).subkeys.empty());
    // "Software" does not exist here, yet the answer is invalid-parameter rather than not-found,
    // so the null output pointer is rejected before the path is looked up.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "Software", KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, CreateMakesIntermediateKeysAndReportsDisposition)
{
    DWORD disposition = 0;
    // One call creates all three levels of APP_KEY, and only in the current-user hive.
    HKEY app = Create(HKEY_CURRENT_USER, APP_KEY, KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tern"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software"));

    // Each create hands out its own handle even for the same key, so both must be closed.
    HKEY again = Create(HKEY_CURRENT_USER, APP_KEY, KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_NE(again, app);

    // The framework's profile opens its empty section as the application key itself, and builds
    // the key step by step from handles.
    HKEY section = Create(app, "", KEY_ALL_ACCESS, &disposition);
    // An empty subkey name opens the handle's own key and reports it as existing.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(SetDword(section, "WindowX", 120), ERROR_SUCCESS);
    HKEY software = Create(HKEY_CURRENT_USER, "Software");
    // A path relative to a non-root handle reaches the same key, and the value written through
    // section is read through this other handle.
    HKEY viaParent = Create(software, "Tern\\Tern Ondine Mixer", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(viaParent, "WindowX", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 120u);

    HKEY key = nullptr;
    // A null path is refused for create, although the open near the end of the next test accepts
    // one and gives the hive root.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // An options value other than the non-volatile default is refused, and nothing is created.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Volatile", 0, nullptr, 1, KEY_READ, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Volatile"));
    // Closes all five handles so TearDown sees none open.
    for (HKEY open : {app, again, section, software, viaParent})
    {
        EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
    }
}

TEST_F(RegistryTest, KeyPathsAreCheckedBeforeAnythingIsCreated)
{
    // 256 characters is one over the per-name limit; the 255-character name sits exactly at it.
    const std::string longName(256, 'k');
    const std::string longestName(255, 'k');
    struct Case
    {
        std::string path;
        LONG expected;
    } cases[] = {
        {"\\Software", static_cast<LONG>(ERROR_BAD_PATHNAME)},
        {"Software\\\\Tern", static_cast<LONG>(ERROR_BAD_PATHNAME)},
        {"Software\\" + longName, static_cast<LONG>(ERROR_INVALID_PARAMETER)},
        {"Software\\" + longestName, static_cast<LONG>(ERROR_SUCCESS)},
        {"Trailing\\", static_cast<LONG>(ERROR_SUCCESS)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key,
                                 nullptr),
                  c.expected);
        // A handle comes back only on success.
        EXPECT_EQ(key != nullptr, c.expected == static_cast<LONG>(ERROR_SUCCESS));
        // In the failing cases key is nullptr, which close refuses; the result is ignored.
        RegCloseKey(key);
    }
    HKEY root = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, nullptr, KEY_READ, &root), ERROR_SUCCESS);
    // Only the two successful cases added root keys. The failed paths, including the one with an
    // empty component, left nothing behind.
    EXPECT_EQ(SubkeyNames(root), (std::vector<std::string>{"Software", "Trailing"}));
    RegCloseKey(root);
}

TEST_F(RegistryTest, QueryReportsTypeAndSizeAndAsksForMoreRoom)
{
    HKEY key = Create(HKEY_CURRENT_USER, APP_KEY);
    // Holds zero bytes inside the data, so binary values must not be cut at the first zero.
    const BYTE binary[] = {0x00, 0xFF, 0x0A, 0x00, 0x25};
    ASSERT_EQ(SetDword(key, "MIDI In", 3), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Name", "Gr\xFC\xDF"), ERROR_SUCCESS); // code-page-1252 bytes, kept as they are
    ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    // A null pointer with zero size stores an empty value.
    ASSERT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // A null name sets the default value, which the "" case queries back.
    ASSERT_EQ(SetString(key, nullptr, "default"), ERROR_SUCCESS);

    struct Case
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"MIDI In", REG_DWORD, {3, 0, 0, 0}},
        {"name", REG_SZ, {'G', 'r', 0xFC, 0xDF, 0}},
        {"Blob", REG_BINARY, std::vector<BYTE>(binary, binary + sizeof binary)},
        {"Empty", REG_BINARY, {}},
        {"", REG_SZ, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<DWORD>(c.data.size());
        // 99 is not a registry type, so the later check proves the call wrote the type.
        DWORD type = 99;
        DWORD reported = 0;
        // With a null data pointer the call only reports the type and the size needed.
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &reported), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(reported, size);

        // Eight extra sentinel bytes of 0xEE catch any write past the value; the size written back
        // is the value's size, not the buffer's.
        std::vector<BYTE> buffer(size + 8, 0xEE);
        reported = static_cast<DWORD>(buffer.size());
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buffer.data(), &reported), ERROR_SUCCESS);
        EXPECT_EQ(reported, size);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), c.data);
        EXPECT_EQ(buffer[size], 0xEE) << "wrote past the value";

        // Skips the empty value, where size - 1 would wrap around.
        if (size > 0)
        {
            // One byte short: for "Blob" a 4-byte buffer gets ERROR_MORE_DATA with 5 reported, the
            // type still set, and the buffer untouched.
            std::vector<BYTE> small(size - 1, 0xEE);
            reported = size - 1;
            type = 99;
            EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, small.data(), &reported), ERROR_MORE_DATA);
            EXPECT_EQ(reported, size);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(small, std::vector<BYTE>(size - 1, 0xEE)) << "a refused buffer is left alone";
        }
    }

    // Replacing a value changes its type and size.
    ASSERT_EQ(SetString(key, "MIDI IN", "x"), ERROR_SUCCESS);
    // "MIDI IN" matched "MIDI In" regardless of case, so the old DWORD was replaced by a 2-byte
    // string.
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "MIDI In", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 2u);

    BYTE buffer[4];
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused.
    EXPECT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
    // A null pointer with a non-zero size is refused with ERROR_NOACCESS.
    EXPECT_EQ(RegSetValueEx(key, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseFirstWritten)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tern");
    // Reaches the same Tern key in another case and adds Sub under it.
    HKEY same = Create(HKEY_CURRENT_USER, "SOFTWARE\\tern\\Sub");
    HKEY upper = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "software\\TERN", KEY_ALL_ACCESS, &upper), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "WindowX", 1), ERROR_SUCCESS);
    // Overwrites the value written just before, through a third handle spelled in a different
    // case.
    ASSERT_EQ(SetDword(upper, "WINDOWX", 2), ERROR_SUCCESS);

    // The snapshot shows one Software and one Tern key, and one value that keeps its first
    // spelling, "WindowX", but holds the second write's data of 2.
    RegistryKey hive = m_registry.Store().Snapshot(RegistryHive::CurrentUser);
    ASSERT_EQ(hive.subkeys.size(), 1u);
    EXPECT_EQ(hive.subkeys[0].name, "Software");
    ASSERT_EQ(hive.subkeys[0].subkeys.size(), 1u);
    const RegistryKey& tern = hive.subkeys[0].subkeys[0];
    EXPECT_EQ(tern.name, "Tern");
    ASSERT_EQ(tern.values.size(), 1u);
    EXPECT_EQ(tern.values[0].name, "WindowX");
    EXPECT_EQ(tern.values[0].data, (std::vector<BYTE>{2, 0, 0, 0}));
    // Only ASCII letters fold: 0xE4 and 0xC4 (a and A with diaeresis in code page 1252) differ.
    HKEY a = Create(key, "\xE4");
    HKEY b = Create(key, "\xC4");
    // Sorted order puts 'S' (0x53) before 0xC4 and 0xE4, so the expected order requires bytes to
    // compare as unsigned values.
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"Sub", "\xC4", "\xE4"}));
    for (HKEY open : {key, same, upper, a, b})
    {
        RegCloseKey(open);
    }
}

TEST_F(RegistryTest, EnumeratesKeysInNameOrderAndValuesInSetOrder)
{
    HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\ASIO\\ASIO Tern Ondine");
    for (const char* host : {"Nuendo3", "cubase4", "Cubase5", "Ableton"})
    {
        RegCloseKey(Create(parent, host));
    }
    // The order ignores case: "cubase4" comes before "Cubase5" although 'c' sorts after 'C' by
    // byte value.
    EXPECT_EQ(SubkeyNames(parent), (std::vector<std::string>{"Ableton", "cubase4", "Cubase5", "Nuendo3"}));

    char name[8];
    DWORD length = 7; // "Nuendo3" needs 8 with its zero
    // Index 3 is the last name in that sorted order.
    EXPECT_EQ(RegEnumKeyEx(parent, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = 8;
    char keyClass[4] = "xyz";
    DWORD classLength = sizeof keyClass;
    FILETIME written{1, 1};
    // Keys have no class: the class buffer gets an empty string and its length becomes 0.
    EXPECT_EQ(RegEnumKeyEx(parent, 3, name, &length, nullptr, keyClass, &classLength, &written),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Nuendo3");
    EXPECT_EQ(classLength, 0u);
    EXPECT_STREQ(keyClass, "");

    ASSERT_EQ(SetDword(parent, "Zeta", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetString(parent, "Alpha", "ab"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(parent, "ZETA", 7), ERROR_SUCCESS); // replaced in place, keeps its position
    struct Expected
    {
        const char* name;
        DWORD type;
        // "ab" takes 3 bytes with its zero.
        DWORD size;
    } expected[] = {{"Zeta", REG_DWORD, 4}, {"Alpha", REG_SZ, 3}};
    // Values come back in the order they were first set, not sorted by name as subkeys are.
    for (DWORD i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        char valueName[16];
        DWORD valueNameLength = sizeof valueName;
        DWORD type = 0;
        BYTE data[8];
        DWORD size = sizeof data;
        ASSERT_EQ(RegEnumValue(parent, i, valueName, &valueNameLength, nullptr, &type, data, &size),
                  ERROR_SUCCESS);
        EXPECT_STREQ(valueName, expected[i].name);
        EXPECT_EQ(valueNameLength, std::strlen(expected[i].name));
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(size, expected[i].size);
    }
    char valueName[16];
    DWORD valueNameLength = sizeof valueName;
    BYTE small[2];
    DWORD size = sizeof small;
    // A 2-byte data buffer cannot hold the 4-byte DWORD; the size needed is still reported.
    EXPECT_EQ(RegEnumValue(parent, 0, valueName, &valueNameLength, nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    valueNameLength = 4; // "Zeta" needs 5
    EXPECT_EQ(RegEnumValue(parent, 0, valueName, &valueNameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    valueNameLength = sizeof valueName;
    // Index 2 is one past the last of the two values.
    EXPECT_EQ(RegEnumValue(parent, 2, valueName, &valueNameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, DeleteRemovesOnlyLeafKeysAndExistingValues)
{
    HKEY app = Create(HKEY_CURRENT_USER, APP_KEY);
    ASSERT_EQ(SetDword(app, "WindowY", 5), ERROR_SUCCESS);

    // Tern still has a subkey, so it is refused; only keys without subkeys can be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tern"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, APP_KEY));
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tern\\Missing"), ERROR_FILE_NOT_FOUND);
    // An empty path names the hive root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);

    // Value names match regardless of case, and a value that is already gone reports not-found.
    EXPECT_EQ(RegDeleteValue(app, "windowy"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(app, "WindowY"), ERROR_FILE_NOT_FOUND);

    // The path matches regardless of case, and deleting the leaf leaves its parent in place.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\tern\\tern ondine mixer"), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, APP_KEY));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tern"));

    // The handle still open on the deleted key says so on every use, until it is closed.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(app, "WindowY", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(app, "WindowY", 5), ERROR_KEY_DELETED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyEx(app, "Child", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr),
              ERROR_KEY_DELETED);
    // Flush reports the deletion as well.
    EXPECT_EQ(RegFlushKey(app), ERROR_KEY_DELETED);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, APP_KEY)) << "nothing was brought back";
    // Closing a handle to a deleted key still succeeds and is needed for the TearDown count.
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);
}

TEST_F(RegistryTest, HandleRightsLimitWhatItMayDo)
{
    // Fixed gives the key a subkey, so enumerating index 0 succeeds whenever the handle may
    // enumerate.
    RegCloseKey(Create(HKEY_CURRENT_USER, (std::string(APP_KEY) + "\\Fixed").c_str()));
    struct Case
    {
        REGSAM rights;
        bool query, set, create, enumerate;
    } cases[] = {
        {KEY_READ, true, false, false, true},         {KEY_WRITE, false, true, true, false},
        {KEY_QUERY_VALUE, true, false, false, false}, {KEY_SET_VALUE, false, true, false, false},
        {KEY_ALL_ACCESS, true, true, true, true},     {0, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rights);
        // Maps whether a right is granted to the status each call should return.
        auto expect = [](bool allowed) { return allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; };
        HKEY key = nullptr;
        ASSERT_EQ(Open(HKEY_CURRENT_USER, APP_KEY, c.rights, &key), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, "MIDI Out", 1), expect(c.set));
        // Deleting a value needs the same right as setting it; when that right is granted, the set
        // just before has made the value exist.
        EXPECT_EQ(RegDeleteValue(key, "MIDI Out"), expect(c.set));
        DWORD size = 0;
        // With the query right the call gets as far as the lookup and reports the value missing;
        // without it, it is refused first.
        EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, nullptr, nullptr, &size),
                  c.query ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        HKEY child = nullptr;
        EXPECT_EQ(RegCreateKeyEx(key, "Child", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr),
                  expect(c.create));
        // child stays nullptr when create is refused; the close result is ignored.
        RegCloseKey(child);
        char name[16];
        DWORD length = sizeof name;
        EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  expect(c.enumerate));
        // Removes Child if it was created, so every case starts from the same tree; not-found is
        // ignored.
        RegDeleteKey(HKEY_CURRENT_USER, (std::string(APP_KEY) + "\\Child").c_str());
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

TEST_F(RegistryTest, MachineHiveRefusesChangesWhileNotWritable)
{
    const char* hostKey = "Software\\ASIO\\ASIO Tern Ondine\\Nuendo3";
    HKEY host = Create(HKEY_LOCAL_MACHINE, hostKey);
    ASSERT_EQ(SetDword(host, "IgnoreDirectMonitor", 1), ERROR_SUCCESS);
    // The hive is made read-only only after the key and its value are set up.
    m_registry.Store().SetMachineHiveWritable(false);

    // Reading always works.
    HKEY reader = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, hostKey, KEY_READ, &reader), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(reader, "IgnoreDirectMonitor", nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // Create on an existing key with read rights changes nothing, so it is allowed.
    HKEY existing = Create(HKEY_LOCAL_MACHINE, hostKey, KEY_READ);

    // Every way of changing it is refused, also through a handle opened while it was writable.
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Asking for a write right on open is refused even though the key exists.
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, hostKey, KEY_READ | KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, hostKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition),
              ERROR_ACCESS_DENIED);
    // Creating a missing key is refused even with only read rights.
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, CPLS_KEY, 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
        ERROR_ACCESS_DENIED);
    // The refused calls left the output handle null.
    EXPECT_EQ(key, nullptr);
    // A handle opened while the hive was writable is refused too, so the check is made on each
    // change, not at open time.
    EXPECT_EQ(SetDword(host, "IgnoreDirectMonitor", 0), ERROR_ACCESS_DENIED);
    // The predefined root key itself cannot be changed.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "Root", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(host, "IgnoreDirectMonitor"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, hostKey), ERROR_ACCESS_DENIED);
    // A missing key still reports not-found, so the lookup comes before the write check.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, CPLS_KEY));
    size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(host, "IgnoreDirectMonitor", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                              &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);

    // The user's hive is not affected.
    HKEY user = Create(HKEY_CURRENT_USER, APP_KEY);
    EXPECT_EQ(SetDword(user, "WindowX", 3), ERROR_SUCCESS);

    // Writing is turned back on, and the same handle can change the value again.
    m_registry.Store().SetMachineHiveWritable(true);
    EXPECT_EQ(SetDword(host, "IgnoreDirectMonitor", 0), ERROR_SUCCESS);
    for (HKEY open : {host, reader, existing, user})
    {
        RegCloseKey(open);
    }
}

TEST_F(RegistryTest, ClosedAndUnknownHandlesAreRefused)
{
    HKEY first = Create(HKEY_CURRENT_USER, APP_KEY);
    ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    HKEY second = Create(HKEY_CURRENT_USER, APP_KEY);
    // A closed handle's value is not reused, so a stale copy cannot reach a later key.
    EXPECT_NE(second, first) << "a closed handle's value came back";

    // Each of these handles is refused with ERROR_INVALID_HANDLE by every entry point, close
    // included.
    for (HKEY stale : {first, static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(0x12345678),
                       reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u))})
    {
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(stale));
        HKEY key = nullptr;
        DWORD size = 0;
        char name[8];
        DWORD length = sizeof name;
        EXPECT_EQ(Open(stale, "", KEY_READ, &key), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCreateKeyEx(stale, "x", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(SetDword(stale, "v", 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueEx(stale, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteValue(stale, "v"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteKey(stale, "x"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegEnumKeyEx(stale, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegEnumValue(stale, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegFlushKey(stale), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(stale), ERROR_INVALID_HANDLE);
    }
    // The predefined keys are never closed.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Root", 1), ERROR_SUCCESS);

    // A handle does not outlive the store it was opened on.
    {
        // While another store is in place, a handle from the fixture's store is refused.
        ScopedMemoryRegistry other;
        EXPECT_EQ(SetDword(second, "v", 1), ERROR_INVALID_HANDLE);
    }
    // The handle is still refused after the inner store is gone, so it cannot be closed, yet
    // TearDown still expects a count of zero.
    EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, WriteFlushCloseThenReadBackAsTheExtensionDoes)
{
    // Create or open with all access, set, flush, close; then open for reading into 4 bytes.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\ASIO\\ASIO Tern Ondine\\Cubase4", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 256 is 0x100, so its low byte is 0 and the next byte is 1, as the little-endian checks at
    // the end expect.
    DWORD stored = 256;
    ASSERT_EQ(
        RegSetValueEx(key, "IgnoreDirectMonitor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), 4),
        ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The value outlives close and reopen, and a read-only open reads it back into exactly 4
    // bytes.
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\ASIO\\ASIO Tern Ondine\\Cubase4", KEY_READ, &key),
              ERROR_SUCCESS);
    BYTE data[4] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "IgnoreDirectMonitor", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 1);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, CallsFromSeveralThreadsKeepEveryChange)
{
    // Four threads of 100 rounds each write 400 distinct values in all.
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < ROUNDS; ++i)
                {
                    // Each thread works under its own Thread key but spreads its 100 values over 7
                    // Key subkeys, so threads share only "Software" and each key is reopened many
                    // times.
                    std::string path =
                        "Software\\Thread" + std::to_string(t) + "\\Key" + std::to_string(i % 7);
                    HKEY key = nullptr;
                    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr) != ERROR_SUCCESS)
                    {
                        // Failures are skipped here, so they show up as missing values in the
                        // checks below.
                        continue;
                    }
                    SetDword(key, ("Value" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
                    RegCloseKey(key);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // All threads are joined before the checks, so every write has finished.
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t)
    {
        for (int i = 0; i < ROUNDS; ++i)
        {
            std::string path = "Software\\Thread" + std::to_string(t) + "\\Key" + std::to_string(i % 7);
            HKEY key = nullptr;
            // Every round's key and value must exist with its own round number, so no change was
            // lost.
            ASSERT_EQ(Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ, &key), ERROR_SUCCESS);
            DWORD value = 0;
            DWORD size = sizeof value;
            EXPECT_EQ(RegQueryValueEx(key, ("Value" + std::to_string(i)).c_str(), nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(i));
            RegCloseKey(key);
        }
    }
}

} // namespace
} // namespace win
