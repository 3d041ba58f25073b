// simhw's server in this process with clients over real sockets: one driver state and one set
// of ports for every client, notices where they belong, and a server that survives clients
// that break the protocol or die half-way through a request.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "converter_link/SysExProtocol.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/base/LastError.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/mixer/MmSystem.h"
#include "sim/simhw/SharedRings.h"
#include "sim/simhw/SimHwSocket.h"
#include "sim/simhw/tests/SimHwTestSupport.h"

namespace sim::simhw
{
namespace
{

using testing::Link;
using testing::ServedWorld;
using testing::TestClient;

const std::string CONTROL = std::string("\\\\.\\") + KIV_DRIVER_GUID_TEXT;

template <class Record> std::vector<win::BYTE> Bytes(const Record& record)
{
    const auto* p = reinterpret_cast<const win::BYTE*>(&record);
    return std::vector<win::BYTE>(p, p + sizeof record);
}

template <class Record> Record As(const std::vector<win::BYTE>& bytes)
{
    Record record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

std::vector<win::BYTE> Dword(win::DWORD v)
{
    return Bytes(v);
}

TEST(ServerTest, TwoClientsShareOneDriverAndEachHearsItsOwnEvents)
{
    ServedWorld served;
    TestClient panel(served.path, "KIV_CPL");
    TestClient host(served.path, "asio_host");
    ASSERT_EQ(panel.info.controlDevices, std::vector<std::string>{KIV_DRIVER_GUID_TEXT});
    ASSERT_EQ(panel.info.midiOutputs.size(), 1u);
    EXPECT_EQ(panel.info.midiOutputs[0].name, "Ondine MIDI Out");

    const std::uint32_t panelFile = panel.Open(CONTROL);
    const std::uint32_t hostFile = host.Open(CONTROL);
    ASSERT_NE(panelFile, 0u);
    ASSERT_NE(hostFile, 0u);
    // The panel's event value is its own; simhw registers one of its own in its place.
    EXPECT_EQ(panel.Io(panelFile, IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Dword(0x1234), 0).status, 0u);

    _KIV_BUFFER_DEPTH depth{2000, 0, 0, 0};
    EXPECT_EQ(host.Io(hostFile, IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(depth), 0).status, 0u);

    Message read = panel.Io(panelFile, IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, {}, sizeof(_KIV_BUFFER_DEPTH));
    ASSERT_EQ(read.status, 0u);
    EXPECT_EQ(read.count, sizeof(_KIV_BUFFER_DEPTH));
    EXPECT_EQ(As<_KIV_BUFFER_DEPTH>(read.data).CurrentDepth, 2000u) << "one driver for both processes";

    EXPECT_EQ(panel.WaitNotice(MsgType::EventSignalled).handle, panelFile);
    Message event = panel.Io(panelFile, IOCTL_KIV_GET_NEXT_EVENT, {}, sizeof(_KIV_DRIVER_EVENT));
    ASSERT_EQ(event.status, 0u);
    EXPECT_EQ(As<_KIV_DRIVER_EVENT>(event.data).EventType, EvtType_AsioBufferSizeChanged);
    EXPECT_EQ(host.NoticeCount(MsgType::EventSignalled), 0u) << "the host registered no event";

    // A refusal of the driver reaches the client with its error and no output.
    depth.CurrentDepth = 1001;
    Message refused = host.Io(hostFile, IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(depth), 0);
    EXPECT_EQ(refused.status, win::ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(refused.data.empty());
}

TEST(ServerTest, PendingInterfaceRequestsCompleteUnderTheirRequestId)
{
    ServedWorld served;
    TestClient client(served.path);
    ASSERT_EQ(client.info.interfaces.size(), 1u);
    const std::uint32_t file = client.Open(client.info.interfaces[0].path);
    ASSERT_NE(file, 0u);

    const std::uint32_t id = client.Link().NextId();
    Message pending = client.Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION), id);
    EXPECT_EQ(pending.status, win::ERROR_IO_PENDING);
    Message done = client.WaitNotice(MsgType::IoCompleted);
    EXPECT_EQ(done.id, id);
    EXPECT_EQ(done.status, 0u);
    ASSERT_GE(done.data.size(), 2u);
    EXPECT_EQ(done.data[0], 2);
    EXPECT_EQ(done.data[1], 14);

    // Removing the card's interface in simhw's world tells every client, and the open handle
    // then fails as disconnected.
    served.Server().Post([&] { served.World().FireWire()->RemoveDeviceInterface(1); });
    EXPECT_EQ(client.WaitNotice(MsgType::InterfaceRemoved).text, client.info.interfaces[0].path);
    EXPECT_EQ(client.Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).status,
              win::ERROR_DEVICE_NOT_CONNECTED);
    served.Server().Post([&] { served.World().FireWire()->AddDeviceInterface(1); });
    EXPECT_EQ(client.WaitNotice(MsgType::InterfaceArrived).text, client.info.interfaces[0].path);
}

TEST(ServerTest, TheLogKeepsTheNewestEntriesAndIsReadWholeInPieces)
{
    ServedWorld served;
    TestClient client(served.path);
    const std::uint32_t file = client.Open(CONTROL);
    ASSERT_NE(file, 0u);
    // Requests with input, so the kept log needs more than one frame.
    const std::size_t requests = LOG_RING_CAPACITY + 100;
    const _KIV_BUFFER_DEPTH depth{2000, 0, 0, 0};
    for (std::size_t i = 0; i < requests; ++i)
    {
        ASSERT_EQ(client.Io(file, IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(depth), 0).status, 0u);
    }

    Message ask;
    ask.type = MsgType::Log;
    std::string text;
    std::size_t pieces = 0;
    do
    {
        ask.count = static_cast<std::uint32_t>(text.size());
        Message piece = client.Call(ask);
        ASSERT_EQ(piece.type, MsgType::Reply);
        ASSERT_FALSE(piece.data.empty());
        ASSERT_LE(piece.data.size(), MAX_DATA);
        text.append(piece.data.begin(), piece.data.end());
        ++pieces;
        ASSERT_LE(text.size(), piece.count);
        if (text.size() == piece.count)
        {
            break;
        }
    } while (pieces < 100);
    EXPECT_GT(pieces, 1u) << "the log is larger than one frame";

    std::size_t kept = 0;
    for (std::size_t at = text.find("SetAsioBufferDepth"); at != std::string::npos;
         at = text.find("SetAsioBufferDepth", at + 1))
    {
        ++kept;
    }
    EXPECT_EQ(kept, LOG_RING_CAPACITY);
    EXPECT_NE(text.find("--- FireWire driver (the last " + std::to_string(LOG_RING_CAPACITY) + " entries; " +
                        std::to_string(requests - LOG_RING_CAPACITY) + " before them are not kept)"),
              std::string::npos)
        << text.substr(0, 300);
    EXPECT_EQ(text.back(), '\n') << "no entry is cut";

    // A piece asked for past the end is empty rather than refused.
    ask.count = static_cast<std::uint32_t>(text.size() + 10);
    EXPECT_TRUE(client.Call(ask).data.empty());
}

Message MidiOpen(TestClient& client, MsgType type, win::UINT port)
{
    Message open;
    open.type = type;
    open.code = port;
    return client.Call(open);
}

TEST(ServerTest, MidiPortsAreExclusiveAcrossClientsAndCarryBytesToTheConverter)
{
    ServedWorld served;
    TestClient ondine(served.path, "Ondine");
    TestClient extension(served.path, "asio_host");

    Message out = MidiOpen(ondine, MsgType::MidiOpenOutput, 0);
    Message in = MidiOpen(ondine, MsgType::MidiOpenInput, 0);
    ASSERT_EQ(out.status, win::MMSYSERR_NOERROR);
    ASSERT_EQ(in.status, win::MMSYSERR_NOERROR);
    EXPECT_EQ(MidiOpen(extension, MsgType::MidiOpenOutput, 0).status, win::MMSYSERR_ALLOCATED);
    EXPECT_EQ(MidiOpen(extension, MsgType::MidiOpenInput, 0).status, win::MMSYSERR_ALLOCATED);
    EXPECT_EQ(MidiOpen(extension, MsgType::MidiOpenOutput, 7).status, win::MMSYSERR_BADDEVICEID);

    // Bytes for the output go out on simhw's wire and reach the converter as they were written;
    // no word of their sending comes back (the client counts the wire time itself).
    Message transmit;
    transmit.type = MsgType::MidiTransmit;
    transmit.handle = out.handle;
    transmit.count = 9;
    std::shared_ptr<SimConverter> converter = served.World().Converter(DEFAULT_CONVERTER_NAME);
    ASSERT_TRUE(converter);
    served.Settle();
    converter->ClearLog();
    const std::vector<win::BYTE> request = {0xF0, 0x00, 0x20, 0x0D, 0x10, 0x00, 0x01, 0xF7};
    transmit.data = request;
    ASSERT_TRUE(ondine.Link().Post(transmit));
    // They reach the converter once the wire has carried them.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<FrameLogEntry> log;
    while (log.empty() && std::chrono::steady_clock::now() < limit)
    {
        served.Settle();
        log = converter->Log();
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].bytes, request) << "the bytes reach the converter as sent";

    // The holder lets go: the port is the other client's to take.
    Message close;
    close.type = MsgType::MidiClose;
    close.handle = out.handle;
    ASSERT_TRUE(ondine.Link().Post(close));
    served.Settle();
    EXPECT_EQ(MidiOpen(extension, MsgType::MidiOpenOutput, 0).status, win::MMSYSERR_NOERROR);
}

// Writes bytes on a raw socket and reads until simhw closes it; returns what it answered.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    std::string error;
    int fd = ConnectSocket(path, error);
    EXPECT_GE(fd, 0) << error;
    EXPECT_TRUE(WriteAll(fd, bytes));
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
    {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST(ServerTest, MalformedRequestsAreRefusedAndLoggedAndTheServerServesOn)
{
    ServedWorld served;
    TestClient bystander(served.path);
    const std::uint32_t file = bystander.Open(CONTROL);

    // A broken header cannot be resynchronised: refused, then the connection is closed.
    std::string answer = RawExchange(served.path, "GET / HTTP/1.0\r\n\r\n");
    std::optional<Message> refused = DecodeMessage(answer);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->type, MsgType::Refused);
    EXPECT_NE(refused->text.find("bad magic"), std::string::npos);

    Message huge;
    huge.type = MsgType::DeviceIoControl;
    std::string oversized = EncodeMessage(huge);
    const std::uint32_t length = MAX_PAYLOAD + 1;
    std::memcpy(oversized.data() + 8, &length, sizeof length);
    answer = RawExchange(served.path, oversized);
    refused = DecodeMessage(answer);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("above the limit"), std::string::npos) << refused->text;

    // A well-framed request whose payload is wrong is refused by its id; the link stays usable.
    Message open;
    open.type = MsgType::DeviceOpen;
    open.id = 41;
    std::string frame = EncodeMessage(open) + "junk";
    const std::uint32_t payload = static_cast<std::uint32_t>(frame.size() - HEADER_SIZE);
    std::memcpy(frame.data() + 8, &payload, sizeof payload);
    Message statusRequest;
    statusRequest.type = MsgType::Status;
    statusRequest.id = 42;
    std::string error;
    int fd = ConnectSocket(served.path, error);
    ASSERT_GE(fd, 0) << error;
    ASSERT_TRUE(WriteAll(fd, frame + EncodeMessage(statusRequest)));
    std::vector<Message> answers;
    std::string in;
    char buffer[4096];
    while (answers.size() < 2)
    {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << "the connection stays open";
        in.append(buffer, static_cast<std::size_t>(n));
        std::size_t size = 0;
        while (CheckFrame(in, size) == FrameCheck::Complete)
        {
            answers.push_back(DecodeMessage(in.substr(0, size)).value_or(Message{}));
            in.erase(0, size);
        }
    }
    ::close(fd);
    EXPECT_EQ(answers[0].type, MsgType::Refused);
    EXPECT_EQ(answers[0].id, 41u);
    EXPECT_EQ(answers[1].type, MsgType::Reply);
    EXPECT_EQ(answers[1].id, 42u);

    const std::vector<std::string> log = served.Server().ServerLog();
    const bool logged = std::any_of(log.begin(), log.end(),
                                    [](const std::string& line)
                                    { return line.find("malformed frame") != std::string::npos; });
    EXPECT_TRUE(logged);
    EXPECT_EQ(bystander.Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).status, 0u)
        << "other clients are not disturbed";
}

TEST(ServerTest, AClientKilledInTheMiddleOfARequestReleasesEverythingItHeld)
{
    ServedWorld served(DefaultWorldBuilder().FireWireInterfaceNeverCompletes());
    const std::string interfacePath = served.World().FireWire()->InterfacePaths().at(0);

    // What the doomed client sends, made before the fork: hello, both kinds of device handle,
    // a registered event, a request that stays pending, both MIDI ports, a status request to
    // know it all arrived, and then the first half of another request.
    std::string script;
    std::uint32_t id = 1;
    auto add = [&](Message m)
    {
        m.id = id++;
        script += EncodeMessage(m);
    };
    Message m;
    m.type = MsgType::Hello;
    m.code = PROTOCOL_VERSION;
    m.text = "doomed";
    add(m);
    m = Message{};
    m.type = MsgType::DeviceOpen;
    m.text = CONTROL;
    add(m); // handle 1
    m.text = interfacePath;
    add(m); // handle 2
    m = Message{};
    m.type = MsgType::DeviceIoControl;
    m.handle = 1;
    m.code = IOCTL_KIV_REGISTER_NOTIFICATION_EVENT;
    m.data = Dword(99);
    add(m);
    m = Message{};
    m.type = MsgType::DeviceIoControl;
    m.handle = 2;
    m.code = IOCTL_KIV_GET_DRIVER_VERSION;
    m.size = sizeof(_KIV_DRIVER_VERSION);
    add(m);
    m = Message{};
    m.type = MsgType::MidiOpenOutput;
    add(m);
    m.type = MsgType::MidiOpenInput;
    add(m);
    m = Message{};
    m.type = MsgType::Status;
    const std::uint32_t statusId = id;
    add(m);
    Message half;
    half.type = MsgType::DeviceIoControl;
    half.handle = 1;
    half.data.assign(64, 0);
    const std::string halfFrame = EncodeMessage(half).substr(0, 30);

    // This process plays the client up to the half-sent request; a child then takes the
    // connection over and is killed holding it. The child only waits: after a fork in a process
    // with threads it may not allocate (an allocator lock another thread held stays locked).
    std::string error;
    const int fd = ConnectSocket(served.path, error);
    ASSERT_GE(fd, 0) << error;
    ASSERT_TRUE(WriteAll(fd, script));
    std::string in;
    char buffer[4096];
    for (bool seen = false; !seen;)
    {
        pollfd readable{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 10000), 1) << "the requests were not answered";
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        in.append(buffer, static_cast<std::size_t>(n));
        std::size_t size = 0;
        while (CheckFrame(in, size) == FrameCheck::Complete)
        {
            std::optional<Message> reply = DecodeMessage(in.substr(0, size));
            seen = seen || (reply && reply->type == MsgType::Reply && reply->id == statusId);
            in.erase(0, size);
        }
    }
    ASSERT_TRUE(WriteAll(fd, halfFrame));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        for (;;)
        {
            ::pause();
        }
    }
    ::close(fd); // the child holds the only end now
    served.Settle();
    EXPECT_EQ(served.World().FireWire()->OpenHandleCount(), 1u);
    EXPECT_TRUE(win::SimMidiPorts::Instance().IsOutputOpen(0));

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    served.Settle();

    EXPECT_EQ(served.World().FireWire()->OpenHandleCount(), 0u);
    EXPECT_EQ(served.World().FireWire()->RegisteredHandleCount(), 0u);
    EXPECT_FALSE(win::SimMidiPorts::Instance().IsOutputOpen(0));
    EXPECT_FALSE(win::SimMidiPorts::Instance().IsInputOpen(0));
    const std::vector<std::string> log = served.Server().ServerLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& line)
                            {
                                return line.find("doomed") != std::string::npos &&
                                       line.find("in the middle of a request") != std::string::npos;
                            }));

    TestClient next(served.path);
    EXPECT_EQ(MidiOpen(next, MsgType::MidiOpenOutput, 0).status, win::MMSYSERR_NOERROR);
    const std::uint32_t file = next.Open(CONTROL);
    EXPECT_EQ(next.Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).status, 0u);
}

TEST(ServerTest, OverRingsEveryReplyComesAfterTheNoticesSentBeforeItBesideAClientOnTheSocket)
{
    ServedWorld served;
    TestClient panel(served.path, "KIV_CPL");
    TestClient host(served.path, "asio_host", Link::Socket);
    ASSERT_TRUE(panel.Link().UsesRings());
    ASSERT_FALSE(host.Link().UsesRings());

    const std::uint32_t panelFile = panel.Open(CONTROL);
    const std::uint32_t hostFile = host.Open(CONTROL);
    ASSERT_NE(panelFile, 0u);
    ASSERT_NE(hostFile, 0u);
    _KIV_BUFFER_DEPTH depth{2000, 0, 0, 0};
    ASSERT_EQ(host.Io(hostFile, IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(depth), 0).status, 0u);
    // A burst of requests, as a panel filling its lists makes them.
    for (int i = 0; i < 500; ++i)
    {
        Message read = panel.Io(panelFile, IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, {}, sizeof(_KIV_BUFFER_DEPTH));
        ASSERT_EQ(read.status, 0u);
        ASSERT_EQ(As<_KIV_BUFFER_DEPTH>(read.data).CurrentDepth, 2000u) << "one driver for both links";
    }

    // What simhw sent before a reply has been handled by the time the call returns, and the
    // socket's client hears the same; a request that completes later does so under its id.
    const std::string interfacePath = panel.info.interfaces.at(0).path;
    for (std::size_t round = 1; round <= 20; ++round)
    {
        served.Server().Post([&] { served.World().FireWire()->RemoveDeviceInterface(1); });
        served.Settle();
        EXPECT_EQ(panel.Open(interfacePath), 0u);
        EXPECT_EQ(panel.NoticeCount(MsgType::InterfaceRemoved), round);
        served.Server().Post([&] { served.World().FireWire()->AddDeviceInterface(1); });
        served.Settle();
        EXPECT_EQ(host.Io(hostFile, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).status, 0u);
        EXPECT_EQ(host.NoticeCount(MsgType::InterfaceArrived), round);
        const std::uint32_t file = panel.Open(interfacePath);
        ASSERT_NE(file, 0u);
        EXPECT_EQ(panel.NoticeCount(MsgType::InterfaceArrived), round);
        const std::uint32_t id = panel.Link().NextId();
        EXPECT_EQ(panel.Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION), id).status,
                  win::ERROR_IO_PENDING);
        EXPECT_EQ(panel.WaitNotice(MsgType::IoCompleted).id, id);
        Message close;
        close.type = MsgType::DeviceClose;
        close.handle = file;
        ASSERT_TRUE(panel.Link().Post(close));
    }
}

// A client that speaks the protocol by hand, to do what SimHwConnection never does.
class RawLink
{
public:
    explicit RawLink(const std::string& path)
    {
        std::string error;
        fd = ConnectSocket(path, error);
        EXPECT_GE(fd, 0) << error;
    }
    ~RawLink() { ::close(fd); }

    // The next frame on the socket; nullopt once simhw closed it (or after 10 s of silence).
    std::optional<Message> Next()
    {
        char buffer[4096];
        std::size_t size = 0;
        while (CheckFrame(in, size) != FrameCheck::Complete)
        {
            pollfd ready{fd, POLLIN, 0};
            const ssize_t n = ::poll(&ready, 1, 10000) == 1 ? ::recv(fd, buffer, sizeof buffer, 0) : 0;
            if (n <= 0)
            {
                return std::nullopt;
            }
            in.append(buffer, static_cast<std::size_t>(n));
        }
        std::optional<Message> message = DecodeMessage(in.substr(0, size));
        in.erase(0, size);
        return message;
    }
    std::optional<Message> Ask(Message request, int passed = -1)
    {
        const std::string frame = EncodeMessage(request);
        EXPECT_TRUE(passed < 0 ? WriteAll(fd, frame) : WriteAllWithDescriptor(fd, frame, passed));
        return Next();
    }
    // Sleeps on the socket as a ring's reader does, until woken (fails the test after 10 s).
    void Sleep(RingReader& ring)
    {
        if (ring.PrepareToSleep())
        {
            pollfd ready{fd, POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "simhw did not wake its reader";
            char wakes[256];
            ASSERT_GT(::recv(fd, wakes, sizeof wakes, MSG_DONTWAIT), 0) << "simhw went away";
        }
        ring.Woke();
    }

    int fd = -1;
    std::string in;
};

Message Request(MsgType type, std::uint32_t id)
{
    Message m;
    m.type = type;
    m.id = id;
    if (type == MsgType::Hello)
    {
        m.code = PROTOCOL_VERSION;
        m.text = "raw";
    }
    return m;
}

TEST(ServerTest, AClientReadingSlowlyThroughRingsGetsEveryAnswerInOrderAndOneLyingAboutItsRingIsDropped)
{
    ServedWorld served;
    TestClient bystander(served.path);
    RawLink raw(served.path);
    ASSERT_EQ(raw.Ask(Request(MsgType::Hello, 1)).value_or(Message{}).type, MsgType::Reply);
    int memory = -1;
    std::string error;
    std::unique_ptr<SharedRings> rings = SharedRings::Create(memory, error);
    ASSERT_TRUE(rings) << error;
    std::optional<Message> taken = raw.Ask(Request(MsgType::OfferRings, 2), memory);
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->type, MsgType::Reply) << taken->text;

    // Many more answers than the ring holds, asked at once and not read until simhw filled it:
    // the rest waits in simhw until the client made room, and then comes in order.
    const std::uint32_t asked = 8000;
    for (std::uint32_t id = 100; id < 100 + asked; ++id)
    {
        const std::string frame = EncodeMessage(Request(MsgType::Status, id));
        ASSERT_EQ(rings->Out().Put(frame), frame.size());
    }
    if (rings->Out().TakeSleeper())
    {
        SendWake(raw.fd);
    }
    served.Settle();
    RingReader& replies = rings->In();
    ASSERT_EQ(replies.Ready(), RING_CAPACITY);
    std::string bytes;
    std::size_t total = replies.Take(bytes, RING_CAPACITY);
    ASSERT_TRUE(replies.TakeWaitingProducer()) << "simhw waits for room";
    SendWake(raw.fd);
    std::uint32_t next = 100;
    while (next < 100 + asked && !::testing::Test::HasFailure())
    {
        std::size_t size = 0;
        while (CheckFrame(bytes, size) == FrameCheck::Complete)
        {
            std::optional<Message> reply = DecodeMessage(bytes.substr(0, size));
            bytes.erase(0, size);
            ASSERT_TRUE(reply);
            ASSERT_EQ(reply->type, MsgType::Reply);
            ASSERT_EQ(reply->id, next++);
        }
        const std::size_t more = replies.Take(bytes, RING_CAPACITY);
        total += more;
        if (more > 0 && replies.TakeWaitingProducer())
        {
            SendWake(raw.fd);
        }
        if (more == 0 && next < 100 + asked)
        {
            raw.Sleep(replies);
        }
    }
    EXPECT_EQ(next, 100 + asked);
    EXPECT_GT(total, 2 * RING_CAPACITY);
    EXPECT_FALSE(replies.Broken());

    // The client then claims to have written more than its ring holds: simhw drops it, says
    // why in its log, and serves the others on.
    void* raw_ = ::mmap(nullptr, RINGS_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    ASSERT_NE(raw_, MAP_FAILED);
    RingsHeader& words = *static_cast<RingsHeader*>(raw_);
    std::atomic_ref(words.requests.head).fetch_add(RING_CAPACITY + 1);
    SendWake(raw.fd);
    EXPECT_FALSE(raw.Next()) << "simhw closes the link";
    ::munmap(raw_, RINGS_REGION_SIZE);
    ::close(memory);
    const std::vector<std::string> log = served.Server().ServerLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& line)
                            {
                                return line.find("(raw, pid 0) broke its shared ring (the writer's index went") !=
                                       std::string::npos;
                            }));
    EXPECT_EQ(bystander.Call(Request(MsgType::Status, 0)).type, MsgType::Reply);
}

TEST(ServerTest, AClientAsleepForUrgentFramesIsLeftToFindMidiInputAndWokenForTheAnswerAfterIt)
{
    ServedWorld served;
    RawLink raw(served.path);
    ASSERT_EQ(raw.Ask(Request(MsgType::Hello, 1)).value_or(Message{}).type, MsgType::Reply);
    Message open = Request(MsgType::MidiOpenInput, 2);
    const std::optional<Message> input = raw.Ask(open);
    open = Request(MsgType::MidiOpenOutput, 3);
    const std::optional<Message> output = raw.Ask(open);
    ASSERT_TRUE(input && output);
    ASSERT_EQ(input->status, 0u);
    ASSERT_EQ(output->status, 0u);
    int memory = -1;
    std::string error;
    std::unique_ptr<SharedRings> rings = SharedRings::Create(memory, error);
    ASSERT_TRUE(rings) << error;
    ASSERT_EQ(raw.Ask(Request(MsgType::OfferRings, 4), memory).value_or(Message{}).type, MsgType::Reply);
    ::close(memory);
    auto post = [&](const Message& request)
    {
        ASSERT_EQ(rings->Out().Put(EncodeMessage(request)), EncodeMessage(request).size());
        if (rings->Out().TakeSleeper())
        {
            SendWake(raw.fd);
        }
    };

    // Asleep for urgent frames, the client is not woken by the converter's answer on MIDI.
    RingReader& replies = rings->In();
    ASSERT_TRUE(replies.PrepareToSleep(WakeFor::Urgent));
    ShortFrame ask{};
    ASSERT_TRUE(MakeStatusRequest(0, 0, ask));
    Message transmit = Request(MsgType::MidiTransmit, 0);
    transmit.handle = output->handle;
    transmit.data.assign(ask.begin(), ask.end());
    post(transmit);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replies.Ready() == 0 && std::chrono::steady_clock::now() < limit)
    {
        served.Settle();
    }
    ASSERT_GT(replies.Ready(), 0u) << "the answer came";
    served.Settle();
    char wake = 0;
    EXPECT_LT(::recv(raw.fd, &wake, 1, MSG_DONTWAIT), 0) << "no wake byte for MIDI input";

    // The answer to a request wakes it, and comes after the input.
    post(Request(MsgType::Status, 5));
    pollfd ready{raw.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "simhw did not wake its reader for the answer";
    replies.Woke();
    std::string bytes;
    std::vector<MsgType> types;
    while (types.size() < 2 && std::chrono::steady_clock::now() < limit)
    {
        served.Settle();
        replies.Take(bytes, RING_CAPACITY);
        std::size_t size = 0;
        while (CheckFrame(bytes, size) == FrameCheck::Complete)
        {
            types.push_back(DecodeMessage(bytes.substr(0, size)).value_or(Message{}).type);
            bytes.erase(0, size);
        }
    }
    EXPECT_EQ(types, (std::vector<MsgType>{MsgType::MidiReceived, MsgType::Reply}));
}

TEST(ServerTest, AnOfferOfRingsSimhwCannotTakeIsRefusedAndTheLinkGoesOnOverTheSocket)
{
    ServedWorld served;
    RawLink raw(served.path);
    ASSERT_EQ(raw.Ask(Request(MsgType::Hello, 1)).value_or(Message{}).type, MsgType::Reply);
    const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC);
    ASSERT_EQ(::ftruncate(unsealed, static_cast<off_t>(RINGS_REGION_SIZE)), 0);
    struct Case
    {
        const char* name;
        int passed;
        const char* refusal;
    };
    const Case cases[] = {
        {"no descriptor", -1, "no shared memory came with the offer"},
        {"memory that may shrink", unsealed, "not sealed against shrinking"},
    };
    std::uint32_t id = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<Message> answer = raw.Ask(Request(MsgType::OfferRings, id++), c.passed);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->type, MsgType::Refused);
        EXPECT_NE(answer->text.find(c.refusal), std::string::npos) << answer->text;
        std::optional<Message> status = raw.Ask(Request(MsgType::Status, id++));
        ASSERT_TRUE(status) << "the link stands";
        EXPECT_EQ(status->type, MsgType::Reply);
        EXPECT_NE(std::string(status->data.begin(), status->data.end()).find("(raw, pid 0)"), std::string::npos);
    }
    ::close(unsealed);
}

// The runtime folder is removed under a running simhw and another simhw starts in its place:
// the first serves the client it has, ends once that client has left (nobody can reach it any
// more), and its end leaves the newcomer's socket where it is.
TEST(ServerTest, ASimhwWhoseSocketIsGoneEndsAfterItsLastClientAndLeavesItsSuccessorsSocket)
{
    int successor = -1;
    {
        ServedWorld served;
        const std::string path = served.path;
        std::optional<TestClient> client(std::in_place, path);
        const std::uint32_t file = client->Open(CONTROL);
        ASSERT_NE(file, 0u);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        std::string error;
        successor = ListenSocket(path, error);
        ASSERT_GE(successor, 0) << error;
        EXPECT_EQ(client->Io(file, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).status, 0u)
            << "the client it has is still served";

        client.reset();
        auto stopped = [&]
        {
            const std::vector<std::string> log = served.Server().ServerLog();
            return std::any_of(log.begin(), log.end(),
                               [](const std::string& line) { return line.find("simhw: stopped") != std::string::npos; });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stopped() && std::chrono::steady_clock::now() < deadline)
        {
            ::poll(nullptr, 0, 10);
        }
        EXPECT_TRUE(stopped()) << "a simhw nobody can reach ends by itself";
    }
    std::string error;
    const int probe = ConnectSocket(SocketPath(), error);
    EXPECT_GE(probe, 0) << "the successor's socket is left to it: " << error;
    if (probe >= 0)
    {
        ::close(probe);
    }
    ::close(successor);
}

// Out of descriptors, simhw cannot take a client that connects: it says so once and leaves the
// connection waiting instead of spinning on it, and takes it once a descriptor is free again.
TEST(ServerTest, AClientSimhwHasNoDescriptorForWaitsWithoutSimhwSpinningAndIsTakenLater)
{
    ServedWorld served;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The process's descriptors are used up but one, which the connecting client takes.
    std::vector<int> fillers;
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
    {
        fillers.push_back(fd);
    }
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());
    fillers.pop_back();
    std::string error;
    const int waiting = ConnectSocket(served.path, error);
    ASSERT_GE(waiting, 0) << error;

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    ::poll(nullptr, 0, 500);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    auto ms = [](const rusage& r)
    { return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000; };
    EXPECT_LT(ms(after) - ms(before), 150) << "simhw spins on a connection it cannot take";

    for (int fd : fillers)
    {
        ::close(fd);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    const std::vector<std::string> log = served.Server().ServerLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line)
                            { return line.find("cannot take a new client for now") != std::string::npos; }),
              1);
    ::close(waiting);
    TestClient later(served.path);
    EXPECT_NE(later.Open(CONTROL), 0u) << "simhw takes clients again";
}

} // namespace
} // namespace sim::simhw
