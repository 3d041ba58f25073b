#include "platform/irda/IrdaBackend.h"

#include <mutex>

#include "platform/irda/SimIrda.h"

namespace win
{

namespace
{

std::mutex g_backendMutex;
std::shared_ptr<IrdaBackend> g_backend;

} // namespace

IrdaBackend& GetIrdaBackend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend)
    {
        // The process's stack is never destroyed; the pointer does not own it.
        g_backend = std::shared_ptr<IrdaBackend>(&SimIrda::Instance(), [](IrdaBackend*) {});
    }
    return *g_backend;
}

void SetIrdaBackend(std::shared_ptr<IrdaBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace win
