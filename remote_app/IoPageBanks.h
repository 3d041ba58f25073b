#pragma once

// What the analog and digital pages share: two banks of 16 meters with their overload lamps,
// scales and numbers under the same control ids, fed from the converter's analog or digital
// meter channels, and the bitmaps and keys both pages use.

#include "converter_link/OndineMixerInterface.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

class CTabView;

// The converter's meter channels a page shows: inputs from inFirst, outputs from outFirst.
struct MeterBanks
{
    win::WORD inFirst;
    win::WORD outFirst;
};

// Moves the 32 meters to the converter's levels; a level that cannot be read is left as it is.
void RefreshMeterLevels(win::HWND page, COndineMixerInterface& mixer, const MeterBanks& banks);
// The same for the 32 overload lamps.
void RefreshOverloadLamps(win::HWND page, COndineMixerInterface& mixer, const MeterBanks& banks);
// A click on a lamp resets its channel's overload; with Ctrl held every channel of the page.
void ResetOverloads(COndineMixerInterface& mixer, const MeterBanks& banks, win::UINT lampId);
// Shows or hides channels 9-16 of both banks (the 8-channel model has none).
void ShowUpperChannels(win::HWND page, bool show);

bool CtrlHeld();
// A bitmap of Ondine's resource module; null when it has none of that id.
win::HBITMAP LoadPageBitmap(win::UINT id);
// A tab view inside a dialog does not free itself with its window: destroys and deletes it.
void DestroyInnerTab(CTabView* tab);
