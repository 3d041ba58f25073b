#pragma once

// A cable from an output port straight back into an input port: every byte written comes back,
// one wire time later. It keeps what it heard, with arrival times, for tests.

#include <mutex>
#include <utility>
#include <vector>

#include "platform/midi/MidiPeer.h"

namespace win
{

class MidiLoopbackPeer final : public MidiPeer
{
public:
    void Attach(std::shared_ptr<MidiSender> toHost) override;
    void OnByte(BYTE byte, Micros arrival) override;

    std::vector<std::pair<Micros, BYTE>> Heard() const;
    std::vector<BYTE> HeardBytes() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<MidiSender> m_toHost;
    std::vector<std::pair<Micros, BYTE>> m_heard;
};

} // namespace win
