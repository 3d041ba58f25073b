#pragma once

// The windowing layer's index from handle value to window.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/base/WinTypes.h"

namespace win
{

struct WindowObject;

// Handle value to window for the look-ups of every drawing call: an open-addressed table of plain
// pointers, small enough to stay in the processor's caches between two timer ticks, where a
// map's nodes lie scattered over the heap and each look-up of an idle program misses. The map
// keeps the windows alive; this only finds them.
class WindowIndex final
{
public:
    WindowObject* Find(DWORD value) const
    {
        if (m_slots.empty() || value == 0)
        {
            return nullptr;
        }
        for (std::size_t i = Home(value);; i = (i + 1) & m_mask)
        {
            if (m_slots[i].value == value)
            {
                return m_slots[i].window;
            }
            if (m_slots[i].value == 0)
            {
                return nullptr;
            }
        }
    }

    void Insert(DWORD value, WindowObject* window)
    {
        if ((m_count + 1) * 2 > m_slots.size())
        {
            Rehash(std::max<std::size_t>(64, m_slots.size() * 2));
        }
        Place(value, window);
        ++m_count;
    }

    void Erase(DWORD value)
    {
        if (m_slots.empty() || value == 0)
        {
            return;
        }
        std::size_t hole = Home(value);
        while (m_slots[hole].value != value)
        {
            if (m_slots[hole].value == 0)
            {
                return;
            }
            hole = (hole + 1) & m_mask;
        }
        // Linear probing without tombstones: later entries of the run move back into the hole
        // unless their home lies after it.
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next].value != 0; next = (next + 1) & m_mask)
        {
            const std::size_t home = Home(m_slots[next].value);
            const bool homeAfterHole = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (!homeAfterHole)
            {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
    }

private:
    struct Slot
    {
        DWORD value = 0;
        WindowObject* window = nullptr;
    };

    // Windows made one after another (a page's meters) get handle values 4 apart and are used
    // together: eight such values have neighbouring slots, two cache lines, and each group of
    // eight lies elsewhere.
    std::size_t Home(DWORD value) const
    {
        const std::size_t index = static_cast<std::size_t>(value) >> 2;
        return (((index >> 3) * 0x9E3779B97F4A7C15ull >> 17) << 3 | (index & 7)) & m_mask;
    }

    void Place(DWORD value, WindowObject* window)
    {
        std::size_t i = Home(value);
        while (m_slots[i].value != 0 && m_slots[i].value != value)
        {
            i = (i + 1) & m_mask;
        }
        m_slots[i] = Slot{value, window};
    }

    void Rehash(std::size_t size)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        for (const Slot& slot : old)
        {
            if (slot.value != 0)
            {
                Place(slot.value, slot.window);
            }
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

} // namespace win
