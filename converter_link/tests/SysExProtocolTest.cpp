/*
 * Pins the SysEx wire format byte for byte and checks both decoders. Short frames are eight bytes:
 * start byte, three manufacturer id bytes, three 7-bit header bytes and the end byte. Status
 * replies and firmware data frames add a field packed by PackBits7, whose size follows
 * SevenBitFieldSize. DecodeReceivedFrame sorts what the host receives into verdicts, and
 * DecodeHostFrame sorts what the converter receives into kinds; Reply and Request build frames
 * that the tests feed back in.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "converter_link/CodedCommandCheck.h"
#include "converter_link/SysExProtocol.h"

namespace
{

using Bytes = std::vector<win::BYTE>;

Bytes ToBytes(const ShortFrame& frame) { return Bytes(frame.begin(), frame.end()); }

// Sizes the buffer for the largest reply, then trims it to the length EncodeStatusReply reports; a
// refused reply comes back empty because the encoder returns 0.
Bytes Reply(win::WORD first, const Bytes& values)
{
    Bytes frame(STATUS_REPLY_MAX_SIZE);
    frame.resize(EncodeStatusReply(frame.data(), frame.size(), first, values.data(), values.size()));
    return frame;
}

struct FrameCase
{
    const char* what;
    ShortFrame frame;
    Bytes expected;
};

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value; a
// refused range still yields the zeroed frame.
ShortFrame Request(win::WORD first, win::WORD last)
{
    ShortFrame frame{};
    EXPECT_TRUE(MakeStatusRequest(first, last, frame));
    return frame;
}

TEST(SysExFrames, ShortFramesHaveTheirExactBytes)
{
    // The expected bytes are the wire format itself; any change to header packing or the
    // coded-command check shows here first.
    const FrameCase cases[] = {
        {"write 300 (bit 8 set, low bits 44)", MakeRegisterWrite(300, 0x5A), {0xF0, 0x00, 0x01, 0x54, 0x01, 0x31, 0x35, 0xF7}},
        {"write 128 = 254", MakeRegisterWrite(128, 254), {0xF0, 0x00, 0x01, 0x54, 0x04, 0x03, 0x7C, 0xF7}},
        {"write 150 = 255 (mute)", MakeRegisterWrite(150, 255), {0xF0, 0x00, 0x01, 0x54, 0x04, 0x5B, 0x7E, 0xF7}},
        {"request 1-19", Request(1, 19), {0xF0, 0x00, 0x01, 0x54, 0x68, 0x04, 0x24, 0xF7}},
        {"port probe: request 64", Request(64, 64), {0xF0, 0x00, 0x01, 0x54, 0x6A, 0x00, 0x00, 0xF7}},
        {"request 256-319", Request(256, 319), {0xF0, 0x00, 0x01, 0x54, 0x68, 0x00, 0x7F, 0xF7}},
        {"coded erase", MakeCodedCommand(CMD_CFG_ERASE), {0xF0, 0x00, 0x01, 0x54, 0x1E, 0x32, 0x04, 0xF7}},
        {"coded write enable", MakeCodedCommand(CMD_WRITE_ENABLE), {0xF0, 0x00, 0x01, 0x54, 0x61, 0x4E, 0x64, 0xF7}},
        {"coded bank 1 select", MakeCodedCommand(CMD_CFG_BANK1_SELECT), {0xF0, 0x00, 0x01, 0x54, 0x34, 0x65, 0x5E, 0xF7}},
        {"coded bank 2 select", MakeCodedCommand(CMD_CFG_BANK2_SELECT), {0xF0, 0x00, 0x01, 0x54, 0x3C, 0x20, 0x1A, 0xF7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToBytes(c.frame), c.expected);
    }
}

TEST(SysExFrames, HeaderRoundTripsEveryRegisterAndValue)
{
    // Four command bits, nine register bits and eight value bits make 21, exactly three 7-bit
    // header bytes. Registers step by 7 and values by 51 so both ends are hit: 7·73 = 511 and 51·5
    // = 255.
    for (unsigned command = 0; command < 16; ++command)
    {
        for (unsigned reg = 0; reg < 512; reg += 7)
        {
            for (unsigned value = 0; value < 256; value += 51)
            {
                // The register's ninth bit goes in as its own argument, reg >> 8, beside the low
                // byte.
                const ShortFrame frame = MakeShortFrame(static_cast<win::BYTE>(command), static_cast<win::BYTE>(reg & 0xFF),
                                                        static_cast<win::BYTE>(value), static_cast<win::BYTE>(reg >> 8));
                for (int k = 4; k < 7; ++k)
                {
                    // Header bytes must keep the top bit clear, or they would read as MIDI status
                    // bytes and break the frame.
                    ASSERT_EQ(frame[k] & 0x80, 0);
                }
                const SysExHeader header = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
                ASSERT_EQ(header.command, command);
                ASSERT_EQ(header.reg, reg);
                ASSERT_EQ(header.value, value);
            }
        }
    }
}

TEST(SysExFrames, StatusRequestRangeIsBounded)
{
    ShortFrame frame{};
    // At most 256 registers per request: 0–255 fits, 0–256 does not; a reversed range or one past
    // register 511 is refused.
    EXPECT_TRUE(MakeStatusRequest(0, 255, frame));
    EXPECT_FALSE(MakeStatusRequest(0, 256, frame)) << "257 registers";
    EXPECT_FALSE(MakeStatusRequest(20, 19, frame));
    EXPECT_FALSE(MakeStatusRequest(500, 512, frame));
}

TEST(SevenBitField, SizesFollowTheFieldRule)
{
    struct Case
    {
        std::size_t values;
        std::size_t bytes;
    };
    // Each case fits SevenBitFieldSize(bits) = bits / 7 + 1 with integer division: 8 bits give 2,
    // 512 give 74, 2048 give 293.
    for (const Case c : {Case{1, 2}, Case{7, 9}, Case{64, 74}, Case{128, 147}, Case{256, 293}})
    {
        SCOPED_TRACE(c.values);
        // All-ones data is the hardest case for the 7-bit rule; the 0xEE fill shows any byte
        // written past the reported size.
        Bytes data(c.values, 0xFF);
        Bytes field(400, 0xEE);
        EXPECT_EQ(PackBits7(field.data(), field.size(), 0, data.data(), data.size()), c.bytes);
        EXPECT_EQ(SevenBitFieldSize(8 * c.values), c.bytes);
        for (std::size_t k = 0; k < c.bytes; ++k)
        {
            EXPECT_EQ(field[k] & 0x80, 0);
        }
        EXPECT_EQ(field[c.bytes], 0xEE) << "nothing written after the field";
    }
    // Seven values fill 56 bits, exactly eight bytes: a whole zero byte closes the field.
    Bytes seven(7, 0xFF);
    Bytes field(9);
    ASSERT_EQ(PackBits7(field.data(), field.size(), 0, seven.data(), 7), 9u);
    EXPECT_EQ(field[7], 0x7F);
    EXPECT_EQ(field[8], 0x00);
    // The command of a firmware frame alone: 4 bits, one byte.
    win::BYTE command = CMD_FIRMWARE_DATA << 3;
    // The third argument counts bits already used in the first byte; with no data, 4 used bits
    // still fit in one byte, giving the 0x78 seen in firmware frames below.
    EXPECT_EQ(PackBits7(&command, 1, 4, nullptr, 0), 1u);
    EXPECT_EQ(command, 0x78);
}

TEST(SevenBitField, PackingIsBoundedAndRoundTrips)
{
    Bytes data(200);
    // Values 3 to 202 are distinct and cross 0x80, so a lost eighth bit or a shifted byte fails
    // the comparison.
    std::iota(data.begin(), data.end(), static_cast<win::BYTE>(3));
    // Counts 0, 7 and 14 fill whole 7-bit groups (0, 56 and 112 bits), so each needs the extra
    // closing byte; the others end mid-byte.
    for (std::size_t count : {0u, 1u, 6u, 7u, 8u, 13u, 14u, 199u})
    {
        SCOPED_TRACE(count);
        const std::size_t size = SevenBitFieldSize(8 * count);
        Bytes field(size + 1, 0xEE);
        // A buffer one byte short is refused with 0, and field[1] keeping its 0xEE shows the
        // refusal came before writing.
        EXPECT_EQ(PackBits7(field.data(), size - 1, 0, data.data(), count), 0u) << "one byte short";
        EXPECT_EQ(field[1], 0xEE);
        ASSERT_EQ(PackBits7(field.data(), size, 0, data.data(), count), size);
        Bytes back(count + 1, 0xAA);
        // UnpackBits7 returns the field size it consumed, or 0 when the field is too short for
        // count values.
        EXPECT_EQ(UnpackBits7(back.data(), field.data(), size - 1, count), 0u);
        EXPECT_EQ(back[0], 0xAA) << "a short field leaves the output alone";
        ASSERT_EQ(UnpackBits7(back.data(), field.data(), size, count), size);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<long>(count), back.begin()));
        // back[count] keeping 0xAA shows decoding writes exactly count bytes.
        EXPECT_EQ(back[count], 0xAA);
    }
    win::BYTE one = 0;
    EXPECT_EQ(PackBits7(&one, 1, 7, data.data(), 0), 0u) << "a first byte cannot hold 7 used bits";
}

TEST(SysExFrames, StatusRepliesHaveTheirExactBytes)
{
    // One value is 8 bits, packed into 2 field bytes, so the frame is 7 + 2 + 1 = 10 bytes.
    EXPECT_EQ(Reply(64, {0x95}), (Bytes{0xF0, 0x00, 0x01, 0x54, 0x72, 0x00, 0x00, 0x4A, 0x40, 0xF7}));
    const Bytes seven = Reply(1, {38, 0xFF, 0x5D, 0x5A, 0x81, 0x01, 0x02});
    EXPECT_EQ(seven, (Bytes{0xF0, 0x00, 0x01, 0x54, 0x70, 0x04, 0x0C, 0x13, 0x3F, 0x6B, 0x55, 0x54, 0x04, 0x02, 0x02,
                            0x00, 0xF7}));
    EXPECT_EQ(Reply(64, Bytes(64)).size(), 7u + 74u + 1u);
    // 256 values take a 293-byte field, so the largest reply is 7 + 293 + 1 = 301 bytes.
    EXPECT_EQ(Reply(0, Bytes(256)).size(), STATUS_REPLY_MAX_SIZE);

    Bytes frame(400);
    const Bytes values(257);
    // 257 values, no values, and a 9-byte buffer for a 10-byte reply each return 0.
    EXPECT_EQ(EncodeStatusReply(frame.data(), frame.size(), 0, values.data(), 257), 0u);
    EXPECT_EQ(EncodeStatusReply(frame.data(), frame.size(), 0, values.data(), 0), 0u);
    EXPECT_EQ(EncodeStatusReply(frame.data(), 9, 0, values.data(), 1), 0u) << "no room for the end byte";
}

TEST(SysExFrames, FirmwareDataFrames)
{
    Bytes frame(FIRMWARE_FRAME_MAX_SIZE + 10);
    Bytes data(FIRMWARE_BLOCK_MAX + 1, 0xFF);
    // With no data only the 4 command bits are packed, one byte, so the frame is 6 bytes.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + static_cast<long>(EncodeFirmwareDataFrame(frame.data(), frame.size(), nullptr, 0))),
              (Bytes{0xF0, 0x00, 0x01, 0x54, 0x78, 0xF7}));
    const Bytes twoBytes = {0x12, 0x34};
    // Two bytes: 4 + 16 = 20 bits need 20 / 7 + 1 = 3 field bytes, 8 bytes in all.
    frame.resize(EncodeFirmwareDataFrame(frame.data(), frame.size(), twoBytes.data(), 2));
    EXPECT_EQ(frame, (Bytes{0xF0, 0x00, 0x01, 0x54, 0x78, 0x48, 0x68, 0xF7}));

    frame.assign(FIRMWARE_FRAME_MAX_SIZE + 10, 0);
    // 128 bytes: 4 + 1024 = 1028 bits take 147 field bytes, so 4 + 147 + 1 = 152, with the end
    // byte at index 151.
    EXPECT_EQ(EncodeFirmwareDataFrame(frame.data(), frame.size(), data.data(), 128), 152u);
    EXPECT_EQ(frame[151], SYSEX_END);
    // One byte over the block limit is refused, as is a buffer one byte short of 152.
    EXPECT_EQ(EncodeFirmwareDataFrame(frame.data(), frame.size(), data.data(), 129), 0u);
    EXPECT_EQ(EncodeFirmwareDataFrame(frame.data(), 151, data.data(), 128), 0u);
}

TEST(CodedCommands, CheckByteHasKnownValues)
{
    const std::string digits = "123456789";
    // Fixed inputs pin the check computation, so any change to it fails here.
    EXPECT_EQ(CodedCommandCheckOver(reinterpret_cast<const win::BYTE*>(digits.data()), digits.size()), 0xFB);
    EXPECT_EQ(CodedCommandCheckOver(nullptr, 0), 0xFF);
    const win::BYTE zero = 0;
    EXPECT_EQ(CodedCommandCheckOver(&zero, 1), 0xF3);
    struct Case
    {
        win::BYTE command;
        win::BYTE complement;
        win::BYTE check;
    };
    // In every case the complement repeats 15 − command in both nibbles: 3 gives 0xCC, 12 gives
    // 0x33.
    const Case cases[] = {{3, 0xCC, 0x82}, {4, 0xBB, 0xAB}, {5, 0xAA, 0xC9}, {6, 0x99, 0x6F}, {7, 0x88, 0x0D},
                          {8, 0x77, 0x3D}, {9, 0x66, 0x5F}, {10, 0x55, 0xF9}, {11, 0x44, 0x9B}, {12, 0x33, 0xB2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.command));
        EXPECT_EQ(CodedCommandComplement(c.command), c.complement);
        EXPECT_EQ(CodedCommandCheck(c.command, c.complement), c.check);
        const ShortFrame frame = MakeCodedCommand(c.command);
        const SysExHeader header = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
        EXPECT_EQ(header.reg, c.complement) << "register bit 8 is 0";
        EXPECT_EQ(header.value, c.check);
        EXPECT_TRUE(IsValidCodedCommand(header));
    }
}

TEST(CodedCommands, AnyWrongFieldFailsVerification)
{
    // Each change below alters one field of an otherwise valid coded command; verification must
    // fail on every one.
    const ShortFrame frame = MakeCodedCommand(CMD_CFG_ERASE);
    const SysExHeader good = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
    SysExHeader header = good;
    header.value ^= 0x01;
    EXPECT_FALSE(IsValidCodedCommand(header)) << "check byte";
    header = good;
    header.reg |= 0x100;
    EXPECT_FALSE(IsValidCodedCommand(header)) << "register bit 8";
    header = good;
    header.reg = 0xC3;
    EXPECT_FALSE(IsValidCodedCommand(header)) << "complement in one nibble only";
    header = good;
    header.command = CMD_REGISTER_WRITE;
    EXPECT_FALSE(IsValidCodedCommand(header)) << "not a coded command";
}

// ---------------------------------------------------------------------------------------------
// What the host accepts

TEST(ReplyAcceptance, AcceptedReplyCarriesItsRegisters)
{
    const Bytes values = {38, 0xFF, 0x5D, 0x5A, 0x81, 0x01, 0x02};
    // First register 301 needs the ninth register bit, so the split register field is exercised as
    // well.
    const Bytes frame = Reply(301, values);
    ReceivedFrame out;
    ASSERT_EQ(DecodeReceivedFrame(frame.data(), frame.size(), out), ReplyVerdict::Accepted);
    EXPECT_EQ(out.first, 301);
    EXPECT_EQ(out.count, 7);
    // Seven 8-bit values take 56 bits, hence 9 field bytes.
    EXPECT_EQ(out.fieldSize, 9u);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), out.values.begin()));
}

TEST(ReplyAcceptance, VerdictsOfDamagedFrames)
{
    // 64 values make an 82-byte reply (7 + 74 + 1); each case below damages a copy of it.
    const Bytes good = Reply(64, Bytes(64, 0x90));
    auto with = [&](auto change)
    {
        Bytes frame = good;
        change(frame);
        return frame;
    };
    struct Case
    {
        const char* what;
        Bytes frame;
        ReplyVerdict verdict;
    };
    // Here Rejected covers bytes without framing, a full header or our id; Dropped covers replies
    // with our id whose field disagrees with its length or count; Ignored covers well-formed
    // frames of other kinds.
    const Case cases[] = {
        {"whole", good, ReplyVerdict::Accepted},
        {"empty", Bytes{}, ReplyVerdict::Rejected},
        {"only F0 F7", Bytes{0xF0, 0xF7}, ReplyVerdict::Rejected},
        {"id but no header", Bytes{0xF0, 0x00, 0x01, 0x54, 0x72, 0xF7}, ReplyVerdict::Rejected},
        {"no start byte", with([](Bytes& f) { f[0] = 0x12; }), ReplyVerdict::Rejected},
        {"no end byte", with([](Bytes& f) { f.pop_back(); }), ReplyVerdict::Rejected},
        {"foreign id", with([](Bytes& f) { f[3] = 0x55; }), ReplyVerdict::Rejected},
        {"truncated field", with([](Bytes& f) { f.erase(f.begin() + 40, f.end() - 1); }), ReplyVerdict::Dropped},
        {"F7 not after field", with([](Bytes& f) { f.insert(f.end() - 1, 0x00); }), ReplyVerdict::Dropped},
        {"count says 256 in a short frame",
         with([](Bytes& f) { f.resize(10); f[5] |= 0x03; f[6] |= 0x7E; f[9] = 0xF7; }), ReplyVerdict::Dropped},
        {"register write", ToBytes(MakeRegisterWrite(2, 0xFF)), ReplyVerdict::Ignored},
        {"status request", ToBytes(Request(1, 24)), ReplyVerdict::Ignored},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReceivedFrame out;
        // Copy to an exact-size heap buffer so a read past the end shows under the sanitizers.
        std::vector<win::BYTE> exact(c.frame);
        // The empty case passes a null pointer with size 0, so the decoder is checked on no data
        // at all.
        EXPECT_EQ(DecodeReceivedFrame(exact.empty() ? nullptr : exact.data(), exact.size(), out), c.verdict);
    }
}

TEST(ReplyAcceptance, ManufacturerIdIsTheCallers)
{
    // A second id passed to both encoder and decoder; with the default id on the decoding side the
    // frame is rejected.
    const win::BYTE other[MANUFACTURER_ID_SIZE] = {0x00, 0x20, 0x33};
    Bytes frame(16);
    const Bytes values = {7};
    frame.resize(EncodeStatusReply(frame.data(), frame.size(), 5, values.data(), 1, other));
    ReceivedFrame out;
    EXPECT_EQ(DecodeReceivedFrame(frame.data(), frame.size(), out), ReplyVerdict::Rejected);
    EXPECT_EQ(DecodeReceivedFrame(frame.data(), frame.size(), out, other), ReplyVerdict::Accepted);
}

// ---------------------------------------------------------------------------------------------
// What the converter accepts

TEST(HostFrames, KindsOfHostFrames)
{
    HostFrame out;
    const Bytes write = ToBytes(MakeRegisterWrite(300, 0x5A));
    // The converter-side decoder returns the full 9-bit register, 300 here, from a short frame.
    ASSERT_EQ(DecodeHostFrame(write.data(), write.size(), out), HostFrameKind::Short);
    EXPECT_EQ(out.header.command, CMD_REGISTER_WRITE);
    EXPECT_EQ(out.header.reg, 300);
    EXPECT_EQ(out.header.value, 0x5A);

    Bytes foreign = write;
    // One changed id byte makes the frame Foreign; an extra byte before the end makes it
    // BadLength; cutting off the end byte, or sending only F0 F7, makes it Malformed.
    foreign[2] = 0x02;
    EXPECT_EQ(DecodeHostFrame(foreign.data(), foreign.size(), out), HostFrameKind::Foreign);
    Bytes longer = write;
    longer.insert(longer.end() - 1, 0x00);
    EXPECT_EQ(DecodeHostFrame(longer.data(), longer.size(), out), HostFrameKind::BadLength);
    EXPECT_EQ(DecodeHostFrame(write.data(), write.size() - 1, out), HostFrameKind::Malformed);
    const Bytes tiny = {0xF0, 0xF7};
    EXPECT_EQ(DecodeHostFrame(tiny.data(), tiny.size(), out), HostFrameKind::Malformed);
}

TEST(HostFrames, FirmwareDataRoundTripsEveryLength)
{
    Bytes data(FIRMWARE_BLOCK_MAX);
    std::iota(data.begin(), data.end(), static_cast<win::BYTE>(0x80));
    // Every length up to FIRMWARE_BLOCK_MAX, sized exactly by FirmwareFrameSize, must encode to
    // that size and decode to the same bytes; data from 0x80 up sets top bits throughout.
    for (std::size_t n = 0; n <= FIRMWARE_BLOCK_MAX; ++n)
    {
        SCOPED_TRACE(n);
        Bytes frame(FirmwareFrameSize(n));
        ASSERT_EQ(EncodeFirmwareDataFrame(frame.data(), frame.size(), data.data(), n), frame.size());
        HostFrame out;
        ASSERT_EQ(DecodeHostFrame(frame.data(), frame.size(), out), HostFrameKind::FirmwareData);
        ASSERT_EQ(out.dataLength, n);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<long>(n), out.data.begin()));
    }
    // Field lengths that no whole number of bytes produces, and one beyond 128 bytes.
    for (std::size_t fieldSize : {4u, 148u, 200u})
    {
        SCOPED_TRACE(fieldSize);
        // Header bytes, field and end byte, with the same id bytes as encoded frames and the
        // firmware command byte; the field stays zero.
        Bytes frame(FRAME_HEADER_OFFSET + fieldSize + 1, 0x00);
        frame[0] = SYSEX_START;
        frame[1] = 0x00;
        frame[2] = 0x01;
        frame[3] = 0x54;
        frame[4] = 0x78;
        frame.back() = SYSEX_END;
        HostFrame out;
        EXPECT_EQ(DecodeHostFrame(frame.data(), frame.size(), out), HostFrameKind::BadLength);
    }
}

} // namespace
