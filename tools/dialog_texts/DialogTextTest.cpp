// Every caption of every dialog template of the deliverables, measured in its dialog's font as
// the platform draws it: a text the layout gave one line must fit that line, a wrapping text the
// lines its control has. The templates are the system's own layout, so an offender is a font
// whose metrics differ from the one the dialogs were laid out for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "asio_ext/RavaDarResources.h"
#include "control_panel/res/AsioSettingsResources.h"
#include "control_panel/res/ChannelsResources.h"
#include "control_panel/res/DevicesResources.h"
#include "control_panel/res/ProgramResources.h"
#include "control_panel/res/Strings.h"
#include "converter_link/MidiPortsDialog.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/res/IoPageResources.h"
#include "remote_app/res/MixerResources.h"
#include "remote_app/res/ProgramResources.h"

// Declared by the pages that use them.
win::HINSTANCE StreamsResourceModule();
win::HINSTANCE SynchronisationResourceModule();

namespace
{

using namespace win;

// Each table's registration, so the linker keeps every one of them.
void RegisterEveryTable()
{
    ProgramResources();
    IoPageResources();
    MixerResourceModule();
    [[maybe_unused]] auto* midiPorts = &BuildMidiPortsDialogLists;
    RavaDarModule();
    KivCplProgramResourceModule();
    KivCplResourceModule();
    DevicesResourceModule();
    ChannelsResourceModule();
    StreamsResourceModule();
    SynchronisationResourceModule();
    AsioSettingsTemplate();
}

bool SameClass(const std::string& name, const char* className)
{
    return std::equal(name.begin(), name.end(), className, className + std::char_traits<char>::length(className),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Where a control draws its caption, inside its client rectangle, and how; false for controls
// that show no caption of their template's. The insets are those the controls paint with: a
// push button's raised edge (and a default button's frame), a check box's or radio button's
// 13-pixel box and 4-pixel gap, a group box's 8 pixels each side of its label, a sunken
// static's edge.
bool CaptionArea(const DialogItemTemplate& item, RECT client, RECT& area, UINT& format)
{
    area = client;
    if (SameClass(item.className, WC_BUTTON))
    {
        const DWORD type = item.style & BS_TYPEMASK;
        if (type == BS_OWNERDRAW || type == BS_USERBUTTON || (item.style & (BS_BITMAP | BS_ICON)))
        {
            return false;
        }
        format = (item.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (item.style & BS_PUSHLIKE);
        if (type == BS_GROUPBOX)
        {
            InflateRect(&area, -8, 0);
            format = DT_SINGLELINE;
        }
        else if (push)
        {
            InflateRect(&area, type == BS_DEFPUSHBUTTON ? -3 : -2, type == BS_DEFPUSHBUTTON ? -3 : -2);
        }
        else
        {
            area.right -= 13 + 4;
        }
        return true;
    }
    if (SameClass(item.className, WC_STATIC))
    {
        const DWORD type = item.style & SS_TYPEMASK;
        if (item.text.empty() || item.text[0] == '#')
        {
            return false;
        }
        switch (type)
        {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
            format = DT_WORDBREAK;
            break;
        case SS_SIMPLE:
            format = DT_SINGLELINE;
            break;
        case SS_LEFTNOWORDWRAP:
            format = 0;
            break;
        default:
            return false;
        }
        if (item.style & SS_CENTERIMAGE)
        {
            format = DT_SINGLELINE;
        }
        if (item.style & SS_NOPREFIX)
        {
            format |= DT_NOPREFIX;
        }
        if (item.style & SS_SUNKEN)
        {
            InflateRect(&area, -1, -1);
        }
        format |= DT_EXPANDTABS;
        return true;
    }
    return false;
}

struct Offender
{
    std::string where;
    SIZE needed;
    SIZE has;
};

void MeasureTemplate(const std::string& module, const DialogTemplate& t, std::vector<Offender>& offenders,
                     int& measured)
{
    // The dialog manager's font: the template's face at its size, 96 dots per inch.
    HFONT font = CreateFont(-MulDiv(t.pointSize ? t.pointSize : 8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, 0, 0, 0, 0, t.fontFace.empty() ? "MS Sans Serif" : t.fontFace.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    for (const DialogItemTemplate& item : t.items)
    {
        const RECT client{0, 0, DialogUnitsToPixelsX(item.x + item.cx) - DialogUnitsToPixelsX(item.x),
                          DialogUnitsToPixelsY(item.y + item.cy) - DialogUnitsToPixelsY(item.y)};
        RECT area;
        UINT format = 0;
        if (item.text.empty() || !CaptionArea(item, client, area, format))
        {
            continue;
        }
        ++measured;
        RECT needed{0, 0, area.right - area.left, 0};
        DrawText(dc, item.text.c_str(), -1, &needed, format | DT_CALCRECT);
        const SIZE has{area.right - area.left, area.bottom - area.top};
        if (needed.right > has.cx || needed.bottom > has.cy)
        {
            std::ostringstream where;
            where << module << " dialog " << t.id << ", control " << item.id << " \"" << item.text << "\"";
            offenders.push_back({where.str(), {needed.right, needed.bottom}, has});
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
}

TEST(DialogTexts, EveryCaptionFitsItsControlInItsDialogsFont)
{
    RegisterEveryTable();
    std::vector<Offender> offenders;
    int templates = 0;
    int measured = 0;
    for (const char* module : {ONDINE_MODULE_NAME, "VXFW_RavaDar", KIV_CPL_MODULE_NAME})
    {
        const HINSTANCE handle = GetModuleHandle(module);
        ASSERT_NE(handle, nullptr) << module;
        // Every id a template can have: the tables are walked without a list of their own.
        for (UINT id = 1; id <= 0xFFFF; ++id)
        {
            if (const DialogTemplate* t = FindDialogTemplate(handle, MAKEINTRESOURCE(static_cast<WORD>(id))))
            {
                ++templates;
                MeasureTemplate(module, *t, offenders, measured);
            }
        }
    }
    // Ondine's, the extension's and KIV_CPL's templates, and their captions.
    EXPECT_GE(templates, 15);
    EXPECT_GE(measured, 100);
    std::ostringstream report;
    for (const Offender& o : offenders)
    {
        report << o.where << ": needs " << o.needed.cx << " x " << o.needed.cy << " px, has "
               << o.has.cx << " x " << o.has.cy << "\n";
    }
    EXPECT_TRUE(offenders.empty()) << offenders.size() << " captions do not fit:\n" << report.str();
}

} // namespace
