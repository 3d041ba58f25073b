#pragma once

// The last entries of a simulator's log. A simulator logs everything it hears so tests can assert
// the bytes and requests, but a world served for hours (simhw, a program left polling) would keep
// every frame forever; the ring keeps the newest LOG_RING_CAPACITY and counts what fell off.
//
// It holds no lock of its own: each log lives under its owner's mutex.

#include <cstddef>
#include <utility>
#include <vector>

namespace sim
{

constexpr std::size_t LOG_RING_CAPACITY = 4096;

template <typename Entry>
class LogRing
{
public:
    explicit LogRing(std::size_t capacity = LOG_RING_CAPACITY) : m_capacity(capacity > 0 ? capacity : 1) {}

    // Returns the entry's number, by which it can be amended while it is kept.
    std::size_t Add(Entry entry)
    {
        if (m_entries.size() < m_capacity)
        {
            // Grown by doubling, the slots would be moved a dozen times on the way to full.
            m_entries.reserve(m_capacity);
            m_entries.push_back(std::move(entry));
        }
        else
        {
            m_entries[m_oldest] = std::move(entry);
            m_oldest = (m_oldest + 1) % m_capacity;
            ++m_first;
            ++m_dropped;
        }
        return m_first + m_entries.size() - 1;
    }

    // The entry Add numbered so, or null once it fell off or was cleared.
    Entry* Find(std::size_t number)
    {
        if (number < m_first || number >= m_first + m_entries.size())
        {
            return nullptr;
        }
        return &m_entries[(m_oldest + number - m_first) % m_entries.size()];
    }

    // Oldest first.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
        {
            visit(m_entries[(m_oldest + i) % m_entries.size()]);
        }
    }

    // The kept entries, oldest first.
    std::vector<Entry> Entries() const
    {
        std::vector<Entry> kept;
        kept.reserve(m_entries.size());
        ForEach([&](const Entry& entry) { kept.push_back(entry); });
        return kept;
    }

    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Capacity() const { return m_capacity; }
    // Entries that fell off the far end since the ring was made or last cleared.
    std::size_t Dropped() const { return m_dropped; }

    void Clear()
    {
        m_first += m_entries.size();
        m_entries.clear();
        m_oldest = 0;
        m_dropped = 0;
    }

private:
    std::size_t m_capacity;
    std::vector<Entry> m_entries;
    // Where the oldest entry sits once the ring is full and wraps.
    std::size_t m_oldest = 0;
    // The number of the oldest kept entry: numbers are never given twice.
    std::size_t m_first = 0;
    std::size_t m_dropped = 0;
};

} // namespace sim
