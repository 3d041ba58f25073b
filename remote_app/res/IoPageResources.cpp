/*
 * Builds and registers the resources of the analog and digital I/O pages: two dialog templates,
 * the trim tool-tip string and six bitmaps paired with their embedded PNG data. Both templates
 * start from the same caption-less child page, add an input and an output meter bank and end with
 * the name plate; the analog page adds trim buttons and four read-only settings rows, the digital
 * page lock boxes, six drop-down rows, three check boxes, a status box and four lamps.
 * IoPageResources builds the table once in a function-local static, and the namespace-scope
 * reference calls it at load time.
 */
#include "remote_app/res/IoPageResources.h"

#include <string>

#include "converter_link/MidiPortsDialog.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Static.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/res/IoPageIds.h"

namespace resources
{
// Each image's bytes and byte count, listed in pairs under the bitmap id that uses them.
extern const unsigned char NamePlate16Png[];
extern const std::size_t NamePlate16Png_size;
extern const unsigned char NamePlate8Png[];
extern const std::size_t NamePlate8Png_size;
extern const unsigned char LampOffPng[];
extern const std::size_t LampOffPng_size;
extern const unsigned char LampOnPng[];
extern const std::size_t LampOnPng_size;
extern const unsigned char TrimPlus4dBuPng[];
extern const std::size_t TrimPlus4dBuPng_size;
extern const unsigned char TrimMinus10dBVPng[];
extern const std::size_t TrimMinus10dBVPng_size;
} // namespace resources

using namespace win;

namespace
{

// Every control is a visible child of the page.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Names a bitmap by its numeric id, the form SS_BITMAP statics take; IDB_LAMP_OFF gives "#163".
std::string ImageName(UINT id)
{
    return "#" + std::to_string(id);
}

// Both pages: a child dialog without caption, 611 x 310 dialog units, shown by the tab view.
DialogTemplate PageTemplate(UINT id)
{
    DialogTemplate t;
    t.id = id;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 611;
    t.cy = 310;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

// One bank of sixteen lamps, meters, scales and channel numbers; the scales stand right of
// meters 1-15.
void AddMeterBank(DialogTemplate& t, const char* title, short frameX, short firstX, int lampId, int meterId,
                  int scaleId, int numberId)
{
    // The frame has no control id; its 302 x 119 units enclose all sixteen channels.
    t.items.push_back({WC_BUTTON, title, -1, CHILD | BS_GROUPBOX, 0, frameX, 2, 302, 119});
    for (int i = 0; i < IO_CHANNELS; ++i)
    {
        // Channels sit 19 units apart: the input bank spans 6 to 291 inside a frame from 2 to 304,
        // the output bank 310 to 595 inside 306 to 608, within the page's 611 units.
        const auto x = static_cast<short>(firstX + 19 * i);
        // The lamp sits above its 8 x 88 meter, which ends at 108, just above the number at 110.
        t.items.push_back({VU_OVERLOAD_CLASS, "", lampId + i, CHILD, 0, x, 11, 8, 9});
        t.items.push_back({VU_METER_CLASS, "", meterId + i, CHILD, 0, x, 20, 8, 88});
        if (i < IO_SCALES)
        {
            // Each scale fills x + 8 to x + 18, the gap before the next meter at x + 19, so the
            // sixteenth meter, having no neighbour, gets none.
            t.items.push_back(
                {VU_VALUE_CLASS, "", scaleId + i, CHILD, 0, static_cast<short>(x + 8), 20, 10, 88});
        }
        t.items.push_back(
            {WC_STATIC, std::to_string(i + 1), numberId + i, CHILD | SS_CENTER, 0, x, 110, 8, 8});
    }
}

void AddNamePlate(DialogTemplate& t)
{
    // The template always starts with the 16-channel plate.
    t.items.push_back(
        {WC_STATIC, ImageName(IDB_NAMEPLATE_16), IDC_IO_NAMEPLATE, CHILD | SS_BITMAP, 0, 35, 269, 209, 34});
}

DialogTemplate AnalogPageTemplate()
{
    DialogTemplate t = PageTemplate(IDD_ANALOG_PAGE);
    AddMeterBank(t, "Analog Input Meters", 2, 6, IDC_IO_IN_LAMP, IDC_IO_IN_METER, IDC_IO_IN_SCALE,
                 IDC_IO_IN_NUMBER);
    AddMeterBank(t, "Analog Output Meters", 306, 310, IDC_IO_OUT_LAMP, IDC_IO_OUT_METER, IDC_IO_OUT_SCALE,
                 IDC_IO_OUT_NUMBER);
    // Eight 65-unit buttons mostly 76 units apart, the last one 75.
    const short trimX[8] = {6, 82, 158, 234, 310, 386, 462, 537};
    for (int k = 0; k < 8; ++k)
    {
        // Owner-drawn, so the owner paints the face; the caption text is only a default.
        t.items.push_back({WC_BUTTON, "Trim: +4dBu", IDC_TRIM_BUTTON_FIRST + k,
                           CHILD | BS_OWNERDRAW | WS_TABSTOP, 0, trimX[k], 123, 65, 12});
    }
    t.items.push_back({WC_BUTTON, "Settings", -1, CHILD | BS_GROUPBOX, 0, 40, 152, 223, 93});
    const struct
    {
        int labelId;
        const char* label;
        short labelY;
        short valueY;
    } rows[] = {
        {IDC_TRIM_ORIGIN_LABEL, "Trim Origin:", 164, 163},
        {IDC_LOCAL_TRIM_LABEL, "Local Trim:", 177, 177},
        {IDC_POWER_UP_LABEL, "Power Up Mode:", 191, 191},
        {IDC_CHANNEL_MODE_LABEL, "VSlot Channel Mode:", 205, 205},
    };
    for (const auto& row : rows)
    {
        // The value box takes the label's id plus one, matching the id pairs of the analog page.
        t.items.push_back({WC_STATIC, row.label, row.labelId, CHILD | SS_RIGHT, 0, 43, row.labelY, 85, 8});
        t.items.push_back(
            {WC_STATIC, "", row.labelId + 1, CHILD | SS_CENTER | SS_SUNKEN, 0, 131, row.valueY, 48, 10});
    }
    AddNamePlate(t);
    return t;
}

DialogTemplate DigitalPageTemplate()
{
    DialogTemplate t = PageTemplate(IDD_DIGITAL_PAGE);
    AddMeterBank(t, "Digital Input Meters", 1, 6, IDC_IO_IN_LAMP, IDC_IO_IN_METER, IDC_IO_IN_SCALE,
                 IDC_IO_IN_NUMBER);
    AddMeterBank(t, "Digital Output Meters", 306, 310, IDC_IO_OUT_LAMP, IDC_IO_OUT_METER, IDC_IO_OUT_SCALE,
                 IDC_IO_OUT_NUMBER);
    for (int k = 0; k < IDC_LOCK_PAIRS; ++k)
    {
        // Boxes 27 units wide every 38 units, the eighth at 272 ending at 299.
        t.items.push_back({WC_STATIC, "Lock", IDC_LOCK_FIRST + k, CHILD | SS_CENTER | SS_SUNKEN, 0,
                           static_cast<short>(6 + 38 * k), 125, 27, 10});
    }
    t.items.push_back({WC_BUTTON, "Settings", -1, CHILD | BS_GROUPBOX, 0, 40, 152, 223, 93});
    // Each list is 120 units high when open.
    const DWORD combo = CHILD | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const struct
    {
        int labelId;
        const char* label;
        short labelY;
        int comboId;
        short comboY;
    } rows[] = {
        {IDC_SYNC_SOURCE_LABEL, "Sync Source:", 164, IDC_SYNC_SOURCE, 162},
        {-1, "Sample Rate:", 177, IDC_SAMPLE_RATE, 175},
        {-1, "To Analog Out:", 191, IDC_ANALOG_OUT_SOURCE, 188},
        {-1, "To Digital Out:", 204, IDC_DIGITAL_OUT_SOURCE, 201},
        {-1, "To VSlot Out:", 217, IDC_VSLOT_OUT_SOURCE, 215},
        {-1, "Front Panel Meter Source:", 230, IDC_METER_SOURCE, 228},
    };
    for (const auto& row : rows)
    {
        // Only the sync source label has an id; the others are -1.
        t.items.push_back({WC_STATIC, row.label, row.labelId, CHILD | SS_RIGHT, 0, 43, row.labelY, 85, 8});
        t.items.push_back({WC_COMBOBOX, "", row.comboId, combo, 0, 132, row.comboY, 58, 120});
    }
    // Not automatic: the mark follows what the converter reports, not the click.
    const DWORD check = CHILD | BS_CHECKBOX | BS_LEFTTEXT | WS_TABSTOP;
    // The three boxes stack 10 units apart at 162, 172 and 182.
    t.items.push_back({WC_BUTTON, "Dual Wire In:", IDC_DUAL_WIRE_IN, check, 0, 190, 162, 63, 10});
    t.items.push_back({WC_BUTTON, "Dual Wire Out:", IDC_DUAL_WIRE_OUT, check, 0, 190, 172, 63, 10});
    t.items.push_back({WC_BUTTON, "PhaseHold:", IDC_PHASE_HOLD, check, 0, 190, 182, 63, 10});
    t.items.push_back(
        {WC_STATIC, "Working", IDC_PHASE_HOLD_STATUS, CHILD | SS_CENTER | SS_SUNKEN, 0, 207, 193, 34, 10});
    const short lampX[4] = {207, 216, 225, 235};
    for (int k = 0; k < 4; ++k)
    {
        // Four 7 x 4 lamps under the status box, all starting on the off image.
        t.items.push_back({WC_STATIC, ImageName(IDB_LAMP_OFF), IDC_PHASE_HOLD_LAMP_FIRST + k,
                           CHILD | SS_BITMAP, 0, lampX[k], 205, 7, 4});
    }
    AddNamePlate(t);
    return t;
}

ModuleResources MakeIoPageResources()
{
    ModuleResources r;
    r.dialogs = {AnalogPageTemplate(), DigitalPageTemplate()};
    // The tool tip offered for the trim buttons.
    r.strings = {{IDS_TRIM_TOOLTIP, "Analog Trim: +4dBu or -10dBV"}};
    r.bitmaps = {
        {IDB_NAMEPLATE_16, resources::NamePlate16Png, resources::NamePlate16Png_size, {}},
        {IDB_NAMEPLATE_8, resources::NamePlate8Png, resources::NamePlate8Png_size, {}},
        {IDB_LAMP_OFF, resources::LampOffPng, resources::LampOffPng_size, {}},
        {IDB_LAMP_ON, resources::LampOnPng, resources::LampOnPng_size, {}},
        {IDB_TRIM_PLUS_4_DBU, resources::TrimPlus4dBuPng, resources::TrimPlus4dBuPng_size, {}},
        {IDB_TRIM_MINUS_10_DBV, resources::TrimMinus10dBVPng, resources::TrimMinus10dBVPng_size, {}},
    };
    return r;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] const ResourceRegistration& s_registered = IoPageResources();

} // namespace

const ResourceRegistration& IoPageResources()
{
    // Built on the first call, thread-safe as a function-local static, and the same object is
    // returned to every later caller.
    static const ResourceRegistration s_resources(ONDINE_MODULE_NAME, MakeIoPageResources());
    return s_resources;
}
