#pragma once

// What the analog and digital page tests share: a simulated world with one converter on MIDI,
// the application object holding a register-protocol converter opened on it, and the page made
// as the view makes it (a modeless child of a visible host window, laid out for connection 0 and
// shown). Ticks reach the page as the view forwards them, after the converter was polled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/RegisterMap.h"
#include "platform/framework/Wnd.h"
#include "platform/testing/ModalAnswerers.h"
#include "remote_app/OndineApp.h"
#include "sim/world/TestWorldWith.h"

namespace io_test
{

// The register-protocol converter, recording the overload resets the pages ask for (the
// converter itself ignores them) and able to fail or fall silent where a test says.
class CRecordingRemote : public COndineRemote
{
public:
    win::WORD ResetOverload(win::WORD channel) override;
    win::WORD GetPowerUpMode(win::BYTE* mode) override;
    win::WORD GetSyncSource(win::BYTE* source) override;
    win::WORD GetTrim(win::WORD group, win::BYTE* level) override;

    std::vector<win::WORD> resets;
    bool failPowerUp = false;
    // Succeed without writing the out-value.
    bool silentSyncSource = false;
    // Report this clock source whatever the converter holds (-1: the converter's own).
    int forcedSyncSource = -1;
    bool silentTrim = false;
};

// Holds physical keys down (as the asynchronous key state sees them) while it lives.
class HeldKeys
{
public:
    explicit HeldKeys(std::vector<int> keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::vector<int> m_keys;
};

// A visible popup at the screen origin, standing in for the main view.
class HostWindow : public CWnd
{
public:
    HostWindow(int width, int height);
    ~HostWindow() override;
};

sim::ConverterConfig QuietOndine16();
sim::ConverterConfig QuietOndine8();

class IoPageTest : public ::testing::Test
{
protected:
    // The world and the converter; failPowerUp as the PCI-card path answers.
    void StartOn(const sim::ConverterConfig& config, bool failPowerUp = false);
    void TearDown() override;

    // Polls the converter as the view's timers do, for ms of clock time.
    void ServiceFor(win::DWORD ms);
    sim::SimConverter& Converter() { return *m_world->World().Converter(0); }
    CRecordingRemote& Remote() { return *m_remote; }

    // A child of the page; the page's own pixels.
    win::HWND Item(CWnd& page, int id) const { return win::GetDlgItem(page.GetSafeHwnd(), id); }
    win::COLORREF Pixel(win::HWND child, int x, int y) const;
    static std::string TextOf(win::HWND window);
    static bool Visible(win::HWND window) { return win::IsWindowVisible(window) != win::FALSE; }

    // Register writes the converter heard since the log was last cleared.
    std::vector<std::pair<win::WORD, win::BYTE>> UnitWrites() const;

    std::unique_ptr<sim::TestWorldWith> m_world;
    std::unique_ptr<win::testing::MessageBoxAnswerer> m_boxes;
    std::unique_ptr<COndineApp> m_app;
    CRecordingRemote* m_remote = nullptr;
    std::unique_ptr<HostWindow> m_host;
};

} // namespace io_test
