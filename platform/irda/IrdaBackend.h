#pragma once

// What the socket functions need from the infrared stack behind them. On Linux only the
// simulated stack exists (SimIrda, filled by the world).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/irda/IrdaPeer.h"

namespace win
{

struct IrdaDeviceEntry
{
    DWORD id = 0;
    std::string name;
    BYTE hints1 = 0;
    BYTE hints2 = 0;
    BYTE charSet = 0;
};

// What the stack reports to a connected socket; never called with a lock of the stack held.
struct IrdaEvents
{
    std::function<void(std::vector<BYTE>)> data;
    // The stream ended: in order (reset false) or lost (reset true).
    std::function<void(bool reset)> ended;
};

// A connected stream, from the host's side. Destroying it closes it.
class IrdaConnection
{
public:
    virtual ~IrdaConnection() = default;
    // Queues bytes towards the device; sent() runs when they have arrived there.
    virtual void Transmit(std::vector<BYTE> bytes, std::function<void()> sent) = 0;
};

class IrdaBackend
{
public:
    virtual ~IrdaBackend() = default;
    // The devices in range now.
    virtual std::vector<IrdaDeviceEntry> Discover() = 0;
    // 0 with the answer, or a socket error code.
    virtual int QueryIas(DWORD deviceId, const std::string& className, const std::string& attribute,
                         IasAttribute& answer) = 0;
    // Blocks for the connect time; 0 with the connection, or a socket error code.
    virtual int Connect(DWORD deviceId, const std::string& service, bool nineWire, IrdaEvents events,
                        std::shared_ptr<IrdaConnection>& connection) = 0;
};

// The stack in use; SimIrda::Instance() unless one was set.
IrdaBackend& GetIrdaBackend();
void SetIrdaBackend(std::shared_ptr<IrdaBackend> backend);

} // namespace win
