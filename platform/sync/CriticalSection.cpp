/*
 * Backs each critical section with a std::recursive_mutex allocated on the heap by Initialize.
 * Enter, Leave and TryEnter need Initialize to have run first. Delete frees the mutex and resets
 * the pointer to null.
 */
#include "platform/sync/CriticalSection.h"

namespace win
{

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    // A second Initialize keeps the existing mutex rather than replacing it.
    if (section->mutex == nullptr)
    {
        section->mutex = new std::recursive_mutex;
    }
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    delete section->mutex;
    section->mutex = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex->lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex->unlock(); }

bool TryEnterCriticalSection(CRITICAL_SECTION* section) { return section->mutex->try_lock(); }

} // namespace win
