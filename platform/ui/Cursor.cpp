#include "platform/ui/Cursor.h"

#include <atomic>

namespace win
{
namespace
{

// One cursor for the whole desktop, read from any thread.
std::atomic<LONG> g_x{0};
std::atomic<LONG> g_y{0};

} // namespace

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
    {
        return FALSE;
    }
    point->x = g_x.load();
    point->y = g_y.load();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_x.store(x);
    g_y.store(y);
    return TRUE;
}

void NoteCursorFromInput(POINT screenPoint)
{
    g_x.store(screenPoint.x);
    g_y.store(screenPoint.y);
}

} // namespace win
