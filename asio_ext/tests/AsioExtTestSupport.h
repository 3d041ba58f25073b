#pragma once

// What the extension's tests share: the built library loaded by path as the ASIO driver loads
// it, fresh for every test (so its once-per-load start-up runs again), on a simulated world in
// this process, with the host program it believes it runs in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asio_ext/AsioExtension.h"
#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "sim/world/DefaultWorld.h"
#include "sim/world/TestWorldWith.h"

namespace asio_test
{

// The seven exports of one load of the library.
class LoadedExtension
{
public:
    LoadedExtension();
    ~LoadedExtension();
    LoadedExtension(const LoadedExtension&) = delete;
    LoadedExtension& operator=(const LoadedExtension&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    void Unload();

    AE_GetInterfaceVersionProc GetInterfaceVersion = nullptr;
    AE_InitProc Init = nullptr;
    AE_ExitProc Exit = nullptr;
    AE_SetChannelInfoProc SetChannelInfo = nullptr;
    AE_CanInputMonitorProc CanInputMonitor = nullptr;
    AE_SetInputMonitorProc SetInputMonitor = nullptr;
    AE_ControlPanelProc ControlPanel = nullptr;

private:
    void* m_handle = nullptr;
};

inline constexpr char HOST_KEY_PREFIX[] = "Software\\ASIO\\ASIO Tern Ondine\\";

class ExtensionTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // A world (the default one unless given), the host's executable path, the library loaded.
    void Start(const std::string& hostPath, const sim::WorldBuilder& builder = sim::DefaultWorldBuilder());
    // Start, then AE_Init.
    void StartAndInit(const std::string& hostPath, const sim::WorldBuilder& builder = sim::DefaultWorldBuilder());
    void SetIgnoreValue(const std::string& host, win::DWORD value);
    bool ReadIgnoreValue(const std::string& host, win::DWORD& value);
    bool HasTrace(const std::string& line) const;

    sim::SimConverter& Converter() { return *m_world->World().Converter(0); }
    sim::FireWireDriver& FireWire() { return *m_world->World().FireWire(); }
    // Register writes the converter received from `from` on.
    std::vector<SysExHeader> Writes() const;
    void ClearWrites();
    // The cell's registers as the converter holds them.
    win::BYTE Attenuation(win::BYTE input, win::BYTE output) const;
    win::BYTE Source(win::BYTE input, win::BYTE output) const;

    std::unique_ptr<sim::TestWorldWith> m_world;
    std::unique_ptr<LoadedExtension> m_ext;
};

// Channel records with these hardware channels.
std::vector<AE_CHANNEL_INFO> Channels(const std::vector<uint32_t>& hardware);

} // namespace asio_test
