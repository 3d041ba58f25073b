/*
 * Builds and parses the SysEx frames exchanged with the converter. Each frame is a start byte, the
 * manufacturer id, a three-byte header that packs a 4-bit command, a 9-bit register and an 8-bit
 * value into seven-bit bytes, optional data, and an end byte. Register writes, status requests and
 * coded commands are short frames. Status replies and firmware-data frames carry 8-bit values as
 * one continuous bit stream across seven-bit bytes, written by PackBits7 and read by ReadBits.
 * DecodeReceivedFrame checks frames coming from the converter, and DecodeHostFrame sorts frames
 * the host sends; no function keeps state.
 */
#include "converter_link/SysExProtocol.h"

#include <cstdint>
#include <cstring>

#include "converter_link/CodedCommandCheck.h"

namespace
{

bool HasManufacturerId(const win::BYTE* frame, const win::BYTE* manufacturerId)
{
    // Compares the id bytes right after the start byte; the caller has already checked that the
    // frame is long enough.
    return std::memcmp(frame + 1, manufacturerId, MANUFACTURER_ID_SIZE) == 0;
}

// Reads count 8-bit values from the bit stream of a seven-bit field, starting bitOffset bits
// into it. The caller has checked that the field holds them.
void ReadBits(win::BYTE* output, const win::BYTE* field, std::size_t bitOffset, std::size_t count)
{
    // Seven bits a field byte at a time into a small window, eight out at a time: a meter reply
    // carries hundreds of values. Only the field bytes that hold the values' bits are read.
    const win::BYTE* next = field + bitOffset / 7;
    const unsigned skipped = static_cast<unsigned>(bitOffset % 7);
    std::uint32_t window = 0;
    unsigned held = 0;
    if (count > 0)
    {
        // The first byte drops its skipped high bits; with bitOffset 4 the window holds bits 2-0
        // and held is 3, so the first value is 3 bits from this byte plus 5 from the next.
        window = *next++ & (0x7Fu >> skipped);
        held = 7 - skipped;
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        // Refills until 8 bits are held; the window never exceeds 14 bits.
        while (held < 8)
        {
            window = window << 7 | (*next++ & 0x7Fu);
            held += 7;
        }
        held -= 8;
        output[k] = static_cast<win::BYTE>(window >> held);
        // Keeps only the bits not yet emitted.
        window &= (1u << held) - 1;
    }
}

} // namespace

const char* CommandName(win::BYTE command)
{
    static const char* const names[16] = {
        "CMD_REGISTER_WRITE", "CMD_1", "CMD_2", "CMD_CFG_ERASE", "CMD_CFG_PROGRAM", "CMD_CFG_READBACK",
        "CMD_CFG_BANK1_SELECT", "CMD_CFG_BANK2_SELECT", "CMD_SET_CFG_BANK1_ACTIVE", "CMD_SET_CFG_BANK2_ACTIVE",
        "CMD_STORE_SERIAL_NUMBER", "CMD_CFG_ABORT", "CMD_WRITE_ENABLE", "CMD_REQUEST_STATUS", "CMD_STATUS_REPLY",
        "CMD_FIRMWARE_DATA"};
    // Only the low four bits choose the name, so every byte maps to one of the sixteen entries.
    return names[command & 0x0F];
}

void EncodeHeader(win::BYTE* out, win::BYTE command, win::BYTE registerLow, win::BYTE value, win::BYTE registerBit8)
{
    // Register 0x1A5, value 0xC3 and command 0 give bytes 0x05, 0x17 and 0x07; each byte keeps bit
    // 7 clear.
    out[0] = static_cast<win::BYTE>((command & 0x0F) << 3 | registerLow >> 5);
    out[1] = static_cast<win::BYTE>((registerLow & 0x1F) << 2 | value >> 6);
    out[2] = static_cast<win::BYTE>((value & 0x3F) << 1 | (registerBit8 & 1));
}

SysExHeader DecodeHeader(const win::BYTE* in)
{
    // Mirrors EncodeHeader, so 0x05 0x17 0x07 decode back to register 0x1A5 and value 0xC3;
    // masking ignores any stray bit 7.
    const unsigned b4 = in[0] & 0x7Fu;
    const unsigned b5 = in[1] & 0x7Fu;
    const unsigned b6 = in[2] & 0x7Fu;
    SysExHeader header;
    header.command = static_cast<win::BYTE>(b4 >> 3);
    header.reg = static_cast<win::WORD>((b6 & 1u) << 8 | (b4 & 0x07u) << 5 | b5 >> 2);
    header.value = static_cast<win::BYTE>((b5 & 0x03u) << 6 | b6 >> 1);
    return header;
}

ShortFrame MakeShortFrame(win::BYTE command, win::BYTE registerLow, win::BYTE value, win::BYTE registerBit8,
                          const win::BYTE* manufacturerId)
{
    ShortFrame frame{};
    frame[0] = SYSEX_START;
    std::memcpy(&frame[1], manufacturerId, MANUFACTURER_ID_SIZE);
    EncodeHeader(&frame[FRAME_HEADER_OFFSET], command, registerLow, value, registerBit8);
    frame[7] = SYSEX_END;
    return frame;
}

ShortFrame MakeRegisterWrite(win::WORD reg, win::BYTE value)
{
    // Register 300 travels as low byte 44 with bit 8 set.
    return MakeShortFrame(CMD_REGISTER_WRITE, static_cast<win::BYTE>(reg & 0xFF), value,
                          static_cast<win::BYTE>((reg >> 8) & 1));
}

bool MakeStatusRequest(win::WORD first, win::WORD last, ShortFrame& frame)
{
    // The value byte carries last - first, not a count, so 12 to 15 sends 3 and the reply covers
    // four registers; a range that is reversed, past register 511 or too long is refused.
    if (last < first || last >= 512 || static_cast<std::size_t>(last - first) >= STATUS_REPLY_MAX_REGISTERS)
    {
        return false;
    }
    frame = MakeShortFrame(CMD_REQUEST_STATUS, static_cast<win::BYTE>(first & 0xFF),
                           static_cast<win::BYTE>(last - first), static_cast<win::BYTE>((first >> 8) & 1));
    return true;
}

ShortFrame MakeCodedCommand(win::BYTE command)
{
    // The register field carries the complement and the value field carries a check value;
    // IsValidCodedCommand recomputes both.
    const win::BYTE complement = CodedCommandComplement(command);
    return MakeShortFrame(command, complement, CodedCommandCheck(command, complement), 0);
}

bool IsValidCodedCommand(const SysExHeader& header)
{
    if (!IsCodedCommand(header.command))
    {
        return false;
    }
    const win::BYTE complement = CodedCommandComplement(header.command);
    // header.reg is 9 bits wide, so bit 8 must be clear for this match.
    return header.reg == complement && header.value == CodedCommandCheck(header.command, complement);
}

std::size_t PackBits7(win::BYTE* field, std::size_t capacity, unsigned usedBits, const win::BYTE* data,
                      std::size_t count)
{
    // At least one bit of the first byte must stay free for data.
    if (usedBits > 6)
    {
        return 0;
    }
    const std::size_t length = SevenBitFieldSize(usedBits + 8 * count);
    if (length > capacity)
    {
        return 0;
    }
    // Keep the leading bits the caller put into the first byte, clear everything after them.
    field[0] = static_cast<win::BYTE>(field[0] & (0x7Fu << (7 - usedBits)) & 0x7Fu);
    std::memset(field + 1, 0, length - 1);
    for (std::size_t k = 0; k < count; ++k)
    {
        for (std::size_t bit = 0; bit < 8; ++bit)
        {
            if ((data[k] >> (7 - bit)) & 1u)
            {
                // Stream bit p goes to byte p / 7, bit 6 - p % 7, most significant first; with
                // usedBits 4 the first data bit lands in byte 0, bit 2.
                const std::size_t p = usedBits + 8 * k + bit;
                field[p / 7] = static_cast<win::BYTE>(field[p / 7] | 1u << (6 - p % 7));
            }
        }
    }
    return length;
}

std::size_t UnpackBits7(win::BYTE* output, const win::BYTE* field, std::size_t fieldSize, std::size_t count)
{
    // If the field is too short, 0 is returned and output is left untouched.
    const std::size_t length = SevenBitFieldSize(8 * count);
    if (length > fieldSize)
    {
        return 0;
    }
    ReadBits(output, field, 0, count);
    return length;
}

std::size_t EncodeStatusReply(win::BYTE* frame, std::size_t capacity, win::WORD first, const win::BYTE* values,
                              std::size_t count, const win::BYTE* manufacturerId)
{
    // The value byte carries count - 1, so count runs from 1 to STATUS_REPLY_MAX_REGISTERS.
    if (count == 0 || count > STATUS_REPLY_MAX_REGISTERS || capacity < StatusReplySize(count))
    {
        return 0;
    }
    const ShortFrame head = MakeShortFrame(CMD_STATUS_REPLY, static_cast<win::BYTE>(first & 0xFF),
                                           static_cast<win::BYTE>(count - 1),
                                           static_cast<win::BYTE>((first >> 8) & 1), manufacturerId);
    // Copies every byte before the payload from the short frame, but not its end byte.
    std::memcpy(frame, head.data(), FRAME_PAYLOAD_OFFSET);
    frame[FRAME_PAYLOAD_OFFSET] = 0;
    const std::size_t field =
        PackBits7(frame + FRAME_PAYLOAD_OFFSET, capacity - FRAME_PAYLOAD_OFFSET - 1, 0, values, count);
    frame[FRAME_PAYLOAD_OFFSET + field] = SYSEX_END;
    return FRAME_PAYLOAD_OFFSET + field + 1;
}

std::size_t EncodeFirmwareDataFrame(win::BYTE* frame, std::size_t capacity, const win::BYTE* data,
                                    std::size_t length)
{
    if (length > FIRMWARE_BLOCK_MAX || capacity < FirmwareFrameSize(length))
    {
        return 0;
    }
    frame[0] = SYSEX_START;
    std::memcpy(frame + 1, ONDINE_MANUFACTURER_ID, MANUFACTURER_ID_SIZE);
    // The command takes bits 6-3 of the first header byte and data bits follow 4 bits in, so the
    // register and value fields give way to the data.
    frame[FRAME_HEADER_OFFSET] = static_cast<win::BYTE>(CMD_FIRMWARE_DATA << 3);
    const std::size_t field =
        PackBits7(frame + FRAME_HEADER_OFFSET, capacity - FRAME_HEADER_OFFSET - 1, 4, data, length);
    frame[FRAME_HEADER_OFFSET + field] = SYSEX_END;
    return FRAME_HEADER_OFFSET + field + 1;
}

ReplyVerdict DecodeReceivedFrame(const win::BYTE* frame, std::size_t length, ReceivedFrame& out,
                                 const win::BYTE* manufacturerId)
{
    // A frame shorter than a short frame has no complete header; reading one would go past it.
    if (frame == nullptr || length < SHORT_FRAME_SIZE || frame[0] != SYSEX_START || frame[length - 1] != SYSEX_END ||
        !HasManufacturerId(frame, manufacturerId))
    {
        // A wrong start or end byte, or a foreign id, is Rejected.
        return ReplyVerdict::Rejected;
    }
    out.header = DecodeHeader(frame + FRAME_HEADER_OFFSET);
    if (out.header.command != CMD_STATUS_REPLY)
    {
        // The header is already decoded even when the frame is Ignored.
        return ReplyVerdict::Ignored;
    }
    out.first = out.header.reg;
    out.count = static_cast<win::WORD>(out.header.value + 1);
    out.fieldSize = SevenBitFieldSize(8u * out.count);
    // The field and the end byte right after it must both lie inside the frame.
    const std::size_t available = length - FRAME_PAYLOAD_OFFSET;
    // Dropped leaves values unfilled, though header, first, count and fieldSize are already set.
    if (out.fieldSize >= available || frame[FRAME_PAYLOAD_OFFSET + out.fieldSize] != SYSEX_END)
    {
        return ReplyVerdict::Dropped;
    }
    UnpackBits7(out.values.data(), frame + FRAME_PAYLOAD_OFFSET, out.fieldSize, out.count);
    return ReplyVerdict::Accepted;
}

HostFrameKind DecodeHostFrame(const win::BYTE* frame, std::size_t length, HostFrame& out)
{
    // The shortest frame taken is an empty firmware-data frame.
    if (frame == nullptr || length < FirmwareFrameSize(0) || frame[0] != SYSEX_START || frame[length - 1] != SYSEX_END)
    {
        return HostFrameKind::Malformed;
    }
    if (!HasManufacturerId(frame, ONDINE_MANUFACTURER_ID))
    {
        return HostFrameKind::Foreign;
    }
    // Counts the bytes from the header up to, but not including, the end byte.
    const std::size_t fieldSize = length - FRAME_HEADER_OFFSET - 1;
    // Only the top four bits of the first header byte pick out firmware data; no full header is
    // decoded.
    if ((frame[FRAME_HEADER_OFFSET] & 0x7F) >> 3 == CMD_FIRMWARE_DATA)
    {
        // The field length fixes the number of data bytes: each one more takes one or two bytes.
        for (std::size_t n = 0; n <= FIRMWARE_BLOCK_MAX; ++n)
        {
            const std::size_t size = SevenBitFieldSize(4 + 8 * n);
            if (size == fieldSize)
            {
                out.header = SysExHeader{CMD_FIRMWARE_DATA, 0, 0};
                out.dataLength = n;
                ReadBits(out.data.data(), frame + FRAME_HEADER_OFFSET, 4, n);
                return HostFrameKind::FirmwareData;
            }
            // Sizes grow with n, so once one passes the field, no later n can match.
            if (size > fieldSize)
            {
                break;
            }
        }
        return HostFrameKind::BadLength;
    }
    if (length != SHORT_FRAME_SIZE)
    {
        // Any other command must be exactly one short frame long.
        return HostFrameKind::BadLength;
    }
    out.header = DecodeHeader(frame + FRAME_HEADER_OFFSET);
    out.dataLength = 0;
    return HostFrameKind::Short;
}
