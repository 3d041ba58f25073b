#pragma once

// An array of driver records that owns what it points to. The cached driver model keeps one per
// kind of record; a page addresses a record by the index it stored as a row's item data, which
// may be stale after a refresh, so GetAt answers null for any index the array does not hold
// instead of reading past it.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

template <class Record> class CTypedRecordArray
{
public:
    CTypedRecordArray() = default;
    CTypedRecordArray(const CTypedRecordArray&) = delete;
    CTypedRecordArray& operator=(const CTypedRecordArray&) = delete;

    int GetSize() const { return static_cast<int>(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }

    // The record at index, or null when index names none (negative, or past the end).
    Record* GetAt(win::INT_PTR index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_records.size())
        {
            return nullptr;
        }
        return m_records[static_cast<std::size_t>(index)].get();
    }

    // Takes ownership of the record and appends it; returns its index.
    int Add(std::unique_ptr<Record> record)
    {
        m_records.push_back(std::move(record));
        return GetSize() - 1;
    }

    // Frees every record; pointers taken before are no longer valid.
    void RemoveAll() { m_records.clear(); }

private:
    std::vector<std::unique_ptr<Record>> m_records;
};
