#include "platform/midi/SimMidiWire.h"

#include <algorithm>

#include "platform/time/Clock.h"

namespace win
{

SimMidiWire::~SimMidiWire()
{
    std::lock_guard lock(m_mutex);
    if (m_pending && m_pendingClock == &GetClock())
    {
        GetClock().Cancel(m_pendingId);
    }
}

Micros SimMidiWire::Send(const BYTE* data, std::size_t size)
{
    return Send(std::vector<BYTE>(data, data + size), nullptr);
}

Micros SimMidiWire::Send(std::vector<BYTE> bytes, std::function<void()> done)
{
    std::lock_guard lock(m_mutex);
    ForgetStaleClockLocked();
    Micros now = GetClock().Now();
    Micros start = std::max(now, m_tailArrival);
    if (bytes.empty())
    {
        // Nothing to put on the line: done as soon as what is ahead of it has gone.
        if (done)
        {
            if (m_queue.empty())
            {
                GetClock().ScheduleAt(now, std::move(done));
            }
            else
            {
                m_queue.back().done = [first = std::move(m_queue.back().done), then = std::move(done)]
                {
                    if (first)
                    {
                        first();
                    }
                    then();
                };
            }
        }
        return start;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        m_queue.push_back(Item{bytes[i], i + 1 == bytes.size() ? std::move(done) : nullptr, start + BYTE_TIME * (i + 1)});
    }
    m_tailArrival = start + BYTE_TIME * bytes.size();
    if (!m_pending)
    {
        ScheduleLocked(NextDeliveryLocked());
    }
    return m_tailArrival;
}

void SimMidiWire::Abort()
{
    std::lock_guard lock(m_mutex);
    if (m_pending && m_pendingClock == &GetClock())
    {
        GetClock().Cancel(m_pendingId);
    }
    m_pending = false;
    m_queue.clear();
    m_tailArrival = std::min(m_tailArrival, GetClock().Now());
}

std::size_t SimMidiWire::Queued() const
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty() || (m_pending && m_pendingClock != &GetClock()))
    {
        return 0;
    }
    // Bytes follow each other on the line without a gap from the one being sent to the last, so
    // the time left to the last arrival counts them, whether or not a real-clock action has
    // handed over those already arrived.
    const Micros now = GetClock().Now();
    if (m_tailArrival <= now)
    {
        return 0;
    }
    const auto onTheLine = static_cast<std::size_t>((m_tailArrival - now + BYTE_TIME - 1) / BYTE_TIME);
    return std::min(onTheLine, m_queue.size());
}

bool SimMidiWire::Idle() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.empty();
}

void SimMidiWire::ForgetStaleClockLocked()
{
    if (m_pending && m_pendingClock != &GetClock())
    {
        m_pending = false;
        m_queue.clear();
        m_tailArrival = 0;
    }
    if (!m_pending && m_tailArrival > GetClock().Now() && m_queue.empty())
    {
        m_tailArrival = 0;
    }
}

Micros SimMidiWire::NextDeliveryLocked() const
{
    if (GetClock().IsVirtual())
    {
        return m_queue.front().arrival;
    }
    const std::size_t limit = std::min(m_queue.size(), REAL_CLOCK_BATCH);
    std::size_t k = 0;
    while (k + 1 < limit && m_queue[k].byte != 0xF7 && !m_queue[k].done)
    {
        ++k;
    }
    return m_queue[k].arrival;
}

void SimMidiWire::ScheduleLocked(Micros due)
{
    std::weak_ptr<SimMidiWire> weak = weak_from_this();
    Clock& clock = GetClock();
    m_pending = true;
    m_pendingClock = &clock;
    m_pendingId = clock.ScheduleAt(due,
                                   [weak, due]
                                   {
                                       if (auto wire = weak.lock())
                                       {
                                           wire->Deliver(due);
                                       }
                                   });
}

void SimMidiWire::Deliver(Micros due)
{
    std::vector<Item> arrived;
    {
        std::lock_guard lock(m_mutex);
        m_pending = false;
        while (!m_queue.empty() && m_queue.front().arrival <= due)
        {
            arrived.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        if (!m_queue.empty())
        {
            // Timed from when the bytes were due, not when this ran, so a late run on the real
            // clock does not slow the line down.
            ScheduleLocked(NextDeliveryLocked());
        }
    }
    for (Item& item : arrived)
    {
        if (m_receiver)
        {
            m_receiver(item.byte, item.arrival);
        }
        if (item.done)
        {
            item.done();
        }
    }
}

} // namespace win
