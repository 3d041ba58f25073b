#include "remote_app/OndineResources.h"

#include "platform/ui/gdi/Gdi.h"
#include "remote_app/Resource.h"

namespace resources
{
extern const unsigned char FaderKnobPng[];
extern const std::size_t FaderKnobPng_size;
extern const unsigned char FaderTrackPng[];
extern const std::size_t FaderTrackPng_size;
extern const unsigned char HandCursorPng[];
extern const std::size_t HandCursorPng_size;
} // namespace resources

namespace
{

const OndineImageResource ONDINE_BITMAPS[] = {
    {IDB_FADER_KNOB, resources::FaderKnobPng, resources::FaderKnobPng_size},
    {IDB_FADER_TRACK, resources::FaderTrackPng, resources::FaderTrackPng_size},
};

std::span<const OndineImageResource>& BitmapTable()
{
    static std::span<const OndineImageResource> table{ONDINE_BITMAPS};
    return table;
}

} // namespace

win::HBITMAP LoadOndineBitmap(win::UINT id)
{
    for (const OndineImageResource& entry : BitmapTable())
    {
        if (entry.id == id)
        {
            return entry.data != nullptr ? win::LoadBitmapFromPng(entry.data, entry.size) : nullptr;
        }
    }
    return nullptr;
}

win::HCURSOR LoadOndineCursor(win::UINT id)
{
    // The hand's image (res/HandCursor.png, hot spot at (6, 0)) is compiled in already; it becomes
    // a cursor object once the windowing layer makes them.
    (void)id;
    (void)resources::HandCursorPng;
    (void)resources::HandCursorPng_size;
    return nullptr;
}

win::HCURSOR LoadArrowCursor()
{
    return nullptr;
}

std::span<const OndineImageResource> ReplaceOndineBitmapTable(std::span<const OndineImageResource> table)
{
    std::span<const OndineImageResource> previous = BitmapTable();
    BitmapTable() = table;
    return previous;
}
