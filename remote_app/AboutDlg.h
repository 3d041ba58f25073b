#pragma once

// The About box: the program's version and, for every converter connection, the converter's
// identity, counters, firmware and temperature, and its expansion-slot card. Everything it
// shows is also put on the clipboard as plain text, for a support request.

#include "platform/framework/Dialog.h"
#include "platform/ui/UiTypes.h"

class COndineMixerInterface;

// The copied text is at most this long, terminator included.
inline constexpr int ABOUT_TEXT_BUFFER_SIZE = 4096;

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();

    win::BOOL OnInitDialog() override;
};

// Puts text on the clipboard as CF_TEXT for window; false when the clipboard could not be
// opened or the memory could not be had (nothing is left allocated then).
bool CopyTextToClipboard(win::HWND window, const char* text);

// The program's version text and build date ("Mmm dd yyyy"), both build settings.
const char* OndineVersionText();
const char* OndineBuildDate();
