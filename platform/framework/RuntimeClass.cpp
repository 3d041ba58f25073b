/*
 * Keeps one process-wide list of run-time classes, guarded by a mutex, that registration fills
 * during static initialization and FromName searches by name. Base-class chains are walked through
 * each record's base getter.
 */
#include "platform/framework/RuntimeClass.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/framework/CmdTarget.h"

namespace
{
std::mutex g_classMutex;
// The list is allocated on first use and never deleted, so registration from any file's static
// initializer finds it ready and no destructor order can leave it gone.
std::vector<const CRuntimeClass*>& Registered()
{
    static auto* classes = new std::vector<const CRuntimeClass*>;
    return *classes;
}
} // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Walks this class and then its bases; a getter that returns its own record ends the walk,
    // which would otherwise repeat forever at the root. A null base never matches, so it gives
    // false.
    for (const CRuntimeClass* c = this; c != nullptr;
         c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    {
        if (c == base)
        {
            return true;
        }
        if (c->m_pfnGetBaseClass != nullptr && c->m_pfnGetBaseClass() == c)
        {
            break;
        }
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    std::lock_guard lock(g_classMutex);
    // The search is linear, and when two classes share a name the one registered first is
    // returned.
    for (const CRuntimeClass* c : Registered())
    {
        if (std::strcmp(c->m_lpszClassName, name) == 0)
        {
            return c;
        }
    }
    return nullptr;
}

bool framework_detail::RegisterRuntimeClass(const CRuntimeClass* runtimeClass)
{
    std::lock_guard lock(g_classMutex);
    Registered().push_back(runtimeClass);
    return true;
}
