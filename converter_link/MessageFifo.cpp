/*
 * Implements the queue as a heap byte array with read and write indices that wrap modulo the
 * capacity, plus a count of bytes held. Each public call holds the critical section for its whole
 * run through a scope guard.
 */
#include "converter_link/MessageFifo.h"

#include <cstdlib>

namespace
{

// Enters the section on construction and leaves it on destruction, so every early return still
// unlocks.
class CFifoLock
{
public:
    explicit CFifoLock(win::CRITICAL_SECTION* section) : m_pSection(section)
    {
        win::EnterCriticalSection(section);
    }
    ~CFifoLock() { win::LeaveCriticalSection(m_pSection); }
    CFifoLock(const CFifoLock&) = delete;
    CFifoLock& operator=(const CFifoLock&) = delete;

private:
    win::CRITICAL_SECTION* m_pSection;
};

} // namespace

CMessageFifo::CMessageFifo()
{
    win::InitializeCriticalSection(&m_Lock);
}

CMessageFifo::~CMessageFifo()
{
    Free();
    win::DeleteCriticalSection(&m_Lock);
}

void CMessageFifo::Free()
{
    CFifoLock lock(&m_Lock);
    std::free(m_pRing);
    m_pRing = nullptr;
    m_uCapacity = 0;
    m_uCount = 0;
    m_uWriteIndex = 0;
    m_uReadIndex = 0;
}

bool CMessageFifo::Allocate(win::DWORD size)
{
    CFifoLock lock(&m_Lock);
    // Free takes the same lock again; the thread that owns a critical section can re-enter it, so
    // this does not block.
    Free();
    if (size == 0)
    {
        return false;
    }
    m_pRing = static_cast<win::BYTE*>(std::malloc(size));
    if (m_pRing == nullptr)
    {
        return false;
    }
    m_uCapacity = size;
    return true;
}

bool CMessageFifo::Write(const win::BYTE* bytes, win::DWORD length)
{
    CFifoLock lock(&m_Lock);
    // One slot always stays free, so the ring never holds more than capacity - 1 bytes.
    if (m_pRing == nullptr || length >= m_uCapacity - m_uCount || (bytes == nullptr && length > 0))
    {
        return false;
    }
    for (win::DWORD k = 0; k < length; ++k)
    {
        m_pRing[m_uWriteIndex] = bytes[k];
        m_uWriteIndex = (m_uWriteIndex + 1) % m_uCapacity;
    }
    m_uCount += length;
    return true;
}

bool CMessageFifo::Read(win::BYTE* destination, win::DWORD length)
{
    CFifoLock lock(&m_Lock);
    // A zero length always succeeds, even with no ring; any other accepted length means the count
    // is above zero, so a ring exists and the modulo has a nonzero capacity.
    if (length > m_uCount)
    {
        return false;
    }
    for (win::DWORD k = 0; k < length; ++k)
    {
        // With a null destination the head just moves past the bytes, dropping them.
        if (destination != nullptr)
        {
            destination[k] = m_pRing[m_uReadIndex];
        }
        m_uReadIndex = (m_uReadIndex + 1) % m_uCapacity;
    }
    m_uCount -= length;
    return true;
}

bool CMessageFifo::Find(win::BYTE value, win::DWORD* offset)
{
    CFifoLock lock(&m_Lock);
    for (win::DWORD k = 0; k < m_uCount; ++k)
    {
        // Offsets count from the head: with the head at index 6 in an 8-byte ring, offset 3 is
        // slot 1.
        if (m_pRing[(m_uReadIndex + k) % m_uCapacity] == value)
        {
            if (offset != nullptr)
            {
                *offset = k;
            }
            return true;
        }
    }
    return false;
}

win::DWORD CMessageFifo::GetCount()
{
    CFifoLock lock(&m_Lock);
    return m_uCount;
}

win::DWORD CMessageFifo::GetCapacity()
{
    CFifoLock lock(&m_Lock);
    return m_uCapacity;
}
