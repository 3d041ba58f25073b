/*
 * Keeps the card log entries in a LogRing behind one mutex that every method takes. The query
 * helpers build on Matching, which copies the entries passing a filter, and then count them or
 * pick out values.
 */
#include "sim/pci_card/RequestLog.h"

namespace sim
{

void RequestLog::Add(CardLogEntry entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.Add(std::move(entry));
}

std::vector<CardLogEntry> RequestLog::Entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.Entries();
}

std::size_t RequestLog::Dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.Dropped();
}

void RequestLog::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.Clear();
}

std::vector<CardLogEntry> RequestLog::Matching(const std::function<bool(const CardLogEntry&)>& match) const
{
    std::lock_guard lock(m_mutex);
    std::vector<CardLogEntry> found;
    // The filter runs while the mutex is held, so it must not call back into this log.
    m_entries.ForEach([&](const CardLogEntry& entry)
    {
        if (match(entry))
        {
            found.push_back(entry);
        }
    });
    return found;
}

std::vector<win::DWORD> RequestLog::WritesTo(const std::string& control) const
{
    std::vector<win::DWORD> values;
    for (const CardLogEntry& entry : Matching(
             [&](const CardLogEntry& e)
             {
                 return e.kind == CardRequestKind::MixerCall && e.operation == "SetControlDetails" &&
                        e.control == control;
             }))
    {
        // A write logged with no values counts as the value 0.
        values.push_back(entry.values.empty() ? 0 : entry.values.front());
    }
    return values;
}

std::size_t RequestLog::CountOperation(const std::string& operation) const
{
    return Matching([&](const CardLogEntry& e) { return e.operation == operation; }).size();
}

// Counts card-device requests only; a mixer call carrying the same code is not counted.
std::size_t RequestLog::CountRequests(win::DWORD code) const
{
    return Matching([&](const CardLogEntry& e)
                    { return e.kind == CardRequestKind::CardRequest && e.code == code; })
        .size();
}

} // namespace sim
