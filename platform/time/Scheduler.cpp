/*
 * Keeps scheduled actions in a map ordered by (due, id), with a second map from id to due time so
 * Cancel can rebuild the queue key; every method holds the one mutex, and each entry is added to
 * or removed from both maps together.
 */
#include "platform/time/Scheduler.h"

namespace win
{

ScheduleId Scheduler::ScheduleAt(Micros due, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    ScheduleId id = m_nextId++;
    m_queue.emplace(std::make_pair(due, id), std::move(action));
    m_dueById.emplace(id, due);
    return id;
}

bool Scheduler::Cancel(ScheduleId id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_dueById.find(id);
    if (it == m_dueById.end())
    {
        return false;
    }
    // The stored due time plus the id give the exact queue key.
    m_queue.erase(std::make_pair(it->second, id));
    m_dueById.erase(it);
    return true;
}

std::optional<Micros> Scheduler::NextDue() const
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
    {
        return std::nullopt;
    }
    return m_queue.begin()->first.first;
}

std::optional<std::function<void()>> Scheduler::TakeDue(Micros now)
{
    std::lock_guard lock(m_mutex);
    // Equal times count as due: an action at 5 with now 5 is taken.
    if (m_queue.empty() || m_queue.begin()->first.first > now)
    {
        return std::nullopt;
    }
    auto node = m_queue.extract(m_queue.begin());
    m_dueById.erase(node.key().second);
    return std::move(node.mapped());
}

std::size_t Scheduler::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace win
