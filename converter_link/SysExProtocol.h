#pragma once

// The converter's system-exclusive register protocol: frames, commands, the seven-bit packing
// of payloads and the rules by which each side accepts what it receives. The host-side
// converter, the simulated converter and the tests share these tables and functions. Every
// function that reads received bytes is bounded by the length it is given.

#include <array>
#include <cstddef>

#include "platform/base/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Frames

inline constexpr win::BYTE SYSEX_START = 0xF0;
inline constexpr win::BYTE SYSEX_END = 0xF7;

inline constexpr std::size_t MANUFACTURER_ID_SIZE = 3;
inline constexpr win::BYTE ONDINE_MANUFACTURER_ID[MANUFACTURER_ID_SIZE] = {0x00, 0x01, 0x54};

// Start byte, manufacturer id, three header bytes, end byte.
inline constexpr std::size_t SHORT_FRAME_SIZE = 8;
// Offset of the header bytes, and of a status reply's packed values.
inline constexpr std::size_t FRAME_HEADER_OFFSET = 4;
inline constexpr std::size_t FRAME_PAYLOAD_OFFSET = 7;

inline constexpr std::size_t STATUS_REPLY_MAX_REGISTERS = 256;
inline constexpr std::size_t FIRMWARE_BLOCK_MAX = 128;

// Bytes of a seven-bit field of b bits: a field whose bits fill its last byte exactly is followed
// by one whole zero byte.
constexpr std::size_t SevenBitFieldSize(std::size_t bits) { return bits / 7 + 1; }
constexpr std::size_t StatusReplySize(std::size_t registers)
{
    return FRAME_PAYLOAD_OFFSET + SevenBitFieldSize(8 * registers) + 1;
}
// The command takes the first 4 bits of the firmware-data frame's field.
constexpr std::size_t FirmwareFrameSize(std::size_t dataBytes)
{
    return FRAME_HEADER_OFFSET + SevenBitFieldSize(4 + 8 * dataBytes) + 1;
}

inline constexpr std::size_t STATUS_REPLY_MAX_SIZE = StatusReplySize(STATUS_REPLY_MAX_REGISTERS);
inline constexpr std::size_t FIRMWARE_FRAME_MAX_SIZE = FirmwareFrameSize(FIRMWARE_BLOCK_MAX);
static_assert(StatusReplySize(1) == 10);
static_assert(STATUS_REPLY_MAX_SIZE == 301);
static_assert(FirmwareFrameSize(0) == 6);
static_assert(FIRMWARE_FRAME_MAX_SIZE == 152);

// ---------------------------------------------------------------------------------------------
// Commands (4 bits)

inline constexpr win::BYTE CMD_REGISTER_WRITE = 0;
inline constexpr win::BYTE CMD_CFG_ERASE = 3;
inline constexpr win::BYTE CMD_CFG_PROGRAM = 4;
inline constexpr win::BYTE CMD_CFG_READBACK = 5;
inline constexpr win::BYTE CMD_CFG_BANK1_SELECT = 6;
inline constexpr win::BYTE CMD_CFG_BANK2_SELECT = 7;
inline constexpr win::BYTE CMD_SET_CFG_BANK1_ACTIVE = 8;
inline constexpr win::BYTE CMD_SET_CFG_BANK2_ACTIVE = 9;
inline constexpr win::BYTE CMD_STORE_SERIAL_NUMBER = 10;
inline constexpr win::BYTE CMD_CFG_ABORT = 11;
inline constexpr win::BYTE CMD_WRITE_ENABLE = 12;
inline constexpr win::BYTE CMD_REQUEST_STATUS = 13;
inline constexpr win::BYTE CMD_STATUS_REPLY = 14;
inline constexpr win::BYTE CMD_FIRMWARE_DATA = 15;

// The name of a command for logs and traces ("CMD_CFG_ERASE"); "CMD_1" for the unused values.
const char* CommandName(win::BYTE command);

// ---------------------------------------------------------------------------------------------
// The 21-bit header: command (4 bits), register bits 7-0, value (8 bits), register bit 8.

struct SysExHeader
{
    win::BYTE command = 0;
    win::WORD reg = 0; // 0-511
    win::BYTE value = 0;
};

// Writes the three header bytes.
void EncodeHeader(win::BYTE* out, win::BYTE command, win::BYTE registerLow, win::BYTE value, win::BYTE registerBit8);
// Reads three header bytes; only bits 6-0 of each are taken.
SysExHeader DecodeHeader(const win::BYTE* in);

using ShortFrame = std::array<win::BYTE, SHORT_FRAME_SIZE>;

ShortFrame MakeShortFrame(win::BYTE command, win::BYTE registerLow, win::BYTE value, win::BYTE registerBit8,
                          const win::BYTE* manufacturerId = ONDINE_MANUFACTURER_ID);
// CMD_REGISTER_WRITE; register bit 8 is set for registers above 255. Registers above 511 are cut
// to 9 bits.
ShortFrame MakeRegisterWrite(win::WORD reg, win::BYTE value);
// CMD_REQUEST_STATUS for first..last; false when the range is empty, reaches past register 511 or
// covers more than 256 registers.
bool MakeStatusRequest(win::WORD first, win::WORD last, ShortFrame& frame);

// ---------------------------------------------------------------------------------------------
// Coded commands (3-12): the register field holds the complement of the command in both nibbles,
// register bit 8 is 0 and the value field is the check byte (CodedCommandCheck.h).

constexpr bool IsCodedCommand(win::BYTE command) { return command >= CMD_CFG_ERASE && command <= CMD_WRITE_ENABLE; }
constexpr win::BYTE CodedCommandComplement(win::BYTE command)
{
    const auto nibble = static_cast<win::BYTE>(~command & 0x0F);
    return static_cast<win::BYTE>(nibble << 4 | nibble);
}
// The frame of a coded command; only meaningful for commands 3-12.
ShortFrame MakeCodedCommand(win::BYTE command);
// Whether a received header is a coded command with its complement and its check byte.
bool IsValidCodedCommand(const SysExHeader& header);

// ---------------------------------------------------------------------------------------------
// Seven-bit fields: a bit stream written most significant bit first into bits 6-0 of
// consecutive bytes.

// Continues a field whose first byte already holds usedBits (0-6) leading bits, appending count
// bytes of data. Returns the field's length in bytes, or 0 (nothing written past capacity) when
// it would not fit or usedBits is above 6.
std::size_t PackBits7(win::BYTE* field, std::size_t capacity, unsigned usedBits, const win::BYTE* data,
                      std::size_t count);
// Takes count 8-bit values from a field that starts at a byte boundary. Returns the field's
// length in bytes, or 0 (output untouched) when fieldSize bytes do not hold that field.
std::size_t UnpackBits7(win::BYTE* output, const win::BYTE* field, std::size_t fieldSize, std::size_t count);

// ---------------------------------------------------------------------------------------------
// Whole frames

// A status reply of count (1-256) registers from first. Returns its length, or 0 when count is
// out of range or capacity is too small.
std::size_t EncodeStatusReply(win::BYTE* frame, std::size_t capacity, win::WORD first, const win::BYTE* values,
                              std::size_t count, const win::BYTE* manufacturerId = ONDINE_MANUFACTURER_ID);
// A firmware-data frame with length (0-128) data bytes. Returns its length, or 0 when length is
// above 128 or capacity is too small.
std::size_t EncodeFirmwareDataFrame(win::BYTE* frame, std::size_t capacity, const win::BYTE* data,
                                    std::size_t length);

// What the host makes of one received frame (F0 .. F7).
enum class ReplyVerdict
{
    // Not a frame of this converter: too short, no start or end byte, a foreign manufacturer id.
    Rejected,
    // A frame with any command other than the status reply: accepted and ignored.
    Ignored,
    // A status reply whose values and end byte lie inside the frame.
    Accepted,
    // A status reply whose end byte is not right after its values: it counts as a reply, but its
    // values are not to be stored.
    Dropped,
};

struct ReceivedFrame
{
    SysExHeader header;
    // Status replies: the first register and the number of registers (1-256).
    win::WORD first = 0;
    win::WORD count = 0;
    // Bytes of the packed field.
    std::size_t fieldSize = 0;
    // Only the first count values are meaningful, and only when Accepted.
    std::array<win::BYTE, STATUS_REPLY_MAX_REGISTERS> values{};
};

ReplyVerdict DecodeReceivedFrame(const win::BYTE* frame, std::size_t length, ReceivedFrame& out,
                                 const win::BYTE* manufacturerId = ONDINE_MANUFACTURER_ID);

// What the converter makes of one frame from the host.
enum class HostFrameKind
{
    // No start or end byte, or too short to carry a header.
    Malformed,
    // Another maker's frame.
    Foreign,
    // An 8-byte frame of commands 0-14.
    Short,
    // A frame of command 15 with 0-128 data bytes.
    FirmwareData,
    // Command 15 with a field that holds no whole number of data bytes or more than 128, or a
    // frame of another command that is not 8 bytes long.
    BadLength,
};

struct HostFrame
{
    SysExHeader header;
    std::size_t dataLength = 0;
    std::array<win::BYTE, FIRMWARE_BLOCK_MAX> data{};
};

HostFrameKind DecodeHostFrame(const win::BYTE* frame, std::size_t length, HostFrame& out);
