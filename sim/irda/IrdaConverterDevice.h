#pragma once

// The converter's infrared port: a device that discovery lists, whose information base offers
// the IrCOMM service, and which carries the converter's system-exclusive link over an IrCOMM
// stream. The converter core is the same as on MIDI; the link adds its own time per byte.
//
// Faults: the device can be out of range (not listed, links lost), leave range for a while and
// come back, lose a link and take the next connect, hang up in order, refuse the information
// base query or the connect, and come into range only after some discoveries.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/irda/IrdaPeer.h"
#include "platform/irda/SimIrda.h"
#include "sim/converter/SimConverter.h"

namespace sim
{

inline constexpr char IRCOMM_SERVICE_NAME[] = "IrDA:IrCOMM";
inline constexpr char IRCOMM_PARAMETERS[] = "Parameters";

struct IrdaDeviceFaults
{
    // The information base query fails with this socket error (0: it answers).
    int iasError = 0;
    // Connects are refused.
    bool refuseConnect = false;
    // The device does not speak IrCOMM: its information base knows no such class.
    bool noIrComm = false;
};

// What the device saw, with the clock's time.
struct IrdaDeviceEvent
{
    win::Micros time = 0;
    std::string what;
};

class IrdaConverterDevice final : public win::IrdaDevice,
                                  public std::enable_shared_from_this<IrdaConverterDevice>
{
public:
    IrdaConverterDevice(std::shared_ptr<SimConverter> converter, win::DWORD deviceId = 0x4F4E4431,
                        std::string name = "Ondine");
    ~IrdaConverterDevice() override;

    SimConverter& Converter() { return *m_converter; }

    // Range: the device is listed by the stack only while in range.
    void EnterRange(win::SimIrda& stack = win::SimIrda::Instance());
    void LeaveRange();
    // Leaves range now and comes back after duration.
    void LeaveRangeFor(win::Micros duration);
    bool InRange() const;

    // The connected link is lost at once (the host's next receive fails); the device takes the
    // next connect again.
    void BreakLink();
    // Hangs up in order: the host reads what is under way, then sees the stream end.
    void HangUp();
    bool IsConnected() const;

    void SetFaults(const IrdaDeviceFaults& faults);

    std::vector<IrdaDeviceEvent> Events() const;
    // Whether the last connect asked for nine-wire mode.
    bool NineWire() const;

    // win::IrdaDevice
    win::DWORD DeviceId() const override { return m_deviceId; }
    std::string Name() const override { return m_name; }
    // Hints: PnP and computer off, modem/IrCOMM on, as a serial-port device lists itself.
    win::BYTE Hints1() const override { return 0x80; }
    win::BYTE Hints2() const override { return 0x04; }
    int QueryIas(const std::string& className, const std::string& attribute,
                 win::IasAttribute& answer) override;
    bool Accept(const std::string& service, bool nineWire, std::shared_ptr<win::IrdaLink> link) override;
    void OnReceive(const win::BYTE* data, std::size_t size, win::Micros arrival) override;
    void OnHostClosed() override;

private:
    void LogLocked(std::string what);
    void DetachLocked();

    std::shared_ptr<SimConverter> m_converter;
    const win::DWORD m_deviceId;
    const std::string m_name;

    mutable std::mutex m_mutex;
    win::SimIrda* m_stack = nullptr;
    bool m_inRange = false;
    std::shared_ptr<win::IrdaLink> m_link;
    bool m_nineWire = false;
    IrdaDeviceFaults m_faults;
    std::vector<IrdaDeviceEvent> m_events;
};

// Puts a converter into range as an infrared device and returns the device.
std::shared_ptr<IrdaConverterDevice> PlugConverterIntoIrda(std::shared_ptr<SimConverter> converter,
                                                           win::SimIrda& stack = win::SimIrda::Instance());

} // namespace sim
