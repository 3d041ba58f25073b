/*
 * Helpers that both meter pages call with their window, the converter link and a MeterBanks pair.
 * For channel i the control is found at a base control id plus i, and the converter's channel at
 * the bank's first channel plus i, for IO_CHANNELS channels per bank. The refresh functions read
 * each level or overload flag and push it into the meter and lamp controls. ResetOverloads maps a
 * clicked lamp id back to its channel the same way.
 */
#include "remote_app/IoPageBanks.h"

#include "platform/framework/ResourceHandle.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/TabView.h"
#include "remote_app/res/IoPageIds.h"

void RefreshMeterLevels(win::HWND page, COndineMixerInterface& mixer, const MeterBanks& banks)
{
    // With inFirst 16, channel 3 reads converter meter 19 and sets control IDC_IO_IN_METER + 3.
    for (int i = 0; i < IO_CHANNELS; ++i)
    {
        const auto channel = static_cast<win::WORD>(i);
        win::BYTE level = 0;
        if (mixer.GetMeter(banks.inFirst + channel, &level) == RESULT_OK)
        {
            SetMeterLevel(win::GetDlgItem(page, IDC_IO_IN_METER + i), level);
        }
        level = 0;
        if (mixer.GetMeter(banks.outFirst + channel, &level) == RESULT_OK)
        {
            SetMeterLevel(win::GetDlgItem(page, IDC_IO_OUT_METER + i), level);
        }
    }
}

void RefreshOverloadLamps(win::HWND page, COndineMixerInterface& mixer, const MeterBanks& banks)
{
    for (int i = 0; i < IO_CHANNELS; ++i)
    {
        const auto channel = static_cast<win::WORD>(i);
        win::BYTE flag = 0;
        if (mixer.GetOverload(banks.inFirst + channel, &flag) == RESULT_OK)
        {
            SetOverload(win::GetDlgItem(page, IDC_IO_IN_LAMP + i), flag);
        }
        flag = 0;
        if (mixer.GetOverload(banks.outFirst + channel, &flag) == RESULT_OK)
        {
            SetOverload(win::GetDlgItem(page, IDC_IO_OUT_LAMP + i), flag);
        }
    }
}

void ResetOverloads(COndineMixerInterface& mixer, const MeterBanks& banks, win::UINT lampId)
{
    // Ctrl is read when the lamp message is handled, so a Ctrl-click resets both banks whichever
    // lamp was clicked.
    if (CtrlHeld())
    {
        for (int i = 0; i < IO_CHANNELS; ++i)
        {
            mixer.ResetOverload(static_cast<win::WORD>(banks.inFirst + i));
            mixer.ResetOverload(static_cast<win::WORD>(banks.outFirst + i));
        }
        return;
    }
    // Example: lampId IDC_IO_OUT_LAMP + 5 resets channel outFirst + 5; an id in neither range
    // resets nothing.
    const int lamp = static_cast<int>(lampId);
    if (lamp >= IDC_IO_IN_LAMP && lamp < IDC_IO_IN_LAMP + IO_CHANNELS)
    {
        mixer.ResetOverload(static_cast<win::WORD>(banks.inFirst + (lamp - IDC_IO_IN_LAMP)));
    }
    else if (lamp >= IDC_IO_OUT_LAMP && lamp < IDC_IO_OUT_LAMP + IO_CHANNELS)
    {
        mixer.ResetOverload(static_cast<win::WORD>(banks.outFirst + (lamp - IDC_IO_OUT_LAMP)));
    }
}

void ShowUpperChannels(win::HWND page, bool show)
{
    // Scales stand between two meters, so the one right of meter 8 goes with the upper half.
    for (int k = 0; k < 8; ++k)
    {
        for (int id : {IDC_IO_IN_LAMP + 8 + k, IDC_IO_IN_METER + 8 + k, IDC_IO_IN_SCALE + 7 + k,
                       IDC_IO_IN_NUMBER + 8 + k, IDC_IO_OUT_LAMP + 8 + k, IDC_IO_OUT_METER + 8 + k,
                       IDC_IO_OUT_SCALE + 7 + k, IDC_IO_OUT_NUMBER + 8 + k})
        {
            // A control missing from the page's template is skipped.
            if (win::HWND control = win::GetDlgItem(page, id); control != nullptr)
            {
                win::ShowWindow(control, show ? win::SW_SHOW : win::SW_HIDE);
            }
        }
    }
}

bool CtrlHeld()
{
    // The high bit is set while the key is down at the moment of the call, not at the time the
    // message being handled was queued.
    return (win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) != 0;
}

win::HBITMAP LoadPageBitmap(win::UINT id)
{
    return win::LoadBitmap(AfxGetResourceModule(), win::MAKEINTRESOURCE(static_cast<win::WORD>(id)));
}

void DestroyInnerTab(CTabView* tab)
{
    if (tab == nullptr)
    {
        return;
    }
    // A null tab is a no-op; the window is destroyed only when one exists, and the object is
    // deleted either way.
    if (tab->GetSafeHwnd() != nullptr)
    {
        tab->DestroyWindow();
    }
    delete tab;
}
