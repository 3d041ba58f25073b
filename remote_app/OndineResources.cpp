/*
 * Looks up the program's compiled-in PNG images by id. Bitmaps come from a table reached through a
 * function-local span, which ReplaceOndineBitmapTable can swap for another. The hand cursor is
 * decoded on its first request and then shared.
 */
#include "remote_app/OndineResources.h"

#include "platform/ui/Icon.h"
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

// Returns a reference to one static span, so assigning through it changes the table that later
// LoadOndineBitmap calls search.
std::span<const OndineImageResource>& BitmapTable()
{
    static std::span<const OndineImageResource> table{ONDINE_BITMAPS};
    return table;
}

} // namespace

win::HBITMAP LoadOndineBitmap(win::UINT id)
{
    // Linear search; with duplicate ids the first entry wins.
    for (const OndineImageResource& entry : BitmapTable())
    {
        if (entry.id == id)
        {
            // An entry with null data yields null without any decoding; otherwise each call
            // decodes a new bitmap.
            return entry.data != nullptr ? win::LoadBitmapFromPng(entry.data, entry.size) : nullptr;
        }
    }
    return nullptr;
}

win::HCURSOR LoadOndineCursor(win::UINT id)
{
    // Only the fader hand is known; any other id gives null before the static is touched.
    if (id != IDC_FADER_HAND)
    {
        return nullptr;
    }
    // Loaded once and shared, as a cursor resource is: the hand's fingertip is its hot spot.
    static const win::HCURSOR hand =
        win::CreateIconFromPng(resources::HandCursorPng, resources::HandCursorPng_size, win::FALSE, win::POINT{6, 0});
    return hand;
}

win::HCURSOR LoadArrowCursor()
{
    return win::LoadCursor(nullptr, win::IDC_ARROW);
}

std::span<const OndineImageResource> ReplaceOndineBitmapTable(std::span<const OndineImageResource> table)
{
    // The old table is copied out before the assignment, so a caller can put it back afterwards.
    std::span<const OndineImageResource> previous = BitmapTable();
    BitmapTable() = table;
    return previous;
}
