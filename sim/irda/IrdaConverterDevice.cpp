/*
 * Simulates an infrared peer that carries a SimConverter over an IrCOMM stream of a SimIrda stack.
 * EnterRange and LeaveRange add the device to the stack and remove it, and while the device is
 * listed the stack calls QueryIas, Accept, OnReceive and OnHostClosed. Accept keeps the link and
 * points the converter's sink at whichever link is current, so the converter's output follows
 * reconnects. Incoming bytes reach the converter only while a link is held. All mutable state sits
 * under m_mutex, and calls into the stack, the link or the converter are made after that lock is
 * released.
 */
#include "sim/irda/IrdaConverterDevice.h"

#include "platform/irda/IrdaTypes.h"
#include "platform/time/Clock.h"

namespace sim
{

namespace
{

// IrCOMM's service-type parameter (PI 0x00, one byte): bit 2 offers nine-wire, bit 1 three-wire.
const std::vector<win::BYTE> IRCOMM_PARAMETER_BYTES = {0x00, 0x01, 0x06};

} // namespace

IrdaConverterDevice::IrdaConverterDevice(std::shared_ptr<SimConverter> converter, win::DWORD deviceId,
                                         std::string name)
    : m_converter(std::move(converter)), m_deviceId(deviceId), m_name(std::move(name))
{
}

IrdaConverterDevice::~IrdaConverterDevice()
{
    // Removes the sink that Accept installed. The sink holds only a weak pointer, so once the
    // device is being destroyed it could not lock it anyway.
    m_converter->SetSink(nullptr);
}

void IrdaConverterDevice::LogLocked(std::string what)
{
    // The caller must hold m_mutex. Each event is stamped with the global clock's current time.
    m_events.push_back({win::GetClock().Now(), std::move(what)});
}

void IrdaConverterDevice::EnterRange(win::SimIrda& stack)
{
    {
        std::lock_guard lock(m_mutex);
        // A repeated EnterRange does nothing, so the stack is given the device only once per stay
        // in range.
        if (m_inRange)
        {
            return;
        }
        m_inRange = true;
        m_stack = &stack;
        LogLocked("in range");
    }
    // Called after the lock is released because std::mutex is not recursive, so a call from the
    // stack back into the device must not find m_mutex held. shared_from_this requires that the
    // device is already owned by a shared_ptr.
    stack.AddDevice(shared_from_this());
}

void IrdaConverterDevice::LeaveRange()
{
    win::SimIrda* stack = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_inRange)
        {
            return;
        }
        m_inRange = false;
        // m_stack stays set after leaving, and LeaveRangeFor relies on that.
        stack = m_stack;
        // Only the device's own reference to the link is dropped here; the link is not closed from
        // this side.
        DetachLocked();
        LogLocked("out of range");
    }
    // The stack breaks the links it holds to the device.
    stack->RemoveDevice(shared_from_this());
}

void IrdaConverterDevice::LeaveRangeFor(win::Micros duration)
{
    win::SimIrda* stack = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // The stack is read before LeaveRange. If the device has never been in range it is null,
        // and nothing gets scheduled.
        stack = m_stack;
    }
    LeaveRange();
    if (stack == nullptr)
    {
        return;
    }
    // The callback captures a weak pointer, so a pending return does not keep the device alive; if
    // the device is gone when the timer fires, nothing happens.
    std::weak_ptr<IrdaConverterDevice> weak = shared_from_this();
    win::GetClock().Schedule(duration,
                             [weak, stack]
                             {
                                 if (auto device = weak.lock())
                                 {
                                     // Rejoins the same stack it left. If the device is already
                                     // back in range by then, EnterRange returns at once.
                                     device->EnterRange(*stack);
                                 }
                             });
}

bool IrdaConverterDevice::InRange() const
{
    std::lock_guard lock(m_mutex);
    return m_inRange;
}

void IrdaConverterDevice::DetachLocked()
{
    m_link.reset();
}

void IrdaConverterDevice::BreakLink()
{
    std::shared_ptr<win::IrdaLink> link;
    {
        std::lock_guard lock(m_mutex);
        // The link is moved out under the lock and Break is called outside it. m_link is left
        // empty, so IsConnected turns false and the sink drops output until the next Accept. "link
        // lost" is logged even when there was no link.
        link = std::move(m_link);
        LogLocked("link lost");
    }
    if (link)
    {
        link->Break();
    }
}

void IrdaConverterDevice::HangUp()
{
    std::shared_ptr<win::IrdaLink> link;
    {
        std::lock_guard lock(m_mutex);
        // Same hand-off as BreakLink, but the link is closed rather than broken.
        link = std::move(m_link);
        LogLocked("hang up");
    }
    if (link)
    {
        link->Close();
    }
}

bool IrdaConverterDevice::IsConnected() const
{
    std::lock_guard lock(m_mutex);
    // Connected only when a link is held and that link still reports open.
    return m_link && m_link->IsOpen();
}

void IrdaConverterDevice::SetFaults(const IrdaDeviceFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

std::vector<IrdaDeviceEvent> IrdaConverterDevice::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool IrdaConverterDevice::NineWire() const
{
    std::lock_guard lock(m_mutex);
    return m_nineWire;
}

int IrdaConverterDevice::QueryIas(const std::string& className, const std::string& attribute,
                                  win::IasAttribute& answer)
{
    std::lock_guard lock(m_mutex);
    // The query is logged before faults are checked, so refused queries also appear in Events().
    LogLocked("IAS query " + className + " " + attribute);
    // The answer is reset first, so nothing from an earlier answer survives into an error or a
    // NO_CLASS reply.
    answer = win::IasAttribute{};
    if (m_faults.iasError != 0)
    {
        // An injected error is returned as it is, with the answer left empty.
        return m_faults.iasError;
    }
    // A wrong class and the noIrComm fault give the same answer: success with NO_CLASS, not an
    // error code.
    if (className != IRCOMM_SERVICE_NAME || m_faults.noIrComm)
    {
        answer.type = win::IAS_ATTRIB_NO_CLASS;
        return 0;
    }
    if (attribute == IRCOMM_PARAMETERS)
    {
        answer.type = win::IAS_ATTRIB_OCTETSEQ;
        answer.octets = IRCOMM_PARAMETER_BYTES;
    }
    else if (attribute == "IrDA:TinyTP:LsapSel")
    {
        answer.type = win::IAS_ATTRIB_INT;
        answer.integer = 2;
    }
    else
    {
        answer.type = win::IAS_ATTRIB_NO_ATTRIB;
    }
    return 0;
}

bool IrdaConverterDevice::Accept(const std::string& service, bool nineWire,
                                 std::shared_ptr<win::IrdaLink> link)
{
    {
        std::lock_guard lock(m_mutex);
        // A refused connect stores no link and leaves m_nineWire as it was from the last accepted
        // connect.
        if (service != IRCOMM_SERVICE_NAME || m_faults.refuseConnect || !m_inRange)
        {
            LogLocked("connect to " + service + " refused");
            return false;
        }
        m_nineWire = nineWire;
        m_link = std::move(link);
        LogLocked(std::string("connected to ") + service + (nineWire ? " (nine-wire)" : " (three-wire)"));
    }
    // What the converter says goes over the link that is connected when it says it.
    std::weak_ptr<IrdaConverterDevice> weak = shared_from_this();
    // Each accepted connect installs the sink again, replacing the previous one. The sink reads
    // m_link on every call, so output after a hang-up or break is dropped, and after a reconnect
    // it goes to the new link. Send runs outside the lock.
    m_converter->SetSink(
        [weak](const std::vector<win::BYTE>& bytes)
        {
            auto device = weak.lock();
            if (!device)
            {
                return;
            }
            std::shared_ptr<win::IrdaLink> current;
            {
                std::lock_guard lock(device->m_mutex);
                current = device->m_link;
            }
            if (current && current->IsOpen())
            {
                current->Send(bytes.data(), bytes.size());
            }
        });
    return true;
}

void IrdaConverterDevice::OnReceive(const win::BYTE* data, std::size_t size, win::Micros arrival)
{
    {
        std::lock_guard lock(m_mutex);
        // Bytes that arrive with no link held are discarded; the arrival time is passed through to
        // the converter unchanged.
        if (!m_link)
        {
            return;
        }
    }
    m_converter->ReceiveBytes(data, size, arrival);
}

void IrdaConverterDevice::OnHostClosed()
{
    std::lock_guard lock(m_mutex);
    // The host has already closed its side, so the reference is only dropped and no Close is sent
    // back.
    m_link.reset();
    LogLocked("host closed");
}

std::shared_ptr<IrdaConverterDevice> PlugConverterIntoIrda(std::shared_ptr<SimConverter> converter,
                                                           win::SimIrda& stack)
{
    // make_shared gives the device the shared ownership that EnterRange's shared_from_this needs,
    // with the default id and name.
    auto device = std::make_shared<IrdaConverterDevice>(std::move(converter));
    device->EnterRange(stack);
    return device;
}

} // namespace sim
