#pragma once

// A transport for the register-protocol converter's tests, wired to the simulated converter: what
// the host writes reaches the unit after the wire time of a MIDI cable, and what the unit sends
// lands in the transport's inbox after its own wire time. The link's state outlives the transport
// object, which the converter object creates through its factory and deletes itself.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "converter_link/OndineInterface.h"
#include "converter_link/OndineRemote.h"
#include "converter_link/SysExProtocol.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/testing/VirtualTime.h"
#include "sim/converter/SimConverter.h"

namespace remote_test
{

struct HostFrameRecord
{
    win::DWORD tick = 0;
    std::vector<win::BYTE> bytes;
};

struct SimLink
{
    explicit SimLink(const sim::ConverterConfig& config);
    ~SimLink();

    std::shared_ptr<sim::SimConverter> converter;
    std::string name = "Sim MIDI Out 1";
    win::WORD connections = 1;
    bool open = false;
    win::WORD selected = ONDINE_NO_CONNECTION;
    // Faults of the link itself.
    bool failOpen = false;
    bool failWrite = false;
    // Bytes a single Read hands over at most (a MIDI buffer, or a slow socket).
    int readChunk = 4096;

    int created = 0;
    int opens = 0;
    int closes = 0;
    std::deque<win::BYTE> inbox;
    std::vector<HostFrameRecord> written;

    // Bytes from the peer, arriving now.
    void Inject(const std::vector<win::BYTE>& bytes);
    // Status requests and register writes the host sent from record index from on.
    std::vector<std::pair<win::WORD, win::WORD>> Requests(std::size_t from = 0) const;
    std::vector<std::pair<win::WORD, win::BYTE>> Writes(std::size_t from = 0) const;
    std::vector<win::BYTE> Commands(std::size_t from = 0) const;

    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

class CSimLinkTransport : public COndineInterface
{
public:
    explicit CSimLinkTransport(std::shared_ptr<SimLink> link);

    win::WORD Open() override;
    win::WORD Close() override;
    bool IsOpen() override;
    win::WORD GetNumConnections(win::WORD* count) override;
    win::WORD SelectConnection(win::WORD index) override;
    win::WORD GetSelectedConnection(win::WORD* index) override;
    win::WORD GetConnectionName(win::WORD index, char* name, int size) override;
    win::WORD Write(const win::BYTE* data, int length) override;
    win::WORD Read(win::BYTE* buffer, int size, int* received) override;

private:
    std::shared_ptr<SimLink> m_link;
};

// What the factory hands out: a transport on this link for each kind, or none.
void SetLinks(std::shared_ptr<SimLink> infrared, std::shared_ptr<SimLink> midi);
COndineInterface* SimTransportFactory(win::WORD connectionType);

// A converter with a card that needs no FireWire driver, the extended mixer and no moving meters.
sim::ConverterConfig QuietConfig(win::BYTE firmwareRev = 20, win::BYTE vslot = VSLOT_ID_VX_HD);

// Message boxes the converter showed (RemoteTest answers them with their default button).
struct MessageBoxRecord
{
    std::string text;
    std::string caption;
    win::UINT type = 0;
};
std::vector<MessageBoxRecord>& MessageBoxes();

// Calls Service as a 1-ms timer would, for ms of clock time.
void ServiceFor(COndineRemote& remote, win::DWORD ms);

// The fixture most tests use: a virtual clock, one converter on a MIDI link, the factory set.
class RemoteTest
{
public:
    explicit RemoteTest(const sim::ConverterConfig& config = QuietConfig());
    ~RemoteTest();

    // Open and select connection 0.
    void Connect();
    std::size_t Mark() const { return midi->written.size(); }

    win::testing::VirtualTime time;
    win::testing::MessageBoxAnswerer boxes;
    std::shared_ptr<SimLink> midi;
    std::unique_ptr<COndineRemote> remote;
};

} // namespace remote_test
