#pragma once

// The received-byte queue of the register-protocol converter: a byte ring between the
// transport's reads and the framing of whole system-exclusive messages. Every operation is all or
// nothing and takes the queue's own lock. The ring always comes from the ordinary heap, in both
// builds.

#include "platform/base/WinTypes.h"
#include "platform/sync/CriticalSection.h"

class CMessageFifo
{
public:
    CMessageFifo();
    ~CMessageFifo();
    CMessageFifo(const CMessageFifo&) = delete;
    CMessageFifo& operator=(const CMessageFifo&) = delete;

    // Frees any old ring and allocates one of size bytes; false when the memory is not there
    // (the queue then takes no bytes). The ring holds at most size - 1 bytes.
    bool Allocate(win::DWORD size);
    // Writes all length bytes, or none when they do not fit.
    bool Write(const win::BYTE* bytes, win::DWORD length);
    // Takes length bytes from the head, copying them unless destination is null; none when fewer
    // are held.
    bool Read(win::BYTE* destination, win::DWORD length);
    // The distance of the first held byte equal to value from the head.
    bool Find(win::BYTE value, win::DWORD* offset);
    win::DWORD GetCount();
    win::DWORD GetCapacity();

private:
    void Free();

    win::CRITICAL_SECTION m_Lock{};
    win::BYTE* m_pRing = nullptr;
    win::DWORD m_uCapacity = 0;
    win::DWORD m_uCount = 0;
    win::DWORD m_uWriteIndex = 0;
    win::DWORD m_uReadIndex = 0;
};
