/*
 * Test fixtures that load the built extension by path with dlopen and bind its seven exports, then
 * drive it against a simulated world. ExtensionTest::Start builds the world, sets the process
 * image path the library will see as its host, then loads; StartAndInit adds AE_Init. TearDown
 * unloads before clearing the path and dropping the world. The remaining helpers read what reached
 * the simulated converter (register writes, mixer cell registers), the registry value per host
 * under HOST_KEY_PREFIX, and the debug trace.
 */
#include "asio_ext/tests/AsioExtTestSupport.h"

#include <dlfcn.h>

#include "platform/shell/ProcessImage.h"
#include "platform/registry/Registry.h"

namespace asio_test
{

LoadedExtension::LoadedExtension()
{
    // RTLD_NOW resolves every symbol at load so a missing one fails here; each test's load is
    // separate from any other handle.
    m_handle = ::dlopen(VXFW_RAVADAR_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
    {
        // A non-fatal failure: the exports stay null and Loaded() reports false, which Start then
        // asserts on.
        ADD_FAILURE() << "dlopen: " << ::dlerror();
        return;
    }
    auto take = [&](auto& proc, const char* name)
    {
        // decltype(proc) is a reference to the export's pointer type; removing the reference gives
        // the type to cast the dlsym result to. A missing export fails the test with its name.
        proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(::dlsym(m_handle, name));
        EXPECT_NE(proc, nullptr) << name;
    };
    take(GetInterfaceVersion, "AE_GetInterfaceVersion");
    take(Init, "AE_Init");
    take(Exit, "AE_Exit");
    take(SetChannelInfo, "AE_SetChannelInfo");
    take(CanInputMonitor, "AE_CanInputMonitor");
    take(SetInputMonitor, "AE_SetInputMonitor");
    take(ControlPanel, "AE_ControlPanel");
}

LoadedExtension::~LoadedExtension()
{
    Unload();
}

void LoadedExtension::Unload()
{
    if (m_handle != nullptr)
    {
        ::dlclose(m_handle);
        // Nulling the handle makes a second Unload, or the destructor after an explicit Unload, do
        // nothing.
        m_handle = nullptr;
    }
}

void ExtensionTest::TearDown()
{
    // The library lets go of its ports and driver handles before the world goes.
    m_ext.reset();
    win::SetProcessImagePath("");
    m_world.reset();
}

void ExtensionTest::Start(const std::string& hostPath, const sim::WorldBuilder& builder)
{
    // The world exists before the load, and the host path is set before it, so the library's
    // start-up already sees both.
    m_world = std::make_unique<sim::TestWorldWith>(builder);
    win::SetProcessImagePath(hostPath);
    m_ext = std::make_unique<LoadedExtension>();
    ASSERT_TRUE(m_ext->Loaded());
}

void ExtensionTest::StartAndInit(const std::string& hostPath, const sim::WorldBuilder& builder)
{
    Start(hostPath, builder);
    // Init's answer is checked as non-fatal, so a test still runs after a failed Init.
    AE_INIT_INFO info{{1, 2, 3, 4}};
    EXPECT_EQ(m_ext->Init(&info), 0);
}

void ExtensionTest::SetIgnoreValue(const std::string& host, win::DWORD value)
{
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, (HOST_KEY_PREFIX + host).c_str(), 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_SET_VALUE, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    // Writes the value directly through the registry rather than through the library, as a host
    // setting stored beforehand would be.
    win::RegSetValueEx(key, "IgnoreDirectMonitor", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value),
                       sizeof value);
    win::RegCloseKey(key);
}

bool ExtensionTest::ReadIgnoreValue(const std::string& host, win::DWORD& value)
{
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, (HOST_KEY_PREFIX + host).c_str(), 0, win::KEY_QUERY_VALUE, &key) !=
        win::ERROR_SUCCESS)
    {
        return false;
    }
    win::DWORD type = 0;
    win::DWORD size = sizeof value;
    // True only when the query succeeds and the stored type is REG_DWORD.
    bool ok = win::RegQueryValueEx(key, "IgnoreDirectMonitor", nullptr, &type, reinterpret_cast<win::BYTE*>(&value),
                                   &size) == win::ERROR_SUCCESS &&
              type == win::REG_DWORD;
    win::RegCloseKey(key);
    return ok;
}

bool ExtensionTest::HasTrace(const std::string& line) const
{
    for (const std::string& l : m_world->DebugOutput().Lines())
    {
        // Matches whole trace lines exactly, trailing newline included, so callers pass "\n" at
        // the end.
        if (l == line)
        {
            return true;
        }
    }
    return false;
}

std::vector<SysExHeader> ExtensionTest::Writes() const
{
    // Only register-write commands of converter 0 are returned, in the order received since the
    // last ClearWrites.
    return m_world->World().Converter(0)->ReceivedCommands(CMD_REGISTER_WRITE);
}

void ExtensionTest::ClearWrites()
{
    m_world->World().Converter(0)->ClearLog();
}

win::BYTE ExtensionTest::Attenuation(win::BYTE input, win::BYTE output) const
{
    // MixerRegistersOf maps an input row and output to the cell's register addresses; a cell it
    // cannot map fails the test without stopping it.
    MixerRegisters regs{};
    EXPECT_TRUE(MixerRegistersOf(input, output, regs));
    return m_world->World().Converter(0)->Register(regs.attenuation);
}

win::BYTE ExtensionTest::Source(win::BYTE input, win::BYTE output) const
{
    MixerRegisters regs{};
    EXPECT_TRUE(MixerRegistersOf(input, output, regs));
    return m_world->World().Converter(0)->Register(regs.source);
}

std::vector<AE_CHANNEL_INFO> Channels(const std::vector<uint32_t>& hardware)
{
    std::vector<AE_CHANNEL_INFO> records;
    for (uint32_t h : hardware)
    {
        // Record i carries hardware[i] as its second field, between fixed patterns, so a channel
        // index passed to SetInputMonitor selects hardware[i].
        records.push_back({0xAAAA0000u + h, h, 0x5555u});
    }
    return records;
}

} // namespace asio_test
