#pragma once

// The far side of a simulated infrared link: what a simulated device implements. A device in
// range is listed by discovery, answers queries of its information base, and accepts a stream
// connection to one of its services; bytes then flow both ways at the device's link speed.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"

namespace win
{

// One attribute of a device's information base, as a query returns it.
struct IasAttribute
{
    ULONG type = 0x10; // IAS_ATTRIB_NO_CLASS
    LONG integer = 0;
    std::vector<BYTE> octets;
    std::string userString;
    ULONG charSet = 0;
};

// The device's end of a connected stream.
class IrdaLink
{
public:
    virtual ~IrdaLink() = default;
    // Bytes towards the host; they arrive after the link's time per byte, behind earlier ones.
    // Returns the clock time at which they arrive. Nothing is sent once the link has ended.
    virtual Micros Send(const BYTE* data, std::size_t size) = 0;
    // Hangs up in order: the host reads what is under way, then sees the end of the stream.
    virtual void Close() = 0;
    // The link is lost at once (out of range): what is under way is lost and the host's next
    // receive fails with a reset.
    virtual void Break() = 0;
    virtual bool IsOpen() const = 0;
};

class IrdaDevice
{
public:
    virtual ~IrdaDevice() = default;

    // Four id bytes as discovery lists them (little-endian in irdaDeviceID).
    virtual DWORD DeviceId() const = 0;
    // At most 22 bytes are listed.
    virtual std::string Name() const = 0;
    virtual BYTE Hints1() const { return 0; }
    virtual BYTE Hints2() const { return 0; }
    virtual BYTE CharSet() const { return 0; }

    // Link time per byte: 115200 baud with ten bits per byte unless the device says otherwise.
    virtual Micros ByteTime() const { return 87; }
    // How long a connect takes before the device decides.
    virtual DWORD ConnectTimeMs() const { return 0; }

    // Answers a query of the information base; returns 0, or a socket error code to make the
    // query fail. Without an override, no class is known.
    virtual int QueryIas(const std::string& className, const std::string& attribute, IasAttribute& answer)
    {
        (void)className;
        (void)attribute;
        answer = IasAttribute{};
        return 0;
    }

    // A host connects to a service; returning false refuses. The device keeps the link to send.
    virtual bool Accept(const std::string& service, bool nineWire, std::shared_ptr<IrdaLink> link) = 0;
    // Bytes from the host arrived (arrival is the clock's time when this runs from the scheduler).
    virtual void OnReceive(const BYTE* data, std::size_t size, Micros arrival) = 0;
    // The host closed its socket, after everything it sent has arrived.
    virtual void OnHostClosed() {}
};

} // namespace win
