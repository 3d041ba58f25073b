// Feeds arbitrary bytes to the request decoder the way simhw reads a socket: frames are cut
// from the stream and each is decoded, and the world description a client decodes at hello.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/simhw/SimHwProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sim::simhw;
    std::string stream(reinterpret_cast<const char*>(data), size);
    for (;;)
    {
        std::size_t frameSize = 0;
        if (CheckFrame(stream, frameSize) != FrameCheck::Complete)
        {
            break;
        }
        std::optional<Message> message = DecodeMessage(stream.substr(0, frameSize));
        if (message)
        {
            // What decodes must encode to the same frame.
            if (EncodeMessage(*message) != stream.substr(0, frameSize))
            {
                __builtin_trap();
            }
            DecodeWorldInfo(message->data);
            DecodeIrdaDevices(message->data);
            DecodeIasAttribute(message->data);
        }
        stream.erase(0, frameSize);
    }
    return 0;
}
