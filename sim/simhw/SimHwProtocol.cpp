/*
 * Encodes and decodes simhw frames from one table that lists, for each message type, its fields in
 * wire order: EncodeMessage walks a type's fields through Writer, and DecodeMessage walks the same
 * list through Reader, so both sides stay in step. Writer appends little-endian numbers and
 * length-prefixed runs; Reader reads them back from a fixed buffer, failing at the first field
 * that is cut short or above its bound. CheckFrame judges a growing receive buffer header first
 * and then payload, and DecodeMessage accepts exactly one whole frame with no payload bytes left
 * over. The world-info, infrared device list and attribute payloads are packed into data fields
 * with the same Writer and Reader helpers.
 */
#include "sim/simhw/SimHwProtocol.h"

#include <cstring>
#include <initializer_list>

namespace sim::simhw
{

namespace
{

// Each value names one Message member; Handle through Device travel as 32-bit numbers, Text and
// Text2 as runs bounded by MAX_TEXT, Data and Data2 as runs bounded by MAX_DATA.
enum class Field
{
    Handle,
    Code,
    Size,
    Status,
    Count,
    Device,
    Text,
    Text2,
    Data,
    Data2,
};

// One row per message type; name feeds TypeName and the decode error texts, and fields gives the
// wire order both codec directions follow.
struct Schema
{
    MsgType type;
    const char* name;
    std::initializer_list<Field> fields;
};

using F = Field;

// Every message and the fields it carries, in wire order.
const Schema SCHEMAS[] = {
    {MsgType::Hello, "Hello", {F::Code, F::Status, F::Text}}, // version, pid, program name
    {MsgType::DeviceOpen, "DeviceOpen", {F::Text}},
    {MsgType::DeviceClose, "DeviceClose", {F::Handle}},
    {MsgType::DeviceIoControl, "DeviceIoControl", {F::Handle, F::Code, F::Size, F::Data}},
    {MsgType::MidiOpenInput, "MidiOpenInput", {F::Code}},
    {MsgType::MidiOpenOutput, "MidiOpenOutput", {F::Code}},
    {MsgType::MidiClose, "MidiClose", {F::Handle}},
    {MsgType::MidiTransmit, "MidiTransmit", {F::Handle, F::Count, F::Data}},
    {MsgType::MidiAbort, "MidiAbort", {F::Handle}},
    {MsgType::IrdaDiscover, "IrdaDiscover", {}},
    {MsgType::IrdaQuery, "IrdaQuery", {F::Code, F::Text, F::Text2}},
    {MsgType::IrdaConnect, "IrdaConnect", {F::Code, F::Device, F::Text}},
    {MsgType::IrdaTransmit, "IrdaTransmit", {F::Handle, F::Count, F::Data}},
    {MsgType::IrdaClose, "IrdaClose", {F::Handle}},
    {MsgType::MixerCall, "MixerCall", {F::Code, F::Device, F::Size, F::Data, F::Data2}},
    {MsgType::Status, "Status", {}},
    {MsgType::Log, "Log", {F::Count}}, // offset into the log text; 0 takes a new copy
    {MsgType::Stop, "Stop", {}},
    {MsgType::OfferRings, "OfferRings", {}},

    // A reply's fields mean what its request's answer needs: a result in status, a handle,
    // bytes reported in count, output in data (and data2 for the mixer's arrays), text for
    // status and log answers.
    {MsgType::Reply, "Reply", {F::Status, F::Handle, F::Count, F::Text, F::Data, F::Data2}},
    {MsgType::Refused, "Refused", {F::Text}},
    {MsgType::IoCompleted, "IoCompleted", {F::Handle, F::Status, F::Count, F::Data}},
    {MsgType::EventSignalled, "EventSignalled", {F::Handle}},
    {MsgType::InterfaceArrived, "InterfaceArrived", {F::Text, F::Data}}, // path, class GUID
    {MsgType::InterfaceRemoved, "InterfaceRemoved", {F::Text}},
    {MsgType::MidiReceived, "MidiReceived", {F::Handle, F::Data}},
    {MsgType::IrdaReceived, "IrdaReceived", {F::Handle, F::Data}},
    {MsgType::IrdaSent, "IrdaSent", {F::Handle, F::Count}},
    {MsgType::IrdaEnded, "IrdaEnded", {F::Handle, F::Device}},
};

// A linear scan of SCHEMAS; a type with no row, such as 0x87, yields null, which is how CheckFrame
// refuses unknown types.
const Schema* FindSchema(std::uint16_t type)
{
    for (const Schema& schema : SCHEMAS)
    {
        if (static_cast<std::uint16_t>(schema.type) == type)
        {
            return &schema;
        }
    }
    return nullptr;
}

// Builds bytes low byte first: U16 writes the low byte then the high, and U32 the low half then
// the high, so 0x12345678 goes out as 78 56 34 12.
class Writer
{
public:
    void U8(std::uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Bytes(const void* data, std::size_t size)
    {
        // The length goes first as a 32-bit number; no bound is applied while writing, only when
        // Reader reads the run back.
        U32(static_cast<std::uint32_t>(size));
        m_bytes.append(static_cast<const char*>(data), size);
    }
    void Text(const std::string& text) { Bytes(text.data(), text.size()); }
    void Data(const std::vector<win::BYTE>& data) { Bytes(data.data(), data.size()); }
    std::string& Out() { return m_bytes; }

private:
    std::string m_bytes;
};

// A cursor over a buffer it does not own; each read checks the remaining bytes before it moves, so
// m_pos never passes m_size, even after a failed read.
class Reader
{
public:
    Reader(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool U8(std::uint8_t& v)
    {
        if (m_pos + 1 > m_size)
        {
            return false;
        }
        v = static_cast<std::uint8_t>(m_data[m_pos++]);
        return true;
    }
    bool U16(std::uint16_t& v)
    {
        std::uint8_t lo = 0;
        std::uint8_t hi = 0;
        if (!U8(lo) || !U8(hi))
        {
            return false;
        }
        // Rebuilds the value from its two bytes, low first: bytes 34 12 give 0x1234.
        v = static_cast<std::uint16_t>(lo | (hi << 8));
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        std::uint16_t lo = 0;
        std::uint16_t hi = 0;
        if (!U16(lo) || !U16(hi))
        {
            return false;
        }
        v = static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16);
        return true;
    }
    // A length-prefixed run of at most bound bytes that lies inside the payload.
    bool Run(std::size_t bound, const char*& start, std::size_t& size)
    {
        std::uint32_t length = 0;
        // The remaining-size test cannot wrap, because m_pos never exceeds m_size; with a 10-byte
        // payload and m_pos at 4 after the prefix, a length of 7 is above the 6 bytes left and
        // fails.
        if (!U32(length) || length > bound || length > m_size - m_pos)
        {
            return false;
        }
        start = m_data + m_pos;
        size = length;
        m_pos += length;
        return true;
    }
    // Defaults to MAX_TEXT; Data below defaults to MAX_DATA, and callers may pass a tighter bound.
    bool Text(std::string& text, std::size_t bound = MAX_TEXT)
    {
        const char* start = nullptr;
        std::size_t size = 0;
        if (!Run(bound, start, size))
        {
            return false;
        }
        text.assign(start, size);
        return true;
    }
    bool Data(std::vector<win::BYTE>& data, std::size_t bound = MAX_DATA)
    {
        const char* start = nullptr;
        std::size_t size = 0;
        if (!Run(bound, start, size))
        {
            return false;
        }
        data.assign(reinterpret_cast<const win::BYTE*>(start),
                    reinterpret_cast<const win::BYTE*>(start) + size);
        return true;
    }
    // The decoders call this last, so any trailing byte makes the whole payload malformed.
    bool AtEnd() const { return m_pos == m_size; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Lets every caller pass a null why when it does not want the reason.
void SetWhy(std::string* why, const std::string& text)
{
    if (why != nullptr)
    {
        *why = text;
    }
}

// Reads from the highest byte down, shifting left each step; bytes 78 56 34 12 at offset give
// 0x12345678. The caller must already know offset + 4 lies inside bytes.
std::uint32_t ReadU32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
    {
        // Unchecked indexing: CheckFrame only calls this after confirming HEADER_SIZE bytes are
        // present.
        v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::uint16_t ReadU16(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// Sends the GUID's in-memory bytes as a 16-byte run, so its multi-byte members keep the host's
// byte order.
void WriteGuid(Writer& w, const win::GUID& guid)
{
    static_assert(sizeof(win::GUID) == 16);
    w.Bytes(&guid, sizeof guid);
}

bool ReadGuid(Reader& r, win::GUID& guid)
{
    const char* start = nullptr;
    std::size_t size = 0;
    // The run is bounded at 16 bytes and must also be exactly 16, so a shorter run is refused
    // rather than partly copied.
    if (!r.Run(sizeof guid, start, size) || size != sizeof guid)
    {
        return false;
    }
    std::memcpy(&guid, start, sizeof guid);
    return true;
}

// A 32-bit count followed by each string as a length-prefixed run; ReadList mirrors this.
void WriteList(Writer& w, const std::vector<std::string>& list)
{
    w.U32(static_cast<std::uint32_t>(list.size()));
    for (const std::string& item : list)
    {
        w.Text(item);
    }
}

bool ReadList(Reader& r, std::vector<std::string>& list)
{
    std::uint32_t count = 0;
    // The count is checked against MAX_LIST before resize, so a forged count cannot force a large
    // allocation.
    if (!r.U32(count) || count > MAX_LIST)
    {
        return false;
    }
    list.resize(count);
    for (std::string& item : list)
    {
        if (!r.Text(item))
        {
            return false;
        }
    }
    return true;
}

// Field order per port must match ReadPorts exactly: name, technology, manufacturer, product,
// driver version.
void WritePorts(Writer& w, const std::vector<WirePort>& ports)
{
    w.U32(static_cast<std::uint32_t>(ports.size()));
    for (const WirePort& port : ports)
    {
        w.Text(port.name);
        w.U16(port.technology);
        w.U16(port.manufacturerId);
        w.U16(port.productId);
        w.U32(port.driverVersion);
    }
}

bool ReadPorts(Reader& r, std::vector<WirePort>& ports)
{
    std::uint32_t count = 0;
    if (!r.U32(count) || count > MAX_LIST)
    {
        return false;
    }
    ports.resize(count);
    for (WirePort& port : ports)
    {
        if (!r.Text(port.name) || !r.U16(port.technology) || !r.U16(port.manufacturerId) ||
            !r.U16(port.productId) || !r.U32(port.driverVersion))
        {
            return false;
        }
    }
    return true;
}

void WriteLibrary(Writer& w, const WireLibrary& library)
{
    w.U8(library.present ? 1 : 0);
    w.U8(library.reportsNoDevices ? 1 : 0);
    WriteList(w, library.missingEntries);
}

bool ReadFlag(Reader& r, bool& flag)
{
    std::uint8_t v = 0;
    // Only 0 and 1 are accepted, so a flag has one encoding and a 2 marks the payload malformed.
    if (!r.U8(v) || v > 1)
    {
        return false;
    }
    flag = v == 1;
    return true;
}

bool ReadLibrary(Reader& r, WireLibrary& library)
{
    return ReadFlag(r, library.present) && ReadFlag(r, library.reportsNoDevices) &&
           ReadList(r, library.missingEntries);
}

std::vector<win::BYTE> ToData(const std::string& bytes)
{
    return std::vector<win::BYTE>(bytes.begin(), bytes.end());
}

} // namespace

// Returns null for a type outside the table, as TypeName's callers expect for logging.
const char* TypeName(MsgType type)
{
    const Schema* schema = FindSchema(static_cast<std::uint16_t>(type));
    return schema != nullptr ? schema->name : nullptr;
}

bool IsKnownType(std::uint16_t type)
{
    return FindSchema(type) != nullptr;
}

// A type with no schema still gets a frame, with an empty payload; Status, for instance, has no
// fields and encodes to a bare 16-byte header with length 0.
std::string EncodeMessage(const Message& message)
{
    const Schema* schema = FindSchema(static_cast<std::uint16_t>(message.type));
    Writer payload;
    if (schema != nullptr)
    {
        for (Field field : schema->fields)
        {
            switch (field)
            {
            case Field::Handle:
                payload.U32(message.handle);
                break;
            case Field::Code:
                payload.U32(message.code);
                break;
            case Field::Size:
                payload.U32(message.size);
                break;
            case Field::Status:
                payload.U32(message.status);
                break;
            case Field::Count:
                payload.U32(message.count);
                break;
            case Field::Device:
                payload.U32(message.device);
                break;
            case Field::Text:
                payload.Text(message.text);
                break;
            case Field::Text2:
                payload.Text(message.text2);
                break;
            case Field::Data:
                payload.Data(message.data);
                break;
            case Field::Data2:
                payload.Data(message.data2);
                break;
            }
        }
    }
    // Header layout: magic at 0, type at 4, reserved zero at 6, payload length at 8, id at 12,
    // totalling HEADER_SIZE.
    Writer frame;
    frame.U32(FRAME_MAGIC);
    frame.U16(static_cast<std::uint16_t>(message.type));
    frame.U16(0);
    frame.U32(static_cast<std::uint32_t>(payload.Out().size()));
    frame.U32(message.id);
    return frame.Out() + payload.Out();
}

// Meant to be called again as bytes arrive; it reports NeedMore first until the header is in and
// then until the payload is, and leaves frameSize untouched unless Complete.
FrameCheck CheckFrame(const std::string& received, std::size_t& frameSize, std::string* why)
{
    // The magic is checked as soon as it is there, so a stream of garbage is refused at once
    // instead of waiting for a header's worth of it.
    const std::size_t have = std::min(received.size(), std::size_t{4});
    for (std::size_t i = 0; i < have; ++i)
    {
        if (static_cast<std::uint8_t>(received[i]) != static_cast<std::uint8_t>(FRAME_MAGIC >> (8 * i)))
        {
            SetWhy(why, "bad magic");
            return FrameCheck::Malformed;
        }
    }
    if (received.size() < HEADER_SIZE)
    {
        return FrameCheck::NeedMore;
    }
    const std::uint16_t type = ReadU16(received, 4);
    if (!IsKnownType(type))
    {
        SetWhy(why, "unknown type " + std::to_string(type));
        return FrameCheck::Malformed;
    }
    if (ReadU16(received, 6) != 0)
    {
        SetWhy(why, "reserved field not zero");
        return FrameCheck::Malformed;
    }
    // The length is checked against MAX_PAYLOAD before waiting for the payload, so a huge length
    // is refused at once instead of buffered.
    const std::uint32_t length = ReadU32(received, 8);
    if (length > MAX_PAYLOAD)
    {
        SetWhy(why, "payload of " + std::to_string(length) + " bytes is above the limit of " +
                        std::to_string(MAX_PAYLOAD));
        return FrameCheck::Malformed;
    }
    // HEADER_SIZE + length cannot overflow since length is at most MAX_PAYLOAD; a length of 20
    // needs 36 bytes, and any bytes beyond 36 belong to the next frame.
    if (received.size() < HEADER_SIZE + length)
    {
        return FrameCheck::NeedMore;
    }
    frameSize = HEADER_SIZE + length;
    return FrameCheck::Complete;
}

// Takes a buffer that must hold exactly one frame, as CheckFrame's frameSize cut it; anything
// short or longer is refused.
std::optional<Message> DecodeMessage(const std::string& frame, std::string* why)
{
    std::size_t size = 0;
    if (CheckFrame(frame, size, why) != FrameCheck::Complete)
    {
        // NeedMore sets no reason, so this fills one in; a Malformed result has already written
        // its own.
        if (why != nullptr && why->empty())
        {
            *why = "incomplete frame";
        }
        return std::nullopt;
    }
    if (size != frame.size())
    {
        SetWhy(why, "bytes after the frame");
        return std::nullopt;
    }
    // Cannot be null: CheckFrame returned Complete, which it only does for a known type.
    const Schema* schema = FindSchema(ReadU16(frame, 4));
    Message message;
    message.type = schema->type;
    message.id = ReadU32(frame, 12);
    // The Reader sees the payload alone, so AtEnd below means every payload byte was consumed by a
    // field.
    Reader r(frame.data() + HEADER_SIZE, frame.size() - HEADER_SIZE);
    for (Field field : schema->fields)
    {
        bool ok = true;
        switch (field)
        {
        case Field::Handle:
            ok = r.U32(message.handle);
            break;
        case Field::Code:
            ok = r.U32(message.code);
            break;
        case Field::Size:
            ok = r.U32(message.size);
            break;
        case Field::Status:
            ok = r.U32(message.status);
            break;
        case Field::Count:
            ok = r.U32(message.count);
            break;
        case Field::Device:
            ok = r.U32(message.device);
            break;
        case Field::Text:
            ok = r.Text(message.text);
            break;
        case Field::Text2:
            ok = r.Text(message.text2);
            break;
        case Field::Data:
            ok = r.Data(message.data);
            break;
        case Field::Data2:
            ok = r.Data(message.data2);
            break;
        }
        // The first failing field ends decoding; the partly filled message is dropped.
        if (!ok)
        {
            SetWhy(why, std::string(schema->name) + ": a field is cut short or above its bound");
            return std::nullopt;
        }
    }
    if (!r.AtEnd())
    {
        SetWhy(why, std::string(schema->name) + ": bytes left over in the payload");
        return std::nullopt;
    }
    return message;
}

// Order of the world description on the wire; DecodeWorldInfo reads the same sequence and must
// change with it.
std::vector<win::BYTE> EncodeWorldInfo(const WorldInfo& info)
{
    Writer w;
    WriteList(w, info.controlDevices);
    w.U32(static_cast<std::uint32_t>(info.interfaces.size()));
    for (const WireInterface& entry : info.interfaces)
    {
        WriteGuid(w, entry.interfaceClass);
        w.Text(entry.path);
    }
    WritePorts(w, info.midiInputs);
    WritePorts(w, info.midiOutputs);
    w.U8(info.hasMixer ? 1 : 0);
    WriteLibrary(w, info.makerLibrary);
    WriteLibrary(w, info.systemLibrary);
    return ToData(w.Out());
}

std::optional<WorldInfo> DecodeWorldInfo(const std::vector<win::BYTE>& data)
{
    Reader r(reinterpret_cast<const char*>(data.data()), data.size());
    WorldInfo info;
    std::uint32_t interfaces = 0;
    // The interface count has no list helper of its own, so it is bounded by MAX_LIST here before
    // the resize.
    if (!ReadList(r, info.controlDevices) || !r.U32(interfaces) || interfaces > MAX_LIST)
    {
        return std::nullopt;
    }
    info.interfaces.resize(interfaces);
    for (WireInterface& entry : info.interfaces)
    {
        if (!ReadGuid(r, entry.interfaceClass) || !r.Text(entry.path))
        {
            return std::nullopt;
        }
    }
    if (!ReadPorts(r, info.midiInputs) || !ReadPorts(r, info.midiOutputs) || !ReadFlag(r, info.hasMixer) ||
        !ReadLibrary(r, info.makerLibrary) || !ReadLibrary(r, info.systemLibrary) || !r.AtEnd())
    {
        return std::nullopt;
    }
    return info;
}

// A 32-bit count, then per device its id, name run and three single bytes; DecodeIrdaDevices reads
// them in that order.
std::vector<win::BYTE> EncodeIrdaDevices(const std::vector<WireIrdaDevice>& devices)
{
    Writer w;
    w.U32(static_cast<std::uint32_t>(devices.size()));
    for (const WireIrdaDevice& device : devices)
    {
        w.U32(device.id);
        w.Text(device.name);
        w.U8(device.hints1);
        w.U8(device.hints2);
        w.U8(device.charSet);
    }
    return ToData(w.Out());
}

std::optional<std::vector<WireIrdaDevice>> DecodeIrdaDevices(const std::vector<win::BYTE>& data)
{
    Reader r(reinterpret_cast<const char*>(data.data()), data.size());
    std::uint32_t count = 0;
    if (!r.U32(count) || count > MAX_LIST)
    {
        return std::nullopt;
    }
    // Allocates count entries only after count passed the MAX_LIST check.
    std::vector<WireIrdaDevice> devices(count);
    for (WireIrdaDevice& device : devices)
    {
        if (!r.U32(device.id) || !r.Text(device.name) || !r.U8(device.hints1) || !r.U8(device.hints2) ||
            !r.U8(device.charSet))
        {
            return std::nullopt;
        }
    }
    if (!r.AtEnd())
    {
        return std::nullopt;
    }
    return devices;
}

std::vector<win::BYTE> EncodeIasAttribute(const WireIasAttribute& attribute)
{
    Writer w;
    w.U32(attribute.type);
    // The signed integer travels as its 32-bit unsigned pattern, so -1 goes out as 0xFFFFFFFF.
    w.U32(static_cast<std::uint32_t>(attribute.integer));
    w.Data(attribute.octets);
    w.Text(attribute.userString);
    w.U32(attribute.charSet);
    return ToData(w.Out());
}

std::optional<WireIasAttribute> DecodeIasAttribute(const std::vector<win::BYTE>& data)
{
    Reader r(reinterpret_cast<const char*>(data.data()), data.size());
    WireIasAttribute attribute;
    std::uint32_t integer = 0;
    // The octets are held to MAX_TEXT rather than the MAX_DATA default for data runs.
    if (!r.U32(attribute.type) || !r.U32(integer) || !r.Data(attribute.octets, MAX_TEXT) ||
        !r.Text(attribute.userString) || !r.U32(attribute.charSet) || !r.AtEnd())
    {
        return std::nullopt;
    }
    // Casting back restores the sign: 0xFFFFFFFF returns to -1.
    attribute.integer = static_cast<win::LONG>(integer);
    return attribute;
}

} // namespace sim::simhw
