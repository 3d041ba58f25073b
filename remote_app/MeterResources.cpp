/*
 * Fills the meter's segment-to-level table, holds the label values, and keeps one
 * reference-counted set of pens, brushes and a font for the meter, label and lamp windows.
 * RegisterMeterClasses must run before any meter window is created: it fills g_MeterThreshold and
 * then registers the three classes. Each window acquires the shared objects and must release them
 * once; the first acquire creates them and the last release deletes them and clears the struct.
 */
#include "remote_app/MeterResources.h"

#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/OndineResources.h"

int g_MeterThreshold[METER_SEGMENTS] = {};

const int METER_LABELS[METER_LABEL_COUNT] = {0,   -1,  -2,  -3,  -4,  -6,  -8,  -10,
                                             -12, -14, -16, -18, -20, -23, -26, -40};

namespace
{

// Four segments for each of the levels 15 to 11, five for each of the levels 10 to 1, from the
// top down.
void FixMeterScale()
{
    int segment = 0;
    for (int level = METER_LEVEL_MAX; level >= 1; --level)
    {
        // Five levels of 4 and ten levels of 5 make 70, so the table fills exactly: segments 0 to
        // 3 get 15, segment 20 gets 10 and segment 69 gets 1.
        const int segments = level >= 11 ? 4 : 5;
        // The bound on segment keeps every write inside the table.
        for (int i = 0; i < segments && segment < METER_SEGMENTS; ++i)
        {
            g_MeterThreshold[segment++] = level;
        }
    }
}

win::ATOM RegisterOne(win::HINSTANCE instance, const char* name, win::WNDPROC proc, int extraBytes, int brush)
{
    win::WNDCLASS wc;
    // CS_SAVEBITS has the system save the screen area a window covers, so it can be restored
    // without repainting what lies beneath.
    wc.style = win::CS_SAVEBITS;
    wc.lpfnWndProc = proc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = extraBytes;
    wc.hInstance = instance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadArrowCursor();
    // brush is a stock object index, so each class background is a shared stock brush; NULL_BRUSH
    // leaves the label column's background unpainted.
    wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(brush));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = name;
    return win::RegisterClass(&wc);
}

} // namespace

MeterResources& SharedMeterResources()
{
    static MeterResources resources;
    return resources;
}

void AcquireMeterResources()
{
    MeterResources& r = SharedMeterResources();
    // Only the first acquire creates the nine objects; later ones only raise the count.
    if (r.count == 0)
    {
        r.greenPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(0, 255, 0));
        r.darkGreenPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(0, 128, 0));
        r.yellowPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 255, 0));
        r.dimYellowPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(112, 80, 0));
        r.shadowPen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNSHADOW));
        r.highlightPen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
        r.redBrush = win::CreateSolidBrush(win::RGB(255, 0, 0));
        r.darkRedBrush = win::CreateSolidBrush(win::RGB(96, 0, 0));
        // Height 8 is in the context's logical units and is not scaled for the screen's pixels per
        // inch.
        r.labelFont = win::CreateFont(8, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET,
                                      win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY,
                                      win::DEFAULT_PITCH | win::FF_DONTCARE, "Small Fonts");
    }
    ++r.count;
}

void ReleaseMeterResources()
{
    MeterResources& r = SharedMeterResources();
    // A release without an acquire must not drive the count below zero and free twice.
    if (r.count <= 0)
    {
        return;
    }
    // Only the release that brings the count to zero deletes anything.
    if (--r.count > 0)
    {
        return;
    }
    for (win::HGDIOBJ object :
         {static_cast<win::HGDIOBJ>(r.greenPen), static_cast<win::HGDIOBJ>(r.darkGreenPen),
          static_cast<win::HGDIOBJ>(r.yellowPen), static_cast<win::HGDIOBJ>(r.dimYellowPen),
          static_cast<win::HGDIOBJ>(r.shadowPen), static_cast<win::HGDIOBJ>(r.highlightPen),
          static_cast<win::HGDIOBJ>(r.redBrush), static_cast<win::HGDIOBJ>(r.darkRedBrush),
          static_cast<win::HGDIOBJ>(r.labelFont)})
    {
        // An object that failed to create is null and is skipped.
        if (object != nullptr)
        {
            win::DeleteObject(object);
        }
    }
    // Clearing the struct nulls every handle and the count, so the next first acquire creates them
    // again.
    r = MeterResources{};
}

win::BOOL RegisterMeterClasses(win::HINSTANCE instance)
{
    // The table is filled before any class exists, and stays filled even if a registration below
    // fails.
    FixMeterScale();
    // The meter's word 0 is its lit index and the lamp's its flag; both are read as one
    // pointer-sized word, which the meter's 8 bytes already are and the lamp's 4 bytes become.
    if (RegisterOne(instance, VU_METER_CLASS, &VUMeterWndProc, 8, win::BLACK_BRUSH) == 0)
    {
        return win::FALSE;
    }
    // The label column stores nothing per window, so it takes no extra bytes.
    if (RegisterOne(instance, VU_VALUE_CLASS, &VUValueWndProc, 0, win::NULL_BRUSH) == 0)
    {
        return win::FALSE;
    }
    if (RegisterOne(instance, VU_OVERLOAD_CLASS, &VUOverloadWndProc, sizeof(win::LONG_PTR),
                    win::BLACK_BRUSH) == 0)
    {
        return win::FALSE;
    }
    return win::TRUE;
}
