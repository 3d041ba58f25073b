/*
 * Keeps the device namespace: control devices by lower-cased name and interface entries by path.
 * All of it lives in one State guarded by its mutex and reached through a singleton that is never
 * destroyed. Adding or removing an interface flips its present flag, bumps a change counter,
 * disconnects opens on the old entry and broadcasts the change outside the lock. CreateFile's
 * lookups match without case, and the GUID helpers convert interface classes to and from the brace
 * form used in paths.
 */
#include "platform/devices/DeviceNamespace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/devices/DeviceNamespaceState.h"
#include "platform/devices/DeviceNotification.h"

namespace win
{

namespace
{

// Device paths are compared after their four-character prefix, so "\\.\" and "\\?\" name the
// same interface, as they do for the system's own device paths.
std::string PathKey(const std::string& devicePath)
{
    // Example: "\\.\Foo" and "\\?\FOO" both give "foo"; a path of four characters or fewer is used
    // whole.
    return ToLowerAscii(devicePath.size() > 4 ? devicePath.substr(4) : devicePath);
}

} // namespace

std::string ToLowerAscii(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

DeviceNamespace& DeviceNamespace::Instance()
{
    // Never destroyed: drivers and handles released by static destructors still find it.
    static DeviceNamespace* instance = []
    {
        auto* created = new DeviceNamespace;
        created->m_state = std::make_shared<State>();
        return created;
    }();
    return *instance;
}

void DeviceNamespace::RegisterControlDevice(const std::string& name, std::shared_ptr<DeviceDriver> driver)
{
    std::shared_ptr<DeviceDriver> replaced;
    {
        std::lock_guard lock(m_state->mutex);
        // operator[] creates the slot when it is missing. An existing driver under the same name
        // is replaced, while handles already opened through it keep their DeviceFile.
        auto& slot = m_state->controlDevices[ToLowerAscii(name)];
        replaced = std::move(slot);
        slot = std::move(driver);
    }
    // The replaced driver is released outside the lock: its destructor may call back here.
}

void DeviceNamespace::UnregisterControlDevice(const std::string& name)
{
    std::shared_ptr<DeviceDriver> removed;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->controlDevices.find(ToLowerAscii(name));
        if (it == m_state->controlDevices.end())
        {
            return;
        }
        // Moved out so the driver is released after the lock is dropped, as in
        // RegisterControlDevice.
        removed = std::move(it->second);
        m_state->controlDevices.erase(it);
    }
}

std::string DeviceNamespace::AddInterface(const GUID& interfaceClass, const std::string& instanceId,
                                          std::shared_ptr<DeviceDriver> driver)
{
    auto entry = std::make_shared<InterfaceEntry>();
    entry->interfaceClass = interfaceClass;
    entry->driver = std::move(driver);
    std::shared_ptr<InterfaceEntry> displaced;
    {
        std::lock_guard lock(m_state->mutex);
        entry->instanceId = instanceId;
        // Example: the first two unnamed interfaces get ROOT\UNKNOWN\0000 and ROOT\UNKNOWN\0001;
        // Clear restarts the counter at 0.
        if (entry->instanceId.empty())
        {
            char generated[32];
            std::snprintf(generated, sizeof generated, "ROOT\\UNKNOWN\\%04u",
                          static_cast<unsigned>(m_state->unnamedInstances++));
            entry->instanceId = generated;
        }
        // The path is built the way the system builds interface paths: the instance id with
        // its separators turned into '#', then the class, all in lower case.
        std::string flat = entry->instanceId;
        std::replace(flat.begin(), flat.end(), '\\', '#');
        entry->path = ToLowerAscii("\\\\?\\" + flat + "#" + GuidToString(interfaceClass));

        // There is one devInst number per instance id, compared without case, and every interface
        // of that instance shares it. Numbers come from nextDevInst, which Clear resets to 1.
        auto& devInst = m_state->devInsts[ToLowerAscii(entry->instanceId)];
        if (devInst == 0)
        {
            devInst = m_state->nextDevInst++;
        }
        entry->devInst = devInst;

        auto& list = m_state->interfaces;
        // A path already listed, present or not, is replaced by the new entry, so the list holds
        // at most one entry per path.
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const std::shared_ptr<InterfaceEntry>& existing)
                                 { return existing->path == entry->path; });
        if (same != list.end())
        {
            displaced = *same;
            list.erase(same);
        }
        list.push_back(entry);
        ++m_state->interfaceChanges;
    }
    // exchange lets only one caller see the old entry as present, so it is disconnected and
    // broadcast once even if RemoveInterface runs at the same time.
    if (displaced && displaced->present.exchange(false))
    {
        // Adding an interface that is still present replaces it: handles to the old one fail
        // from now on, and listeners see the old one go before the new one comes.
        DisconnectOpens(*displaced);
        BroadcastInterfaceChange(displaced->interfaceClass, displaced->path, DBT_DEVICEREMOVECOMPLETE);
    }
    BroadcastInterfaceChange(entry->interfaceClass, entry->path, DBT_DEVICEARRIVAL);
    return entry->path;
}

void DeviceNamespace::RemoveInterface(const std::string& devicePath)
{
    std::shared_ptr<InterfaceEntry> entry = FindPresentInterface(devicePath);
    // A missing path, or one another caller already took away, does nothing. The entry stays
    // listed with present false, so InterfacePaths and lookups skip it.
    if (!entry || !entry->present.exchange(false))
    {
        return;
    }
    // The counter is atomic, so it is bumped without the mutex and pollers of InterfaceChanges see
    // the removal.
    ++m_state->interfaceChanges;
    DisconnectOpens(*entry);
    BroadcastInterfaceChange(entry->interfaceClass, entry->path, DBT_DEVICEREMOVECOMPLETE);
}

std::vector<std::string> DeviceNamespace::InterfacePaths(const GUID& interfaceClass) const
{
    std::vector<std::string> paths;
    std::lock_guard lock(m_state->mutex);
    for (const auto& entry : m_state->interfaces)
    {
        if (entry->present.load() && entry->interfaceClass == interfaceClass)
        {
            paths.push_back(entry->path);
        }
    }
    return paths;
}

std::uint64_t DeviceNamespace::InterfaceChanges() const
{
    return m_state->interfaceChanges.load();
}

void DeviceNamespace::Clear()
{
    // Resets to a first-start state: names, instance numbering and the registrations all go. The
    // old drivers and entries are released outside the lock, and no removal is broadcast.
    ++m_state->interfaceChanges;
    std::map<std::string, std::shared_ptr<DeviceDriver>> controlDevices;
    std::vector<std::shared_ptr<InterfaceEntry>> interfaces;
    {
        std::lock_guard lock(m_state->mutex);
        controlDevices.swap(m_state->controlDevices);
        interfaces.swap(m_state->interfaces);
        m_state->devInsts.clear();
        m_state->nextDevInst = 1;
        m_state->unnamedInstances = 0;
        m_state->registrations.clear();
    }
    // Handles still open on a forgotten interface fail from now on instead of reaching a driver
    // of an earlier world.
    for (auto& entry : interfaces)
    {
        if (entry->present.exchange(false))
        {
            DisconnectOpens(*entry);
        }
    }
}

std::shared_ptr<InterfaceEntry> FindPresentInterface(const std::string& devicePath)
{
    auto& state = DeviceNamespaceAccess::Get();
    std::string key = PathKey(devicePath);
    std::lock_guard lock(state.mutex);
    for (const auto& entry : state.interfaces)
    {
        // Only present entries match, so an interface removed earlier is not found even though its
        // entry is still listed.
        if (entry->present.load() && PathKey(entry->path) == key)
        {
            return entry;
        }
    }
    return nullptr;
}

std::shared_ptr<DeviceDriver> FindControlDevice(const std::string& name)
{
    auto& state = DeviceNamespaceAccess::Get();
    std::lock_guard lock(state.mutex);
    auto it = state.controlDevices.find(ToLowerAscii(name));
    return it != state.controlDevices.end() ? it->second : nullptr;
}

std::string GuidToString(const GUID& guid)
{
    char text[40];
    // Prints Data1 as 8 hex digits, Data2 and Data3 as 4 each, and Data4 as two then six bytes, in
    // upper case with braces. The 38 characters plus the NUL fit in 40.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GuidFromString(const std::string& text, GUID& guid)
{
    // Braces are optional; every other character is fixed: 32 hex digits (either case) with
    // dashes after the 8th, 12th, 16th and 20th.
    std::string body = text;
    // Example: a 38-character braced text becomes its 36-character body; a 37-character text with
    // one brace fails the size check.
    if (body.size() == 38 && body.front() == '{' && body.back() == '}')
    {
        body = body.substr(1, 36);
    }
    if (body.size() != 36)
    {
        return false;
    }
    BYTE bytes[16];
    std::size_t digit = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
    {
        char c = body[i];
        // Positions 8, 13, 18 and 23 of the body are the dashes. The other 32 positions fill the
        // bytes two digits at a time, high nibble first.
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
            {
                return false;
            }
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
        {
            return false;
        }
        int value = std::isdigit(static_cast<unsigned char>(c))
                        ? c - '0'
                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (digit % 2 == 0)
        {
            bytes[digit / 2] = static_cast<BYTE>(value << 4);
        }
        else
        {
            bytes[digit / 2] = static_cast<BYTE>(bytes[digit / 2] | value);
        }
        ++digit;
    }
    GUID parsed{};
    // Data1, Data2 and Data3 are read most significant byte first, as written; Data4 keeps the
    // byte order of the text.
    parsed.Data1 =
        (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | DWORD{bytes[3]};
    parsed.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    parsed.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::copy(bytes + 8, bytes + 16, parsed.Data4);
    // guid is written only on full success; on any failure it is left as it was.
    guid = parsed;
    return true;
}

} // namespace win
