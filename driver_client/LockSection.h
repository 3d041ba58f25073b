#pragma once

// The driver client's lock: one recursive critical section (a thread that holds it may enter
// it again), and a scope that enters it on construction and leaves it on destruction, so every
// path out of a guarded operation releases it.

#include <memory>

#include "platform/sync/CriticalSection.h"

class CLockSection
{
public:
    CLockSection() = default;
    ~CLockSection() { Delete(); }
    CLockSection(const CLockSection&) = delete;
    CLockSection& operator=(const CLockSection&) = delete;

    void Init();
    // Lets go of the section; it is deleted once nobody else shares it (see Share).
    void Delete();
    void Enter();
    void Leave();

    // Makes this object enter the same section as `other`. The section then lives until both
    // have let go: the event notificator's worker holds its owner's lock this way, so a worker
    // that outlives its owner (a join that timed out) never touches a freed lock.
    void Share(const CLockSection& other);

private:
    std::shared_ptr<win::CRITICAL_SECTION> m_pSection;
};

class CLockScope
{
public:
    explicit CLockScope(CLockSection& section) : m_Section(section) { m_Section.Enter(); }
    ~CLockScope() { m_Section.Leave(); }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CLockSection& m_Section;
};
