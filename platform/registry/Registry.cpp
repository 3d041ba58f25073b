/*
 * Implements the registry functions over a replaceable RegistryStore and keeps a process-wide
 * table that maps handle values to open keys (hive, path and rights asked for). Each call takes
 * one mutex and resolves its handle through that table or the two predefined roots. It then gives
 * the store a lambda: Read for lookups, Modify for changes. The lambda finds its node again by
 * path, so a key deleted in the meantime gives ERROR_KEY_DELETED. The store is made lazily as the
 * file store in StateDir() unless UseRegistryStore installed another, and installing one clears
 * the handle table first.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Handles.h"
#include "platform/base/Paths.h"
#include "platform/registry/RegistryBackend.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win
{

namespace
{

// Rights that let a handle change its key: set value, create subkey, create link and the
// standard delete, write access list and write owner rights.
constexpr REGSAM WRITE_RIGHTS =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 | 0x00040000 | 0x00080000;

// An open key is its hive and path, not a node: the store may read its hive again from a file
// at any call, and a deleted key must be noticed rather than reached through a dangling node.
struct OpenKey
{
    RegistryHive hive = RegistryHive::CurrentUser;
    std::vector<std::string> path;
    // These are the rights asked for when the handle was opened, and CheckOpened tests them. The
    // predefined roots resolve with KEY_ALL_ACCESS.
    REGSAM access = 0;
};

struct RegistryState
{
    // Held for the whole of every call: calls from several threads run one after the other.
    std::mutex mutex;
    std::shared_ptr<RegistryStore> store;
    // Keyed by the handle value itself, since each HKEY handed out is that number cast to a
    // pointer.
    std::unordered_map<DWORD, OpenKey> keys;
};

// Created on first use and never freed, so every call from any thread reaches the same table and
// the same store.
RegistryState& State()
{
    static RegistryState* state = new RegistryState; // outlives static destructors that close keys
    return *state;
}

RegistryStore& StoreOf(RegistryState& state)
{
    // The default store is made only when a call first needs one, so after
    // UseRegistryStore(nullptr) the next call makes a fresh file store here.
    if (!state.store)
    {
        state.store = std::make_shared<FileRegistryStore>(StateDir());
    }
    return *state.store;
}

LONG Result(DWORD code)
{
    return static_cast<LONG>(code);
}

std::string_view NameOf(LPCSTR name)
{
    // A null name becomes an empty one, so null and "" name the same thing: the default value, or
    // the key itself when used as a path.
    return name ? std::string_view(name) : std::string_view();
}

bool Resolve(RegistryState& state, HKEY key, OpenKey& out)
{
    // The predefined roots bypass the table and resolve to the root path of their hive with every
    // right, which is why they never need closing.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
    {
        out.hive = key == HKEY_CURRENT_USER ? RegistryHive::CurrentUser : RegistryHive::LocalMachine;
        out.path.clear();
        out.access = KEY_ALL_ACCESS;
        return true;
    }
    auto raw = reinterpret_cast<ULONG_PTR>(key);
    // Handle values fit in a DWORD, so zero or any wider value is refused before the table lookup.
    if (raw == 0 || raw > 0xFFFFFFFFu)
    {
        return false;
    }
    auto it = state.keys.find(static_cast<DWORD>(raw));
    if (it == state.keys.end())
    {
        return false;
    }
    // The caller gets a copy of the entry, so later changes to the table do not reach it.
    out = it->second;
    return true;
}

// The open key behind a handle, checked for the access the call needs: 0 or the error.
DWORD CheckOpened(RegistryState& state, HKEY key, REGSAM access, OpenKey& opened)
{
    if (!Resolve(state, key, opened))
    {
        return ERROR_INVALID_HANDLE;
    }
    // One matching bit is enough. A handle opened with KEY_READ (0x20019) that asks for
    // KEY_SET_VALUE (0x2) ANDs to 0 and is denied, while KEY_QUERY_VALUE (0x1) passes. Callers
    // test the nonzero result directly in an if.
    return (opened.access & access) == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

HKEY InsertKey(RegistryState& state, OpenKey key)
{
    // The handle is the allocated number cast to a pointer, and Resolve and RegCloseKey undo this
    // cast.
    DWORD value = AllocateHandleValue();
    state.keys.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(value));
}

// The node of an open key; null once the key has been deleted.
template <class Root> auto KeyOf(Root& root, const OpenKey& key)
{
    // A template, so the same lookup serves Read lambdas, which get a const root, and Modify
    // lambdas, which get a mutable one.
    return root.Find(key.path);
}

DWORD CopyName(const std::string& name, LPSTR out, DWORD* length)
{
    // *length counts the terminating zero on entry: the name "Run" needs at least 4, and on
    // success *length becomes 3. A buffer that is too small leaves both *length and the buffer as
    // they were.
    if (name.size() + 1 > *length)
    {
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

DWORD CopyData(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (type)
    {
        *type = value.type;
    }
    auto needed = static_cast<DWORD>(value.data.size());
    if (data)
    {
        // With a buffer, a 4-byte value and *dataSize of 2 give ERROR_MORE_DATA with *dataSize set
        // to 4 and nothing copied. The type has already been written by then.
        if (*dataSize < needed)
        {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        // memcpy is skipped for empty data, because data() of an empty vector may be null.
        if (needed > 0)
        {
            std::memcpy(data, value.data.data(), needed);
        }
    }
    // Reached with or without a buffer, so a call with null data still learns the size.
    if (dataSize)
    {
        *dataSize = needed;
    }
    return ERROR_SUCCESS;
}

void CloseAllKeys(RegistryState& state)
{
    // Dropping the entries is all that closing takes. A stale handle afterwards fails Resolve with
    // ERROR_INVALID_HANDLE.
    state.keys.clear();
}

} // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    *result = nullptr;
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey parent;
    if (!Resolve(state, key, parent))
    {
        return Result(ERROR_INVALID_HANDLE);
    }
    // The new handle starts from the parent's path with the rights asked for, not with the
    // parent's rights, and the parent's rights are not consulted for opening.
    OpenKey opened{parent.hive, parent.path, desired};
    if (DWORD error = AppendKeyPath(NameOf(subKey), opened.path); error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    RegistryStore& store = StoreOf(state);
    DWORD error = store.Read(parent.hive,
                             [&](const RegistryKey& root) -> DWORD
                             {
                                 // The parent is checked first, so a handle on a deleted key
                                 // reports ERROR_KEY_DELETED instead of a missing subkey.
                                 if (!KeyOf(root, parent))
                                 {
                                     return ERROR_KEY_DELETED;
                                 }
                                 return KeyOf(root, opened) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                             });
    // Existence is settled before rights, so a missing machine key reads as missing even while
    // that hive is read-only.
    if (error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    // As for a user without administrative rights: the machine's keys open for reading only.
    if ((desired & WRITE_RIGHTS) != 0 && !store.IsWritable(parent.hive))
    {
        return Result(ERROR_ACCESS_DENIED);
    }
    *result = InsertKey(state, std::move(opened));
    return Result(ERROR_SUCCESS);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM desired, void*, PHKEY result,
                    DWORD* disposition)
{
    if (!result)
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    *result = nullptr;
    // Unlike RegOpenKeyEx, a null subKey is refused here, and only non-volatile keys are accepted.
    if (!subKey || options != REG_OPTION_NON_VOLATILE)
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey parent;
    if (!Resolve(state, key, parent))
    {
        return Result(ERROR_INVALID_HANDLE);
    }
    // Unlike opening, creating needs KEY_CREATE_SUB_KEY on the parent handle itself, and this is
    // checked even when the key already exists.
    if ((parent.access & KEY_CREATE_SUB_KEY) == 0)
    {
        return Result(ERROR_ACCESS_DENIED);
    }
    OpenKey opened{parent.hive, parent.path, desired};
    if (DWORD error = AppendKeyPath(subKey, opened.path); error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    RegistryStore& store = StoreOf(state);
    DWORD error = store.Read(parent.hive,
                             [&](const RegistryKey& root) -> DWORD
                             {
                                 if (!KeyOf(root, parent))
                                 {
                                     return ERROR_KEY_DELETED;
                                 }
                                 return KeyOf(root, opened) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                             });
    bool created = false;
    // The hive is changed only when the key is missing, so opening an existing key makes no
    // change.
    if (error == ERROR_FILE_NOT_FOUND)
    {
        error = store.Modify(parent.hive,
                             [&](RegistryKey& root) -> DWORD
                             {
                                 RegistryKey* node = KeyOf(root, parent);
                                 if (!node)
                                 {
                                     return ERROR_KEY_DELETED;
                                 }
                                 // Walks down from the parent's depth and adds each missing name.
                                 // For example, parent {"Software"} with subKey "A\B" gives path
                                 // {"Software","A","B"}, and the loop visits indexes 1 and 2.
                                 for (std::size_t i = parent.path.size(); i < opened.path.size(); ++i)
                                 {
                                     RegistryKey* next = node->FindSubkey(opened.path[i]);
                                     if (!next)
                                     {
                                         next = &node->AddSubkey(opened.path[i]);
                                         // Set inside the change, so it is true only when at least
                                         // one key was added.
                                         created = true;
                                     }
                                     node = next;
                                 }
                                 return ERROR_SUCCESS;
                             });
    }
    if (error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    if ((desired & WRITE_RIGHTS) != 0 && !store.IsWritable(parent.hive))
    {
        return Result(ERROR_ACCESS_DENIED);
    }
    // disposition is optional and is written only after every check has passed.
    if (disposition)
    {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = InsertKey(state, std::move(opened));
    return Result(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key)
{
    // Returns before taking the lock, because the roots have no table entry to erase.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
    {
        return Result(ERROR_SUCCESS);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    auto raw = reinterpret_cast<ULONG_PTR>(key);
    // An erase count of 0 covers handles never issued and handles already closed, so a second
    // close of the same handle gives ERROR_INVALID_HANDLE.
    if (raw == 0 || raw > 0xFFFFFFFFu || state.keys.erase(static_cast<DWORD>(raw)) == 0)
    {
        return Result(ERROR_INVALID_HANDLE);
    }
    return Result(ERROR_SUCCESS);
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::string_view name = NameOf(valueName);
    // The size limits and the null-buffer check run before the lock and before the handle is
    // looked at, so they take precedence over ERROR_INVALID_HANDLE.
    if (name.size() > REGISTRY_MAX_VALUE_NAME || dataSize > REGISTRY_MAX_VALUE_DATA)
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    // A null buffer is accepted only with a size of 0, which stores an empty value.
    if (!data && dataSize > 0)
    {
        return Result(ERROR_NOACCESS);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    if (DWORD error = CheckOpened(state, key, KEY_SET_VALUE, opened))
    {
        return Result(error);
    }
    // The caller's bytes are copied out before the change runs, so the lambda only moves bytes it
    // owns into the node.
    std::vector<BYTE> bytes(data, data + dataSize);
    return Result(StoreOf(state).Modify(opened.hive,
                                        [&](RegistryKey& root) -> DWORD
                                        {
                                            RegistryKey* node = KeyOf(root, opened);
                                            if (!node)
                                            {
                                                return ERROR_KEY_DELETED;
                                            }
                                            node->SetValue(name, type, std::move(bytes));
                                            return ERROR_SUCCESS;
                                        }));
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    // reserved must be null, and a buffer needs a size. type and dataSize may each be null when
    // data is null.
    if (reserved || (data && !dataSize))
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    if (DWORD error = CheckOpened(state, key, KEY_QUERY_VALUE, opened))
    {
        return Result(error);
    }
    return Result(StoreOf(state).Read(opened.hive,
                                      [&](const RegistryKey& root) -> DWORD
                                      {
                                          const RegistryKey* node = KeyOf(root, opened);
                                          if (!node)
                                          {
                                              return ERROR_KEY_DELETED;
                                          }
                                          const RegistryValue* value = node->FindValue(NameOf(valueName));
                                          if (!value)
                                          {
                                              // A missing value returns before CopyData runs, so
                                              // type and size are left untouched.
                                              return ERROR_FILE_NOT_FOUND;
                                          }
                                          return CopyData(*value, type, data, dataSize);
                                      }));
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName)
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    // Deleting a value takes KEY_SET_VALUE, the same right as setting one.
    if (DWORD error = CheckOpened(state, key, KEY_SET_VALUE, opened))
    {
        return Result(error);
    }
    return Result(StoreOf(state).Modify(opened.hive,
                                        [&](RegistryKey& root) -> DWORD
                                        {
                                            RegistryKey* node = KeyOf(root, opened);
                                            if (!node)
                                            {
                                                return ERROR_KEY_DELETED;
                                            }
                                            return node->RemoveValue(NameOf(valueName))
                                                       ? ERROR_SUCCESS
                                                       : ERROR_FILE_NOT_FOUND;
                                        }));
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    // Unlike opening, a null subKey is refused.
    if (!subKey)
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey parent;
    if (!Resolve(state, key, parent))
    {
        return Result(ERROR_INVALID_HANDLE);
    }
    // The target is only a path to look up, so its rights are left at 0.
    OpenKey target{parent.hive, parent.path, 0};
    if (DWORD error = AppendKeyPath(subKey, target.path); error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    // An empty path means the name resolves to a hive root, for example HKEY_CURRENT_USER with
    // subKey "".
    if (target.path.empty())
    {
        // A hive's root cannot be deleted.
        return Result(ERROR_ACCESS_DENIED);
    }
    RegistryStore& store = StoreOf(state);
    // Checked before the change so that a missing key reads as missing even where the hive
    // refuses changes.
    auto check = [&](const RegistryKey& root) -> DWORD
    {
        if (!KeyOf(root, parent))
        {
            return ERROR_KEY_DELETED;
        }
        const RegistryKey* node = KeyOf(root, target);
        if (!node)
        {
            return ERROR_FILE_NOT_FOUND;
        }
        return node->subkeys.empty() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    };
    if (DWORD error = store.Read(parent.hive, check); error != ERROR_SUCCESS)
    {
        return Result(error);
    }
    return Result(store.Modify(parent.hive,
                               [&](RegistryKey& root) -> DWORD
                               {
                                   // The check runs again on the root that the change receives,
                                   // because Modify works on its own root and not on the one Read
                                   // saw.
                                   if (DWORD error = check(root); error != ERROR_SUCCESS)
                                   {
                                       return error;
                                   }
                                   // The check proved that parent and target exist, so the path
                                   // above the target resolves. For example, target
                                   // {"Software","A"} gives above {"Software"}, and "A" is removed
                                   // from it.
                                   std::vector<std::string> above(target.path.begin(), target.path.end() - 1);
                                   root.Find(above)->RemoveSubkey(target.path.back());
                                   return ERROR_SUCCESS;
                               }));
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved, LPSTR keyClass,
                  DWORD* classLength, FILETIME* lastWriteTime)
{
    // name and nameLength are required, reserved must be null, and a class buffer needs its
    // length.
    if (!name || !nameLength || reserved || (keyClass && !classLength))
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    if (DWORD error = CheckOpened(state, key, KEY_ENUMERATE_SUB_KEYS, opened))
    {
        return Result(error);
    }
    return Result(StoreOf(state).Read(
        opened.hive,
        [&](const RegistryKey& root) -> DWORD
        {
            const RegistryKey* node = KeyOf(root, opened);
            if (!node)
            {
                return ERROR_KEY_DELETED;
            }
            // Indexes past the end give ERROR_NO_MORE_ITEMS, so a caller counting up from 0 stops
            // at the subkey count.
            if (index >= node->subkeys.size())
            {
                return ERROR_NO_MORE_ITEMS;
            }
            // A name that is too long returns ERROR_MORE_DATA here, with the class and time
            // outputs untouched.
            if (DWORD error = CopyName(node->subkeys[index].name, name, nameLength); error != ERROR_SUCCESS)
            {
                return error;
            }
            // Classes are not kept: every key's class is empty.
            if (keyClass && *classLength > 0)
            {
                keyClass[0] = '\0';
            }
            // classLength is zeroed whenever it is given, even without a class buffer.
            if (classLength)
            {
                *classLength = 0;
            }
            if (lastWriteTime)
            {
                *lastWriteTime = FILETIME{0, 0};
            }
            return ERROR_SUCCESS;
        }));
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, DWORD* valueNameLength, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (!valueName || !valueNameLength || reserved || (data && !dataSize))
    {
        return Result(ERROR_INVALID_PARAMETER);
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    if (DWORD error = CheckOpened(state, key, KEY_QUERY_VALUE, opened))
    {
        return Result(error);
    }
    return Result(StoreOf(state).Read(opened.hive,
                                      [&](const RegistryKey& root) -> DWORD
                                      {
                                          const RegistryKey* node = KeyOf(root, opened);
                                          if (!node)
                                          {
                                              return ERROR_KEY_DELETED;
                                          }
                                          if (index >= node->values.size())
                                          {
                                              return ERROR_NO_MORE_ITEMS;
                                          }
                                          const RegistryValue& value = node->values[index];
                                          if (DWORD error = CopyName(value.name, valueName, valueNameLength);
                                              error != ERROR_SUCCESS)
                                          {
                                              return error;
                                          }
                                          // The name is written first. If only the data is too
                                          // big, the name and *valueNameLength are already filled
                                          // when ERROR_MORE_DATA comes back with the needed size.
                                          return CopyData(value, type, data, dataSize);
                                      }));
}

LONG RegFlushKey(HKEY key)
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    OpenKey opened;
    if (!Resolve(state, key, opened))
    {
        return Result(ERROR_INVALID_HANDLE);
    }
    RegistryStore& store = StoreOf(state);
    // A deleted key gives ERROR_KEY_DELETED without a flush. Otherwise the whole hive is flushed,
    // not only this key.
    DWORD error = store.Read(opened.hive,
                             [&](const RegistryKey& root) -> DWORD
                             { return KeyOf(root, opened) ? ERROR_SUCCESS : ERROR_KEY_DELETED; });
    return Result(error != ERROR_SUCCESS ? error : store.Flush(opened.hive));
}

std::shared_ptr<RegistryStore> UseRegistryStore(std::shared_ptr<RegistryStore> store)
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    // Cleared under the same lock as the swap, so no call can resolve an old handle against the
    // new store in between.
    CloseAllKeys(state);
    // The swap leaves the previous store in the parameter, which becomes the return value.
    std::swap(state.store, store);
    return store;
}

std::size_t OpenRegistryKeyCount()
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    // The predefined roots are never in the table, so they are never counted.
    return state.keys.size();
}

} // namespace win
