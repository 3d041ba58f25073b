/*
 * Provides SetupAPI-shaped enumeration over the namespace's device interfaces.
 * SetupDiGetClassDevsA copies the matching interfaces, under the namespace mutex, into an
 * immutable list kept in a process-wide table under a new handle value; later arrivals and
 * removals never reach that list. SetupDiEnumDeviceInterfaces walks a list by index and stamps
 * each block it returns with a token naming the list and the position.
 * SetupDiGetDeviceInterfaceDetailA reads that token back to find the entry and copy its path. Each
 * call holds a shared_ptr to the list, so a concurrent SetupDiDestroyDeviceInfoList does not free
 * the entries it is reading.
 */
#include "platform/devices/SetupApi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespaceState.h"

namespace win
{

namespace
{

// A copy of an interface's fields taken when the list was made, including whether it was present
// at that moment.
struct ListedInterface
{
    GUID interfaceClass{};
    std::string path;
    std::string instanceId;
    DWORD devInst = 0;
    bool present = false;
};

struct DeviceInfoList
{
    std::vector<ListedInterface> interfaces;
};

// Lists draw their values from the handle counter, so a destroyed list is never confused with
// a later one.
struct ListTable
{
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<const DeviceInfoList>> lists;
};

ListTable& Lists()
{
    // Never deleted, so the table outlives the static destruction of other objects.
    static auto* table = new ListTable;
    return *table;
}

DWORD ListValue(HDEVINFO list)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(list));
}

std::shared_ptr<const DeviceInfoList> FindList(HDEVINFO list)
{
    ListTable& table = Lists();
    std::lock_guard lock(table.mutex);
    auto it = table.lists.find(ListValue(list));
    return it != table.lists.end() ? it->second : nullptr;
}

// The interface data's Reserved field names the list and the entry it came from, so a block
// from another list or one never filled in is refused instead of read.
static_assert(sizeof(ULONG_PTR) >= 8);
ULONG_PTR MakeToken(DWORD listValue, std::size_t position)
{
    // For example, list value 7 and position 2 give 0x0000000700000003. The stored position is one
    // more than the real index, so a Reserved field left at zero never names entry 0.
    return (static_cast<ULONG_PTR>(listValue) << 32) | static_cast<ULONG_PTR>(position + 1);
}

bool ReadToken(ULONG_PTR token, DWORD listValue, std::size_t count, std::size_t& position)
{
    // The token is refused when its high half names another list.
    if (static_cast<DWORD>(token >> 32) != listValue)
    {
        return false;
    }
    auto low = static_cast<std::size_t>(token & 0xFFFFFFFFu);
    // The token is also refused when its low half is 0 (never filled in) or past the end. For
    // example, 0x700000003 read against list 7 with 3 entries gives position 2, but against 2
    // entries it is refused.
    if (low == 0 || low > count)
    {
        return false;
    }
    position = low - 1;
    return true;
}

bool EnumeratorMatches(const std::string& instanceId, LPCSTR enumerator)
{
    // A null or empty enumerator keeps every instance.
    if (enumerator == nullptr || *enumerator == '\0')
    {
        return true;
    }
    // For "ROOT\X\0000" the prefix is "ROOT", which matches "root". An id without a backslash
    // makes find return npos, so the whole id is compared.
    std::string first = instanceId.substr(0, instanceId.find('\\'));
    return ToLowerAscii(first) == ToLowerAscii(enumerator);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND /*parent*/, DWORD flags)
{
    constexpr DWORD KNOWN =
        DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;
    if ((flags & ~KNOWN) != 0)
    {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    // With DIGCF_ALLCLASSES, byInterfaceClass is false, so classGuid is never read and may be
    // null.
    const bool allClasses = (flags & DIGCF_ALLCLASSES) != 0;
    if (classGuid == nullptr && !allClasses)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Without DIGCF_DEVICEINTERFACE the GUID names a setup class; the devices of this layer
    // belong to none, so such a list holds only what DIGCF_ALLCLASSES brings in.
    const bool byInterfaceClass = (flags & DIGCF_DEVICEINTERFACE) != 0 && !allClasses;
    const bool onlyPresent = (flags & DIGCF_PRESENT) != 0;
    // With neither DIGCF_DEVICEINTERFACE nor DIGCF_ALLCLASSES the list stays empty, yet it is
    // still registered and must be destroyed. DIGCF_DEFAULT and DIGCF_PROFILE are accepted but
    // change nothing.
    const bool none = (flags & DIGCF_DEVICEINTERFACE) == 0 && !allClasses;

    auto list = std::make_shared<DeviceInfoList>();
    if (!none)
    {
        auto& state = DeviceNamespaceAccess::Get();
        std::lock_guard lock(state.mutex);
        for (const auto& entry : state.interfaces)
        {
            // present is loaded once, so the filter test and the stored flag agree even if a
            // removal happens concurrently.
            bool present = entry->present.load();
            if ((onlyPresent && !present) || (byInterfaceClass && !(entry->interfaceClass == *classGuid)) ||
                !EnumeratorMatches(entry->instanceId, enumerator))
            {
                continue;
            }
            list->interfaces.push_back(
                {entry->interfaceClass, entry->path, entry->instanceId, entry->devInst, present});
        }
    }

    DWORD value = AllocateHandleValue();
    {
        ListTable& table = Lists();
        std::lock_guard lock(table.mutex);
        table.lists.emplace(value, std::move(list));
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HDEVINFO>(static_cast<std::uintptr_t>(value));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, SP_DEVINFO_DATA* deviceInfo,
                                 const GUID* interfaceClassGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* deviceInterfaceData)
{
    auto list = FindList(deviceInfoSet);
    if (!list)
    {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // A class GUID is required here even for a list made with DIGCF_ALLCLASSES.
    if (interfaceClassGuid == nullptr)
    {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (deviceInterfaceData == nullptr || deviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (deviceInfo != nullptr && deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA))
    {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }

    // index counts only the entries that pass the class and device filters. For example, in a list
    // [A, B, A] filtered on class A, index 1 returns the entry at position 2, and the token
    // records position 2.
    DWORD seen = 0;
    for (std::size_t position = 0; position < list->interfaces.size(); ++position)
    {
        const ListedInterface& listed = list->interfaces[position];
        if (!(listed.interfaceClass == *interfaceClassGuid) ||
            (deviceInfo != nullptr && listed.devInst != deviceInfo->DevInst))
        {
            continue;
        }
        if (seen++ != index)
        {
            continue;
        }
        deviceInterfaceData->InterfaceClassGuid = listed.interfaceClass;
        // The flag comes from the snapshot, so an interface removed after the list was made still
        // reads SPINT_ACTIVE.
        deviceInterfaceData->Flags = listed.present ? SPINT_ACTIVE : SPINT_REMOVED;
        deviceInterfaceData->Reserved = MakeToken(ListValue(deviceInfoSet), position);
        return TRUE;
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet, SP_DEVICE_INTERFACE_DATA* deviceInterfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo)
{
    auto list = FindList(deviceInfoSet);
    if (!list)
    {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (deviceInterfaceData == nullptr || deviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    std::size_t position = 0;
    if (!ReadToken(deviceInterfaceData->Reserved, ListValue(deviceInfoSet), list->interfaces.size(),
                   position))
    {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const ListedInterface& listed = list->interfaces[position];

    const std::size_t pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    // For a 40-character path, needed is 4 + 40 + 1 = 45.
    const auto needed = static_cast<DWORD>(pathOffset + listed.path.size() + 1);
    // requiredSize is written before any buffer check, so every later failure still reports the
    // size.
    if (requiredSize != nullptr)
    {
        *requiredSize = needed;
    }
    if (detail == nullptr)
    {
        // The sizing call (null block, size 0) gets ERROR_INSUFFICIENT_BUFFER; a null block with a
        // nonzero size is a bad buffer.
        return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
    }
    if (detailSize < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) ||
        detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
    {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (deviceInfo != nullptr && deviceInfo->cbSize != sizeof(SP_DEVINFO_DATA))
    {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // The size test comes last, so a correctly stamped block that is too short fails with
    // ERROR_INSUFFICIENT_BUFFER.
    if (detailSize < needed)
    {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }

    char* path = reinterpret_cast<char*>(detail) + pathOffset;
    std::memcpy(path, listed.path.c_str(), listed.path.size() + 1);
    if (deviceInfo != nullptr)
    {
        // DevInst comes from the snapshot and can be passed back as the deviceInfo filter of
        // SetupDiEnumDeviceInterfaces.
        deviceInfo->ClassGuid = GUID{};
        deviceInfo->DevInst = listed.devInst;
        deviceInfo->Reserved = 0;
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet)
{
    ListTable& table = Lists();
    std::lock_guard lock(table.mutex);
    // Erasing drops only the table's reference; a call that has already fetched the list keeps its
    // copy until it returns. An unknown or already destroyed handle fails.
    if (table.lists.erase(ListValue(deviceInfoSet)) == 0)
    {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

} // namespace win
