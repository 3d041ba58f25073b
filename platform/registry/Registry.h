#pragma once

// The registry in the shape of the Windows API: keys under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE holding typed values. Names and string data are code-page-1252 bytes,
// stored exactly as given (REG_SZ data carries its terminating zero when the caller counts it, as
// on Windows). Key paths use '\' between names; names compare ignoring ASCII case and keep the
// case they were created with. Every function returns a Windows error code (platform/base/
// LastError.h) and leaves the thread's last error alone. All functions may be called from any
// thread. Where the hives are kept is chosen in platform/registry/RegistryBackend.h.

#include "platform/base/LastError.h"
#include "platform/base/WinTypes.h"

namespace win
{

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined root keys carry the values Windows gives them; they are never closed.
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000001u))));
inline const HKEY HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000002u))));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights of a key handle. The standard rights (0x000F0000: delete, read control, write
// access list, write owner) are part of the combined masks, as on Windows.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x00020000 | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = 0x00020000 | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F0000 | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                  KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006 && KEY_ALL_ACCESS == 0xF003F);

// Options and dispositions of RegCreateKeyEx.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Last-write times are not kept; RegEnumKeyEx reports zero.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Opens an existing key; never creates one (a missing key gives ERROR_FILE_NOT_FOUND). A null or
// empty subKey opens the key itself again. A key of the machine hive opened with any write right
// gives ERROR_ACCESS_DENIED while that hive is not writable. *result is null on failure.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);

// Opens the key, creating it and every missing key above it; disposition (may be null) says
// which. options must be REG_OPTION_NON_VOLATILE; class and security are not kept. The parent
// handle needs KEY_CREATE_SUB_KEY.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                    void* security, PHKEY result, DWORD* disposition);

// A predefined root key closes successfully and stays usable.
LONG RegCloseKey(HKEY key);

// Sets (or replaces) a value; a null or empty name is the key's default value. Needs
// KEY_SET_VALUE.
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);

// Reports type and size. With data null, only the size is written to *dataSize; a buffer smaller
// than the value gives ERROR_MORE_DATA with the size needed in *dataSize and the buffer
// untouched. Needs KEY_QUERY_VALUE.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);

// Needs KEY_SET_VALUE; a missing value gives ERROR_FILE_NOT_FOUND.
LONG RegDeleteValue(HKEY key, LPCSTR valueName);

// Deletes a key that has no subkeys (one that has gives ERROR_ACCESS_DENIED). Handles still open
// on it then give ERROR_KEY_DELETED.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);

// Subkeys in name order. *nameLength: buffer size in characters on entry, name length without
// its zero on return; a buffer too small gives ERROR_MORE_DATA. Past the last one:
// ERROR_NO_MORE_ITEMS. Needs KEY_ENUMERATE_SUB_KEYS.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR keyClass,
                  DWORD* classLength, FILETIME* lastWriteTime);

// Values in the order they were first set; name as for RegEnumKeyEx, type and data as for
// RegQueryValueEx. Needs KEY_QUERY_VALUE.
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameLength, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);

// Makes every change of the key's hive durable.
LONG RegFlushKey(HKEY key);

} // namespace win
