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
        m_queue.push_back(Item{bytes[i], i + 1 == bytes.size() ? std::move(done) : nullptr});
    }
    m_tailArrival = start + BYTE_TIME * bytes.size();
    if (!m_pending)
    {
        ScheduleLocked(start + BYTE_TIME);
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
    Item item;
    {
        std::lock_guard lock(m_mutex);
        m_pending = false;
        if (m_queue.empty())
        {
            return;
        }
        item = std::move(m_queue.front());
        m_queue.pop_front();
        if (!m_queue.empty())
        {
            // Timed from when this byte was due, not when it ran, so a late run on the real
            // clock does not slow the line down.
            ScheduleLocked(due + BYTE_TIME);
        }
    }
    if (m_receiver)
    {
        m_receiver(item.byte, due);
    }
    if (item.done)
    {
        item.done();
    }
}

} // namespace win
