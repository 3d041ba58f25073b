#pragma once

// One queue of (due time, action). Simulated devices put their answers here; every thread that
// waits, sleeps or pumps messages runs the actions that have fallen due.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace win
{

using Micros = std::uint64_t;
using ScheduleId = std::uint64_t;

class Scheduler
{
public:
    ScheduleId ScheduleAt(Micros due, std::function<void()> action);
    bool Cancel(ScheduleId id);

    std::optional<Micros> NextDue() const;

    // Removes and returns the earliest action due at or before now, if any.
    std::optional<std::function<void()>> TakeDue(Micros now);

    std::size_t Pending() const;

private:
    // Ordered by (due, id): actions due at the same time run in the order they were scheduled.
    mutable std::mutex m_mutex;
    std::map<std::pair<Micros, ScheduleId>, std::function<void()>> m_queue;
    std::map<ScheduleId, Micros> m_dueById;
    ScheduleId m_nextId{1};
};

} // namespace win
