#pragma once

// One direction of a simulated MIDI cable: a byte queue drained at 320 us per byte by scheduled
// actions on the process clock, at most one of them pending at a time. On the virtual clock each
// byte is an action of its own; on the real clock one action hands over the bytes of a message
// (up to its end byte) at once, each with its own arrival time, so a busy line wakes the process
// once per message instead of 3125 times a second.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/midi/MidiPeer.h"

namespace win
{

class Clock;

class SimMidiWire final : public MidiSender, public std::enable_shared_from_this<SimMidiWire>
{
public:
    // 31250 baud, a start bit, eight data bits and a stop bit.
    static constexpr Micros BYTE_TIME = 320;

    using Receiver = std::function<void(BYTE byte, Micros arrival)>;

    explicit SimMidiWire(Receiver receiver) : m_receiver(std::move(receiver)) {}
    ~SimMidiWire() override;

    Micros Send(const BYTE* data, std::size_t size) override;
    std::size_t Queued() const override;
    // Queues bytes; done() runs right after the last of them has been received.
    Micros Send(std::vector<BYTE> bytes, std::function<void()> done);
    // Drops every byte not yet arrived, with its done().
    void Abort();
    bool Idle() const;

private:
    struct Item
    {
        BYTE byte;
        std::function<void()> done;
        Micros arrival;
    };
    // Bytes a real-clock action hands over at most (a converter's longest reply is 301), so a
    // stream without end bytes still flows, about 100 ms at a time.
    static constexpr std::size_t REAL_CLOCK_BATCH = 320;

    // When the next action is due: the arrival of the byte it ends with.
    Micros NextDeliveryLocked() const;
    void ScheduleLocked(Micros due);
    void Deliver(Micros due);
    void ForgetStaleClockLocked();

    Receiver m_receiver;
    mutable std::mutex m_mutex;
    std::deque<Item> m_queue;
    Micros m_tailArrival{0};
    bool m_pending{false};
    ScheduleId m_pendingId{0};
    // The clock the pending action sits on: a test that installs a new clock drops the old
    // clock's queue, and with it this wire's pending byte.
    const Clock* m_pendingClock{nullptr};
};

} // namespace win
