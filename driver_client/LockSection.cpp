/*
 * Init creates the critical section once and hands it to a shared_ptr whose deleter deletes the
 * section before freeing it. So whichever sharer lets go last destroys it.
 */
#include "driver_client/LockSection.h"

void CLockSection::Init()
{
    if (m_pSection)
    {
        return;
    }
    auto* section = new win::CRITICAL_SECTION;
    win::InitializeCriticalSection(section);
    m_pSection = std::shared_ptr<win::CRITICAL_SECTION>(section, [](win::CRITICAL_SECTION* s) {
        win::DeleteCriticalSection(s);
        delete s;
    });
}

void CLockSection::Delete() { m_pSection.reset(); }

void CLockSection::Enter()
{
    if (m_pSection)
    {
        win::EnterCriticalSection(m_pSection.get());
    }
}

void CLockSection::Leave()
{
    if (m_pSection)
    {
        win::LeaveCriticalSection(m_pSection.get());
    }
}

void CLockSection::Share(const CLockSection& other) { m_pSection = other.m_pSection; }
