#pragma once

// The messages between simhw and its clients on a Unix stream socket. Every frame is a 16-byte
// header (magic, type, reserved zero, payload length, request id) followed by a payload of at
// most MAX_PAYLOAD bytes. The fields each type carries are listed once in a table, so encoding
// and decoding follow the same description; every field is read with its bound and a payload
// with bytes left over or missing is malformed.
//
// Requests carry an id the reply repeats; notices from simhw carry 0, except the completion of
// a pending device request, which carries the id of the request it completes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace sim::simhw
{

constexpr std::uint32_t FRAME_MAGIC = 0x57484D53; // "SMHW"
// 2: a client that said hello may offer shared rings (OfferRings).
constexpr std::uint32_t PROTOCOL_VERSION = 2;
constexpr std::size_t HEADER_SIZE = 16;
// Large enough for the biggest mixer request (1024 controls of 148 bytes); nothing legitimate
// comes near it otherwise.
constexpr std::uint32_t MAX_PAYLOAD = 256 * 1024;
constexpr std::size_t MAX_TEXT = 1024;
constexpr std::size_t MAX_DATA = MAX_PAYLOAD - 64;
constexpr std::size_t MAX_LIST = 256;

enum class MsgType : std::uint16_t
{
    // client -> simhw
    Hello = 1,
    DeviceOpen = 2,
    DeviceClose = 3,
    DeviceIoControl = 4,
    MidiOpenInput = 5,
    MidiOpenOutput = 6,
    MidiClose = 7,
    MidiTransmit = 8,
    MidiAbort = 9,
    IrdaDiscover = 10,
    IrdaQuery = 11,
    IrdaConnect = 12,
    IrdaTransmit = 13,
    IrdaClose = 14,
    MixerCall = 15,
    Status = 16,
    Log = 17,
    Stop = 18,
    // The region of SharedRings.h, as a descriptor passed with the frame's first byte. From
    // simhw's Reply on, everything both ways goes through the rings; the socket carries wake
    // bytes only.
    OfferRings = 19,

    // simhw -> client
    Reply = 0x80,
    Refused = 0x81,
    IoCompleted = 0x82,
    EventSignalled = 0x83,
    InterfaceArrived = 0x84,
    InterfaceRemoved = 0x85,
    MidiReceived = 0x86,
    IrdaReceived = 0x88,
    IrdaSent = 0x89,
    IrdaEnded = 0x8A,
};

// Every field any message has; a type carries the subset its schema lists, in that order.
// Numbers are little-endian 32-bit, text and data a 32-bit length and the bytes.
struct Message
{
    MsgType type = MsgType::Hello;
    std::uint32_t id = 0;

    std::uint32_t handle = 0; // a device file, MIDI or infrared connection of this client
    std::uint32_t code = 0;   // a device-control code, MIDI port, infrared device or mixer call
    std::uint32_t size = 0;   // output size wanted, or a query's flags
    std::uint32_t status = 0; // a result code
    std::uint32_t count = 0;  // bytes reported, or a sequence number
    std::uint32_t device = 0; // mixer device, or a flag (nine-wire, reset)
    std::string text;
    std::string text2;
    std::vector<win::BYTE> data;
    std::vector<win::BYTE> data2;
};

// Type name for logs ("DeviceIoControl"), or null for an unknown type.
const char* TypeName(MsgType type);
bool IsKnownType(std::uint16_t type);
// A notice the client polls for rather than waits for: MIDI input, which the platform's ports
// hand over only when a program looks. It may lie in a client's ring until one of its threads
// wakes anyway; anything else is urgent and wakes the client.
constexpr bool IsPolledNotice(MsgType type)
{
    return type == MsgType::MidiReceived;
}

std::string EncodeMessage(const Message& message);

enum class FrameCheck
{
    NeedMore,
    Complete,
    Malformed,
};
// Whether the bytes begin with a whole frame; on Complete, frameSize is its size. A bad magic,
// unknown type, non-zero reserved field or a length above MAX_PAYLOAD is Malformed; why says so.
FrameCheck CheckFrame(const std::string& received, std::size_t& frameSize, std::string* why = nullptr);
// Decodes one whole frame; nullopt (with why) when it or its payload is malformed.
std::optional<Message> DecodeMessage(const std::string& frame, std::string* why = nullptr);

// --- what simhw tells a client about its world when it says hello

struct WirePort
{
    std::string name;
    win::WORD technology = 0;
    win::WORD manufacturerId = 0;
    win::WORD productId = 0;
    win::UINT driverVersion = 0;
};

struct WireInterface
{
    win::GUID interfaceClass{};
    std::string path;
};

struct WireLibrary
{
    bool present = false;
    bool reportsNoDevices = false;
    std::vector<std::string> missingEntries;
};

struct WorldInfo
{
    std::vector<std::string> controlDevices;
    std::vector<WireInterface> interfaces;
    std::vector<WirePort> midiInputs;
    std::vector<WirePort> midiOutputs;
    bool hasMixer = false;
    WireLibrary makerLibrary;
    WireLibrary systemLibrary;
};

std::vector<win::BYTE> EncodeWorldInfo(const WorldInfo& info);
std::optional<WorldInfo> DecodeWorldInfo(const std::vector<win::BYTE>& data);

// An infrared device list and one information-base attribute, as the infrared requests carry.
struct WireIrdaDevice
{
    win::DWORD id = 0;
    std::string name;
    win::BYTE hints1 = 0;
    win::BYTE hints2 = 0;
    win::BYTE charSet = 0;
};
std::vector<win::BYTE> EncodeIrdaDevices(const std::vector<WireIrdaDevice>& devices);
std::optional<std::vector<WireIrdaDevice>> DecodeIrdaDevices(const std::vector<win::BYTE>& data);

struct WireIasAttribute
{
    win::ULONG type = 0;
    win::LONG integer = 0;
    std::vector<win::BYTE> octets;
    std::string userString;
    win::ULONG charSet = 0;
};
std::vector<win::BYTE> EncodeIasAttribute(const WireIasAttribute& attribute);
std::optional<WireIasAttribute> DecodeIasAttribute(const std::vector<win::BYTE>& data);

// The mixer calls a client forwards (Message::code of a MixerCall).
enum class MixerOp : std::uint32_t
{
    DeviceCount = 1,
    GetDevCaps = 2,
    Open = 3,
    Close = 4,
    GetLineInfo = 5,
    GetLineControls = 6,
    GetControlDetails = 7,
    SetControlDetails = 8,
};

} // namespace sim::simhw
