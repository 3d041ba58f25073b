// The frames between simhw and its clients: what is encoded decodes to the same message, and
// what is malformed or oversized is refused with a reason, never trusted.

#include <gtest/gtest.h>

#include <cstring>

#include "sim/simhw/SimHwProtocol.h"

namespace sim::simhw
{
namespace
{

// Sets every field, so whichever fields a type's schema lists have values to carry. Re-encoding
// the decoded copy then shows that the other fields were left out.
Message FullMessage(MsgType type)
{
    Message m;
    m.type = type;
    m.id = 77;
    m.handle = 1;
    m.code = 0x80882A8C;
    m.size = 16;
    m.status = 997;
    m.count = 5;
    m.device = 1;
    m.text = "\\\\.\\{006902CB-E626-45b4-8A62-2EAAD63F8D12}";
    m.text2 = "IrDA:IrCOMM";
    m.data = {0xF0, 0x00, 0x20, 0xF7};
    m.data2 = {1, 2, 3};
    return m;
}

TEST(ProtocolTest, EveryMessageSurvivesTheTripAndAStreamCutAnywhere)
{
    const MsgType types[] = {MsgType::Hello,        MsgType::DeviceOpen,  MsgType::DeviceIoControl,
                             MsgType::MidiTransmit, MsgType::IrdaConnect, MsgType::MixerCall,
                             MsgType::Reply,        MsgType::IoCompleted, MsgType::InterfaceArrived,
                             MsgType::MidiReceived, MsgType::IrdaEnded,   MsgType::Stop};
    for (MsgType type : types)
    {
        SCOPED_TRACE(TypeName(type));
        const std::string frame = EncodeMessage(FullMessage(type));
        // A frame arriving in pieces is complete only once its last byte is there.
        for (std::size_t cut = 0; cut < frame.size(); ++cut)
        {
            std::size_t size = 0;
            // Every proper prefix, from empty up to one byte short, must ask for more.
            ASSERT_EQ(CheckFrame(frame.substr(0, cut), size), FrameCheck::NeedMore) << cut;
        }
        std::size_t size = 0;
        // With two extra bytes after the frame, a Complete result whose size equals the frame's
        // length shows that CheckFrame stops at the frame's end.
        ASSERT_EQ(CheckFrame(frame + "xx", size), FrameCheck::Complete);
        EXPECT_EQ(size, frame.size());
        std::optional<Message> back = DecodeMessage(frame);
        ASSERT_TRUE(back);
        // A byte-identical re-encoding means decoding neither dropped nor invented a field.
        EXPECT_EQ(EncodeMessage(*back), frame) << "the schema carries each field it lists, and only those";
        EXPECT_EQ(back->id, 77u);
    }
    // The fields a request carries arrive as sent.
    std::optional<Message> io = DecodeMessage(EncodeMessage(FullMessage(MsgType::DeviceIoControl)));
    ASSERT_TRUE(io);
    EXPECT_EQ(io->handle, 1u);
    EXPECT_EQ(io->code, 0x80882A8Cu);
    EXPECT_EQ(io->size, 16u);
    EXPECT_EQ(io->data, (std::vector<win::BYTE>{0xF0, 0x00, 0x20, 0xF7}));
    EXPECT_TRUE(io->text.empty()) << "DeviceIoControl carries no text";
}

// Overwrites width bytes at offset with the first width bytes of value as stored in memory, so
// width 2 on a little-endian host writes its low 16 bits. frame is taken by copy, so good stays
// unchanged.
std::string Patched(std::string frame, std::size_t offset, std::uint32_t value, std::size_t width = 4)
{
    std::memcpy(frame.data() + offset, &value, width);
    return frame;
}

TEST(ProtocolTest, MalformedAndOversizedFramesAreRefusedWithTheReason)
{
    const std::string good = EncodeMessage(FullMessage(MsgType::DeviceIoControl));
    struct Case
    {
        const char* name;
        std::string frame;
        const char* why;
    };
    // The offsets follow the header: the magic at 0, the type at 4 and a reserved field at 6 (two
    // bytes each for these two), and the payload length at 8.
    const Case cases[] = {
        {"bad magic", Patched(good, 0, 0x12345678), "bad magic"},
        {"garbage is refused before a header's worth of it", "GET ", "bad magic"},
        {"unknown type", Patched(good, 4, 0x7777, 2), "unknown type"},
        {"reserved field", Patched(good, 6, 1, 2), "reserved"},
        {"payload above the limit", Patched(good, 8, MAX_PAYLOAD + 1), "above the limit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::size_t size = 0;
        std::string why;
        // Each case must also fill why, and DecodeMessage must refuse the same frame.
        EXPECT_EQ(CheckFrame(c.frame, size, &why), FrameCheck::Malformed);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(DecodeMessage(c.frame));
    }

    // Well-framed but the payload does not match its schema: a field longer than the payload,
    // a text above its bound, bytes left over.
    const std::size_t dataLength = good.size() - 4 - 4; // the data field's length prefix
    const std::string textTooLong = [&]
    {
        Message m;
        m.type = MsgType::DeviceOpen;
        // One character above MAX_TEXT, in an otherwise ordinary DeviceOpen frame.
        m.text = std::string(MAX_TEXT + 1, 'x');
        return EncodeMessage(m);
    }();
    std::string leftOver = good + "z";
    // good.size() - HEADER_SIZE is the payload length. Raising it by one to cover the appended
    // byte keeps the frame well formed, so only the schema can find the byte left over.
    leftOver = Patched(leftOver, 8, static_cast<std::uint32_t>(good.size() - HEADER_SIZE + 1));
    // As a data length, 0xFFFFFF00 claims far more bytes than the payload holds.
    const std::string payloadCases[] = {
        Patched(good, dataLength, 0xFFFFFF00), textTooLong, leftOver,
        Patched(good, 8, 3), // a payload too short for the first field
    };
    for (const std::string& frame : payloadCases)
    {
        std::string why;
        // Every refusal must come with a reason.
        EXPECT_FALSE(DecodeMessage(frame, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(ProtocolTest, WorldDescriptionRoundTripsAndRefusesLiesAboutCounts)
{
    WorldInfo info;
    info.controlDevices = {"{006902CB-E626-45b4-8A62-2EAAD63F8D12}", "Q2Mixer0"};
    info.interfaces.push_back(
        {win::GUID{0x006902CB, 0xE626, 0x45B4, {0x8A, 0x62, 0x2E, 0xAA, 0xD6, 0x3F, 0x8D, 0x12}},
         "\\\\?\\1394#tern&vx-fw#0001f2000a3c5b71#{006902cb-e626-45b4-8a62-2eaad63f8d12}"});
    info.midiInputs.push_back({"Ondine MIDI In", 1, 0xFFFF, 0xFFFF, 0x100});
    info.midiOutputs.push_back({"Ondine MIDI Out", 1, 0xFFFF, 0xFFFF, 0x100});
    info.hasMixer = true;
    info.makerLibrary = {true, false, {"QmixerGetID"}};
    // A round trip of a description with at least one entry in each list.
    std::vector<win::BYTE> bytes = EncodeWorldInfo(info);
    std::optional<WorldInfo> back = DecodeWorldInfo(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->controlDevices, info.controlDevices);
    EXPECT_EQ(back->interfaces.at(0).path, info.interfaces[0].path);
    EXPECT_EQ(back->midiOutputs.at(0).name, "Ondine MIDI Out");
    EXPECT_EQ(back->makerLibrary.missingEntries, std::vector<std::string>{"QmixerGetID"});

    std::vector<win::BYTE> lying = bytes;
    lying[0] = 0xFF; // a device count far above what follows
    // A count above the number of entries that follow must make decoding fail.
    EXPECT_FALSE(DecodeWorldInfo(lying));
    // Dropping the last byte cuts the final field short, which must also be refused.
    bytes.pop_back();
    EXPECT_FALSE(DecodeWorldInfo(bytes));
}

} // namespace
} // namespace sim::simhw
