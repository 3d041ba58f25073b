// Feeds arbitrary bytes to both frame decoders and checks the invariants their callers rely on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "converter_link/SysExProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so any read past the end is caught.
    std::vector<win::BYTE> frame(data, data + size);
    const win::BYTE* bytes = frame.empty() ? nullptr : frame.data();

    ReceivedFrame reply;
    const ReplyVerdict verdict = DecodeReceivedFrame(bytes, frame.size(), reply);
    if (verdict == ReplyVerdict::Accepted)
    {
        if (reply.count < 1 || reply.count > STATUS_REPLY_MAX_REGISTERS ||
            FRAME_PAYLOAD_OFFSET + reply.fieldSize >= frame.size())
        {
            std::abort();
        }
    }

    HostFrame host;
    if (DecodeHostFrame(bytes, frame.size(), host) == HostFrameKind::FirmwareData)
    {
        if (host.dataLength > FIRMWARE_BLOCK_MAX || FirmwareFrameSize(host.dataLength) != frame.size())
        {
            std::abort();
        }
    }

    // The field unpacker on whatever follows the header, asking for more than may be there.
    if (size > FRAME_PAYLOAD_OFFSET)
    {
        win::BYTE values[STATUS_REPLY_MAX_REGISTERS];
        UnpackBits7(values, bytes + FRAME_PAYLOAD_OFFSET, size - FRAME_PAYLOAD_OFFSET,
                    bytes[FRAME_HEADER_OFFSET] % (STATUS_REPLY_MAX_REGISTERS + 1));
    }
    return 0;
}
