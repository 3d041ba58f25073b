/*
 * Simulated MIDI link and transport used by the converter-remote tests. SimLink owns a simulated
 * converter and installs a sink that delivers each chunk the converter sends into the link's inbox
 * after 320 µs per byte, but only while the link is alive and open. CSimLinkTransport objects,
 * handed out by SimTransportFactory from the links set by SetLinks, record each host write with
 * its tick and pass it to the converter with a matching arrival time; Read drains the inbox.
 * RemoteTest sets the links and factory, records message boxes and builds the remote, and tears
 * these down in reverse order.
 */
#include "converter_link/tests/OndineRemoteTestSupport.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/base/StringBounded.h"
#include "platform/time/Clock.h"

namespace remote_test
{

namespace
{

// A MIDI cable carries one byte in 320 us.
constexpr win::Micros WIRE_MICROS_PER_BYTE = 320;

// Globals the factory reads; SetLinks replaces them, and the shared pointers keep a link alive for
// as long as any transport uses it.
std::shared_ptr<SimLink> g_infrared;
std::shared_ptr<SimLink> g_midi;

} // namespace

SimLink::SimLink(const sim::ConverterConfig& config) : converter(std::make_shared<sim::SimConverter>(config))
{
    // The callbacks hold only a weak copy of alive, so a delivery that fires after the link is
    // destroyed finds the token expired and, through the short-circuit, never touches this.
    std::weak_ptr<int> token = alive;
    converter->SetSink(
        [this, token](const std::vector<win::BYTE>& bytes)
        {
            // Wire time scales with chunk size: a 10-byte chunk lands 3200 µs later.
            const win::Micros wire = WIRE_MICROS_PER_BYTE * bytes.size();
            win::GetClock().Schedule(wire,
                                     [this, token, bytes]
                                     {
                                         // Bytes that reach a closed port are lost, as on a real cable.
                                         if (token.lock() && open)
                                         {
                                             inbox.insert(inbox.end(), bytes.begin(), bytes.end());
                                         }
                                     });
        });
}

SimLink::~SimLink()
{
    // Expires the token first, so deliveries already scheduled are dropped, then removes the sink
    // so the converter stops calling into this object.
    alive.reset();
    converter->SetSink(nullptr);
}

// Unlike converter output, injected bytes skip the wire delay and are appended even while the port
// is closed.
void SimLink::Inject(const std::vector<win::BYTE>& bytes)
{
    inbox.insert(inbox.end(), bytes.begin(), bytes.end());
}

std::vector<std::pair<win::WORD, win::WORD>> SimLink::Requests(std::size_t from) const
{
    std::vector<std::pair<win::WORD, win::WORD>> requests;
    for (std::size_t k = from; k < written.size(); ++k)
    {
        const auto& frame = written[k].bytes;
        // Only short frames carry a decodable header here; longer data frames are skipped.
        if (frame.size() != SHORT_FRAME_SIZE)
        {
            continue;
        }
        const SysExHeader header = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
        if (header.command == CMD_REQUEST_STATUS)
        {
            // The pair is the first register and that register plus the header value, so reg 1
            // with value 18 gives (1, 19).
            requests.emplace_back(header.reg, static_cast<win::WORD>(header.reg + header.value));
        }
    }
    return requests;
}

std::vector<std::pair<win::WORD, win::BYTE>> SimLink::Writes(std::size_t from) const
{
    std::vector<std::pair<win::WORD, win::BYTE>> writes;
    for (std::size_t k = from; k < written.size(); ++k)
    {
        const auto& frame = written[k].bytes;
        if (frame.size() != SHORT_FRAME_SIZE)
        {
            continue;
        }
        const SysExHeader header = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
        if (header.command == CMD_REGISTER_WRITE)
        {
            writes.emplace_back(header.reg, header.value);
        }
    }
    return writes;
}

std::vector<win::BYTE> SimLink::Commands(std::size_t from) const
{
    std::vector<win::BYTE> commands;
    for (std::size_t k = from; k < written.size(); ++k)
    {
        const auto& frame = written[k].bytes;
        if (frame.size() > FRAME_HEADER_OFFSET)
        {
            // The command is taken from bits 3 to 6 of the header byte: 0x5A masked with 0x7F
            // stays 0x5A, and shifted right by 3 gives 11. Every frame long enough to have that
            // byte counts, data frames included.
            commands.push_back(static_cast<win::BYTE>((frame[FRAME_HEADER_OFFSET] & 0x7F) >> 3));
        }
    }
    return commands;
}

CSimLinkTransport::CSimLinkTransport(std::shared_ptr<SimLink> link) : m_link(std::move(link))
{
    ++m_link->created;
}

win::WORD CSimLinkTransport::Open()
{
    ++m_link->opens;
    // Each Open clears the selection; it fails when failOpen is set or the converter reports its
    // link down, leaving the port closed.
    m_link->selected = ONDINE_NO_CONNECTION;
    if (m_link->failOpen || !m_link->converter->IsLinkUp())
    {
        m_link->open = false;
        return RESULT_FAILED;
    }
    m_link->open = true;
    return RESULT_OK;
}

win::WORD CSimLinkTransport::Close()
{
    ++m_link->closes;
    m_link->open = false;
    m_link->selected = ONDINE_NO_CONNECTION;
    // Clearing the inbox drops unread bytes, and deliveries scheduled afterwards are discarded
    // while the port stays closed.
    m_link->inbox.clear();
    return RESULT_OK;
}

bool CSimLinkTransport::IsOpen()
{
    return m_link->open;
}

win::WORD CSimLinkTransport::GetNumConnections(win::WORD* count)
{
    *count = m_link->connections;
    return RESULT_OK;
}

win::WORD CSimLinkTransport::SelectConnection(win::WORD index)
{
    // Selecting a valid index also opens the port, so it works without a prior Open; failOpen
    // makes it fail too.
    if (index >= m_link->connections || m_link->failOpen)
    {
        return RESULT_FAILED;
    }
    m_link->open = true;
    m_link->selected = index;
    return RESULT_OK;
}

win::WORD CSimLinkTransport::GetSelectedConnection(win::WORD* index)
{
    *index = m_link->selected;
    return RESULT_OK;
}

win::WORD CSimLinkTransport::GetConnectionName(win::WORD index, char* name, int size)
{
    if (index >= m_link->connections)
    {
        return RESULT_FAILED;
    }
    win::FormatBounded(name, static_cast<std::size_t>(size), "%s", m_link->name.c_str());
    return RESULT_OK;
}

win::WORD CSimLinkTransport::Write(const win::BYTE* data, int length)
{
    if (!m_link->open || m_link->failWrite)
    {
        return RESULT_FAILED;
    }
    // The frame is recorded with its tick before it is handed to the converter, so the record
    // exists even if the converter refuses it.
    m_link->written.push_back({win::GetTickCount(), std::vector<win::BYTE>(data, data + length)});
    // Arrival lies 320 µs per byte ahead: a 152-byte frame arrives 48,640 µs after now.
    const win::Micros arrival =
        win::GetClock().Now() + WIRE_MICROS_PER_BYTE * static_cast<win::Micros>(length);
    m_link->converter->ReceiveBytes(data, static_cast<std::size_t>(length), arrival);
    return RESULT_OK;
}

win::WORD CSimLinkTransport::Read(win::BYTE* buffer, int size, int* received)
{
    *received = 0;
    if (!m_link->open)
    {
        return RESULT_FAILED;
    }
    // Hands over the smallest of the caller's size, readChunk and the inbox length; with readChunk
    // 4, 10 bytes waiting and size 64, four bytes move and six stay.
    const int count = std::min({size, m_link->readChunk, static_cast<int>(m_link->inbox.size())});
    std::copy_n(m_link->inbox.begin(), count, buffer);
    m_link->inbox.erase(m_link->inbox.begin(), m_link->inbox.begin() + count);
    *received = count;
    return RESULT_OK;
}

void SetLinks(std::shared_ptr<SimLink> infrared, std::shared_ptr<SimLink> midi)
{
    g_infrared = std::move(infrared);
    g_midi = std::move(midi);
}

COndineInterface* SimTransportFactory(win::WORD connectionType)
{
    // Every connection type other than infrared maps to the MIDI link; an unset link yields
    // nullptr instead of a transport.
    const std::shared_ptr<SimLink>& link = connectionType == CONNECTION_TYPE_IRDA ? g_infrared : g_midi;
    return link ? new CSimLinkTransport(link) : nullptr;
}

sim::ConverterConfig QuietConfig(win::BYTE firmwareRev, win::BYTE vslot)
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    config.firmwareRev = firmwareRev;
    config.vslotDeviceId = vslot;
    config.metersMoving = false;
    return config;
}

std::vector<MessageBoxRecord>& MessageBoxes()
{
    // One list shared by all tests in the process; the RemoteTest constructor clears it.
    static std::vector<MessageBoxRecord> boxes;
    return boxes;
}

void ServiceFor(COndineRemote& remote, win::DWORD ms)
{
    const win::DWORD start = win::GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across tick wrap-around; each pass
    // services once and then sleeps 1 ms.
    while (win::GetTickCount() - start < ms)
    {
        remote.Service();
        win::Sleep(1);
    }
}

RemoteTest::RemoteTest(const sim::ConverterConfig& config) : midi(std::make_shared<SimLink>(config))
{
    // Links and factory are set before the remote is constructed, so they are in place for
    // anything it creates.
    SetLinks(nullptr, midi);
    COndineRemote::SetTransportFactory(&SimTransportFactory);
    MessageBoxes().clear();
    // The real message boxes run; each is recorded and answered with its default button.
    boxes.chooser = [](const win::MessageBoxInfo& info)
    {
        MessageBoxes().push_back({info.text, info.caption, info.type});
        return info.defaultButton;
    };
    remote = std::make_unique<COndineRemote>();
}

RemoteTest::~RemoteTest()
{
    // The remote is destroyed first, while the factory and links are still set; only then are the
    // globals cleared.
    remote.reset();
    COndineRemote::SetTransportFactory(nullptr);
    SetLinks(nullptr, nullptr);
}

void RemoteTest::Connect()
{
    // Throwing from the fixture's constructor fails the test before its body runs.
    if (remote->Open() != RESULT_OK)
    {
        throw std::runtime_error("Open failed");
    }
    if (remote->SelectConnection(0) != RESULT_OK)
    {
        throw std::runtime_error("SelectConnection failed");
    }
}

} // namespace remote_test
