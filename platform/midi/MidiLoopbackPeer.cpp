/*
 * A simulated peer that records every byte it hears with its arrival time and, once attached,
 * echoes each byte back toward the host.
 */
#include "platform/midi/MidiLoopbackPeer.h"

namespace win
{

void MidiLoopbackPeer::Attach(std::shared_ptr<MidiSender> toHost)
{
    std::lock_guard lock(m_mutex);
    m_toHost = std::move(toHost);
}

void MidiLoopbackPeer::OnByte(BYTE byte, Micros arrival)
{
    std::shared_ptr<MidiSender> toHost;
    {
        std::lock_guard lock(m_mutex);
        m_heard.emplace_back(arrival, byte);
        toHost = m_toHost;
    }
    // Send runs outside m_mutex on a copied pointer, so Attach may swap the sender meanwhile.
    if (toHost)
    {
        toHost->Send(&byte, 1);
    }
}

std::vector<std::pair<Micros, BYTE>> MidiLoopbackPeer::Heard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

std::vector<BYTE> MidiLoopbackPeer::HeardBytes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<BYTE> bytes;
    for (const auto& entry : m_heard)
    {
        bytes.push_back(entry.second);
    }
    return bytes;
}

} // namespace win
