/*
 * Shows one page of mixer strips, each with a fader, a value box, a mute bitmap button and a
 * source button that address one input and output pair through the converter's mixer interface.
 * InitPage fixes the page's addressing and prepares the controls once. Refresh polls the interface
 * and rewrites only the controls whose value differs from the per-strip caches. The scroll, mute
 * and menu handlers only write to the interface and leave the controls to the next Refresh.
 * OnSourceButton stores the strip in m_nCurrentStrip, which the menu command later handled by
 * OnSourceMenu reads, so the command must follow a button click.
 */
#include "remote_app/VolumePage.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/StringBounded.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/MessageMap.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/OndineApp.h"
#include "remote_app/res/MixerResources.h"

IMPLEMENT_DYNCREATE(CVolumePage, CChildDialog)

const MessageMapEntry CVolumePage::s_messageEntries[] = {
    OnWmVScroll<&CVolumePage::OnVScroll>(),
    OnCommandRange<&CVolumePage::OnSourceButton>(
        IDC_SOURCE_BUTTON_FIRST, IDC_SOURCE_BUTTON_FIRST + VOLUME_PAGE_STRIPS - 1, BN_CLICKED),
    OnCommandRange<&CVolumePage::OnMuteButton>(IDC_MUTE_BUTTON_FIRST,
                                               IDC_MUTE_BUTTON_FIRST + VOLUME_PAGE_STRIPS - 1, BN_CLICKED),
    OnCommandRange<&CVolumePage::OnSourceMenu>(ID_SOURCE_FIRST, ID_SOURCE_LAST),
};
// Each handler recovers the strip as the control id minus the first id of its range, so the
// controls of each kind must carry consecutive ids in strip order.
IMPLEMENT_MESSAGE_MAP(CVolumePage, CChildDialog)

namespace
{

// Fader positions run from 0 to this value, with the top meaning no attenuation.
constexpr int FADER_MAX = 400;
// One attenuation step spans this many positions, so 400 positions hold 80 steps.
constexpr int FADER_STEP_POSITIONS = 5;
// Equals FADER_MAX / FADER_STEP_POSITIONS, the step at position 0, which is reported as muted
// rather than as a number.
constexpr win::BYTE OFF_STEP = 80;
constexpr win::BYTE NO_VALUE = 0xFF;
constexpr win::BYTE MIXER_SOURCE_LAST = MIXER_SOURCE_MASK;

// The high bit reports the key as down at the moment of the call, not when the message was queued.
bool KeyHeld(int virtualKey)
{
    return (win::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// Asks for 7 points at the screen's vertical resolution; at 96 pixels per inch MulDiv gives 9, and
// the negative height requests a 9-pixel character height. Without a device context, 96 is
// assumed.
win::HFONT CreateSmallFont()
{
    win::HDC screen = win::CreateCompatibleDC(nullptr);
    const int pixelsPerInch = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 96;
    win::DeleteDC(screen);
    return win::CreateFont(-win::MulDiv(7, pixelsPerInch, 72), 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                           win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS,
                           win::DEFAULT_QUALITY, win::DEFAULT_PITCH | win::FF_DONTCARE, "Small Fonts");
}

} // namespace

CVolumePage::CVolumePage()
{
    // Keeps the page's template, menu and bitmaps in every program that makes pages.
    MixerResourceModule();
    // The caches start at a value no converter reports before any refresh can read them, so the
    // first refresh writes every control.
    std::fill(std::begin(m_SourceCache), std::end(m_SourceCache), NO_VALUE);
    std::fill(std::begin(m_VolumeCache), std::end(m_VolumeCache), NO_VALUE);
    std::fill(std::begin(m_MuteCache), std::end(m_MuteCache), NO_VALUE);
}

CVolumePage::~CVolumePage()
{
    // The controls use the small font until they are gone.
    if (m_hWnd != nullptr)
    {
        DestroyWindow();
    }
    if (m_SmallFont != nullptr)
    {
        win::DeleteObject(m_SmallFont);
    }
}

// Binds each mute button object to its template control; a button whose control is absent keeps no
// window, and InitPage and Refresh skip it.
void CVolumePage::DoDataExchange(CDataExchange* dx)
{
    CChildDialog::DoDataExchange(dx);
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        DDX_Control(dx, static_cast<int>(IDC_MUTE_BUTTON_FIRST + s), m_MuteButtons[s]);
    }
}

// The tool tip sees mouse movement only through this relay; before InitPage creates it, messages
// pass straight on.
win::BOOL CVolumePage::PreTranslateMessage(win::MSG* msg)
{
    if (m_ToolTip.GetSafeHwnd() != nullptr)
    {
        m_ToolTip.RelayEvent(msg);
    }
    return CChildDialog::PreTranslateMessage(msg);
}

// --- conversions

win::BYTE CVolumePage::PositionToStep(int position)
{
    // Clamped, then truncated to whole steps: 400 to 396 give step 0, 395 gives 1, 3 gives 79, and
    // 0 gives 80, which becomes the mute code.
    position = std::clamp(position, 0, FADER_MAX);
    const int step = (FADER_MAX - position) / FADER_STEP_POSITIONS;
    return step >= OFF_STEP ? MIXER_VOLUME_MUTE : static_cast<win::BYTE>(step);
}

int CVolumePage::StepToPosition(win::BYTE step)
{
    // Any step of 80 or more, the mute code included, maps to position 0; step 1 maps to 395.
    return FADER_MAX - FADER_STEP_POSITIONS * std::min<int>(step, OFF_STEP);
}

// Minus the attenuation in dB is the distance from the top over 10, so 395 shows -0.5, one step of
// 0.5 dB.
void CVolumePage::FormatValue(int position, char* text, int size)
{
    if (position == 0)
    {
        win::FormatBounded(text, static_cast<std::size_t>(size), "off");
        return;
    }
    // Step 0 yields a negative zero, which the box shows as -0.0.
    win::FormatBounded(text, static_cast<std::size_t>(size), "%1.1f", (FADER_MAX - position) / -10.0);
}

// A and D numbers come from the code modulo 16; V numbers count from 1 at MIXER_SOURCE_VSLOT_IN.
void CVolumePage::FormatSource(win::BYTE source, char* text, int size)
{
    char letter = 'A';
    int number = source % 16 + 1;
    if (source >= MIXER_SOURCE_VSLOT_IN)
    {
        letter = 'V';
        number = source - (MIXER_SOURCE_VSLOT_IN - 1);
    }
    else if (source >= MIXER_SOURCE_DIGITAL_IN)
    {
        letter = 'D';
    }
    // A code above 63 from the converter reads V33 and up; the buffer bounds whatever comes.
    win::FormatBounded(text, static_cast<std::size_t>(size), "%c%d", letter, number);
}

// --- addressing

bool CVolumePage::IsSourcePage() const
{
    // Relies on every source page id sorting below the first output page id.
    return m_nPageID < PAGE_ID_OUTPUT_1;
}

win::BYTE CVolumePage::StripInput(int strip) const
{
    // On a source page every strip edits the page's one input; on an output page strip s is input
    // MIXER_INPUT_EXT + s.
    return IsSourcePage() ? m_nInput : static_cast<win::BYTE>(MIXER_INPUT_EXT + strip);
}

win::BYTE CVolumePage::StripOutput(int strip) const
{
    // On a source page strip s is output m_nOutputBase + s; on an output page every strip
    // addresses the page's single output.
    return IsSourcePage() ? static_cast<win::BYTE>(m_nOutputBase + strip)
                          : static_cast<win::BYTE>(m_nPageID - PAGE_ID_OUTPUT_1);
}

int CVolumePage::PartnerStrip(int strip) const
{
    // Pairs neighbouring strips: 4 gives 5 and 5 gives 4.
    return (strip % 2) != 0 ? strip - 1 : strip + 1;
}

win::BYTE CVolumePage::PartnerOutput() const
{
    // Same pairing on the page's output number: output 0 with 1, 2 with 3.
    const int output = m_nPageID - PAGE_ID_OUTPUT_1;
    return static_cast<win::BYTE>((output % 2) != 0 ? output - 1 : output + 1);
}

// --- the tab view's calls

win::BOOL CVolumePage::InitPage(bool analogTab, int pageId)
{
    COndineApp* app = GetOndineApp();
    // With no application the interface stays null, and Refresh, SetDevice and the handlers then
    // do nothing.
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;

    m_ToolTip.Create(this);
    m_ToolTip.Activate(true);

    // Only the six tab ids exist; anything else is taken as the first page rather than
    // addressing outputs the mixer does not have.
    m_nPageID = pageId >= PAGE_ID_SOURCE_A && pageId <= PAGE_ID_OUTPUT_4 ? pageId : PAGE_ID_SOURCE_A;
    // Output pages never read m_nInput for addressing, since StripInput uses the extended inputs
    // there.
    m_nInput = m_nPageID == PAGE_ID_SOURCE_A   ? MIXER_INPUT_A
               : m_nPageID == PAGE_ID_SOURCE_B ? MIXER_INPUT_B
                                               : MIXER_INPUT_EXT;
    m_nOutputBase = analogTab ? MIXER_OUTPUT_ANALOG : MIXER_OUTPUT_DIGITAL;

    // A second InitPage reuses the font instead of leaking another.
    if (m_SmallFont == nullptr)
    {
        m_SmallFont = CreateSmallFont();
    }

    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        if (CWnd* fader = GetDlgItem(static_cast<int>(IDC_FADER_FIRST + s)))
        {
            SetFaderRange(fader->GetSafeHwnd(), 0, FADER_MAX);
            m_ToolTip.AddTool(fader, IDS_TIP_VOLUME);
            // Resetting the caches makes the next Refresh rewrite these strips even if the
            // converter's values are unchanged.
            m_SourceCache[s] = NO_VALUE;
            m_VolumeCache[s] = NO_VALUE;
        }
    }
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        if (CWnd* value = GetDlgItem(static_cast<int>(IDC_FADER_VALUE_FIRST + s)))
        {
            value->SetFont(m_SmallFont);
        }
    }
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        if (m_MuteButtons[s].GetSafeHwnd() != nullptr)
        {
            m_ToolTip.AddTool(&m_MuteButtons[s], IDS_TIP_MUTE);
            m_MuteCache[s] = NO_VALUE;
            // Starts on the unmuted face; the reset cache makes Refresh load the real one.
            m_MuteButtons[s].LoadBitmaps(IDB_MUTE_OFF);
        }
    }
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        if (CWnd* button = GetDlgItem(static_cast<int>(IDC_SOURCE_BUTTON_FIRST + s)))
        {
            button->SetFont(m_SmallFont);
            m_ToolTip.AddTool(button, IDS_TIP_SOURCE);
        }
    }
    if (!IsSourcePage())
    {
        for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
        {
            char letter[4];
            // Each label is the letter at the strip's input number counted from 'A'.
            win::FormatBounded(letter, sizeof letter, "%c", 'A' + MIXER_INPUT_EXT + s);
            SetDlgItemText(static_cast<int>(IDC_STRIP_LABEL_FIRST + s), letter);
        }
    }
    return win::TRUE;
}

void CVolumePage::Refresh()
{
    if (m_pOndineMixerIF == nullptr)
    {
        return;
    }
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        const win::BYTE input = StripInput(s);
        const win::BYTE output = StripOutput(s);

        // Each getter starts from the cached value, so one that succeeds without writing leaves
        // the control as it is.
        win::BYTE source = m_SourceCache[s];
        // Only a successful read of a changed code rewrites the label, keeping the cache equal to
        // what the button shows.
        if (m_pOndineMixerIF->GetSource(input, output, &source) == RESULT_OK && source != m_SourceCache[s])
        {
            m_SourceCache[s] = source;
            char label[8];
            FormatSource(source, label, sizeof label);
            SetDlgItemText(static_cast<int>(IDC_SOURCE_BUTTON_FIRST + s), label);
        }

        win::BYTE step = m_VolumeCache[s];
        if (m_pOndineMixerIF->GetVolume(input, output, &step) == RESULT_OK && step != m_VolumeCache[s])
        {
            m_VolumeCache[s] = step;
            // Fader and value box are written from the same position, so the text shows the step's
            // value, not a knob position in between.
            const int position = StepToPosition(step);
            if (CWnd* fader = GetDlgItem(static_cast<int>(IDC_FADER_FIRST + s)))
            {
                SetFaderPos(fader->GetSafeHwnd(), position);
            }
            char text[16];
            FormatValue(position, text, sizeof text);
            SetDlgItemText(static_cast<int>(IDC_FADER_VALUE_FIRST + s), text);
        }

        win::BYTE muted = m_MuteCache[s];
        if (m_pOndineMixerIF->GetMute(input, output, &muted) == RESULT_OK && muted != m_MuteCache[s])
        {
            m_MuteCache[s] = muted;
            CBitmapButton& button = m_MuteButtons[s];
            if (button.GetSafeHwnd() != nullptr)
            {
                // Any nonzero mute value shows the muted face; repainting without erasing avoids a
                // flash of the background.
                button.LoadBitmaps(muted != 0 ? IDB_MUTE_ON : IDB_MUTE_OFF);
                button.Invalidate(false);
            }
        }
    }
}

void CVolumePage::SetDevice(win::WORD /*index*/)
{
    // Output pages are left whole; only source pages hide strips, those from index 8 on.
    if (!IsSourcePage() || m_pOndineMixerIF == nullptr)
    {
        return;
    }
    // Starting from the 16-channel id means a call that leaves it unwritten keeps every strip
    // shown.
    win::BYTE model = DEVICE_ID_ONDINE_16;
    m_pOndineMixerIF->GetDeviceID(&model);
    const int show = model == DEVICE_ID_ONDINE_8 ? win::SW_HIDE : win::SW_SHOW;
    // A strip's five controls sit at the same offset s from each group's first id.
    const win::UINT firsts[] = {IDC_SOURCE_BUTTON_FIRST, IDC_FADER_FIRST, IDC_FADER_VALUE_FIRST,
                                IDC_MUTE_BUTTON_FIRST, IDC_STRIP_LABEL_FIRST};
    for (int s = 8; s < VOLUME_PAGE_STRIPS; ++s)
    {
        for (win::UINT first : firsts)
        {
            if (CWnd* control = GetDlgItem(static_cast<int>(first + s)))
            {
                control->ShowWindow(show);
            }
        }
    }
}

// --- the user's actions

void CVolumePage::OnVScroll(win::UINT code, win::UINT pos, CWnd* bar)
{
    // A fader reports a wheel turn for whatever control of the page lies under the cursor; only
    // the faders themselves are volumes.
    if (bar == nullptr || m_pOndineMixerIF == nullptr)
    {
        return;
    }
    const win::HWND window = bar->GetSafeHwnd();
    const int id = win::GetDlgCtrlID(window);
    if (win::GetParent(window) != m_hWnd || id < static_cast<int>(IDC_FADER_FIRST) ||
        id >= static_cast<int>(IDC_FADER_FIRST) + VOLUME_PAGE_STRIPS)
    {
        return;
    }
    const int strip = id - static_cast<int>(IDC_FADER_FIRST);
    // The next step starts from the value last written, which the converter object holds at
    // once; the knob follows it only at the next refresh, so keys or wheel notches that come
    // sooner would repeat the same step from the knob and the repeats would be lost.
    int current = GetFaderPos(window);
    win::BYTE written = 0;
    // If the read fails, the knob's own position is the base.
    if (m_pOndineMixerIF->GetVolume(StripInput(strip), StripOutput(strip), &written) == RESULT_OK)
    {
        current = StepToPosition(written);
    }
    // Codes not listed below, such as thumb drags, take the reported position as it is.
    int position = static_cast<int>(pos);
    win::BYTE final = 0;
    switch (code)
    {
    case SB_LINEUP:
        // One line is one step: from step 1 (position 395) LINEUP gives 400, step 0; another gives
        // 405, which PositionToStep clamps back to step 0.
        position = current + FADER_STEP_POSITIONS;
        break;
    case SB_LINEDOWN:
        position = current - FADER_STEP_POSITIONS;
        break;
    case SB_PAGEUP:
        // A page moves 30 positions, six steps or 3 dB.
        position = current + 30;
        break;
    case SB_PAGEDOWN:
        position = current - 30;
        break;
    case SB_TOP:
        position = FADER_MAX;
        break;
    case SB_BOTTOM:
        position = 0;
        break;
    case SB_ENDSCROLL:
        // Only the end of a scroll carries the final flag to SetVolume.
        final = 1;
        break;
    default:
        break;
    }
    const win::BYTE step = PositionToStep(position);
    // Read once, so both writes use the same decision.
    const bool shift = KeyHeld(win::VK_SHIFT);
    SetStripVolume(strip, step, final);
    if (shift)
    {
        if (IsSourcePage())
        {
            SetStripVolume(PartnerStrip(strip), step, final);
        }
        else
        {
            // On an output page the partner is the neighbouring output of the same input, which no
            // strip of this page shows.
            m_pOndineMixerIF->SetVolume(StripInput(strip), PartnerOutput(), step, final);
        }
    }
}

void CVolumePage::SetStripVolume(int strip, win::BYTE step, win::BYTE final)
{
    // Callers have checked the interface for null before calling.
    m_pOndineMixerIF->SetVolume(StripInput(strip), StripOutput(strip), step, final);
}

void CVolumePage::OnMuteButton(win::UINT id)
{
    if (m_pOndineMixerIF == nullptr)
    {
        return;
    }
    const int strip = static_cast<int>(id - IDC_MUTE_BUTTON_FIRST);
    const win::BYTE input = StripInput(strip);
    const win::BYTE output = StripOutput(strip);
    // An unread cache counts as unmuted; a successful read replaces the guess before the toggle.
    win::BYTE muted = m_MuteCache[strip] == NO_VALUE ? 0 : m_MuteCache[strip];
    m_pOndineMixerIF->GetMute(input, output, &muted);
    const win::BYTE state = muted != 0 ? 0 : 1;

    // Shift is tested first, so Shift and Ctrl together act as Shift.
    if (KeyHeld(win::VK_SHIFT))
    {
        // Both get the clicked strip's new state, so a pair whose mutes differed ends up matching.
        m_pOndineMixerIF->SetMute(input, output, state);
        const win::BYTE partner = IsSourcePage() ? StripOutput(PartnerStrip(strip)) : PartnerOutput();
        m_pOndineMixerIF->SetMute(input, partner, state);
    }
    else if (IsSourcePage() && KeyHeld(win::VK_CONTROL))
    {
        // Ctrl spreads the clicked strip's new state over every strip; output pages ignore Ctrl.
        for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
        {
            m_pOndineMixerIF->SetMute(m_nInput, StripOutput(s), state);
        }
    }
    else
    {
        m_pOndineMixerIF->SetMute(input, output, state);
    }
}

void CVolumePage::OnSourceButton(win::UINT id)
{
    const int strip = static_cast<int>(id - IDC_SOURCE_BUTTON_FIRST);
    // Remembered for OnSourceMenu, since the menu command carries only the source id.
    m_nCurrentStrip = strip;

    CMenu menu;
    if (!menu.LoadMenu(IDR_SOURCE_MENU))
    {
        return;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
    {
        return;
    }
    // The cache is the fallback when the read writes nothing; a code above MIXER_SOURCE_LAST gets
    // no mark.
    win::BYTE source = m_SourceCache[strip];
    if (m_pOndineMixerIF != nullptr &&
        m_pOndineMixerIF->GetSource(StripInput(strip), StripOutput(strip), &source) == RESULT_OK &&
        source <= MIXER_SOURCE_LAST)
    {
        // By command, so the mark lands in the right submenu; a code the menu has no item for
        // gets no mark.
        popup->CheckMenuItem(ID_SOURCE_FIRST + source, win::MF_BYCOMMAND | win::MF_CHECKED);
    }
    // Zeroed, so a missing button opens the menu at the screen's origin instead of at garbage.
    win::RECT rect{};
    if (CWnd* button = GetDlgItem(static_cast<int>(id)))
    {
        button->GetWindowRect(&rect);
    }
    // Opens below the button's left edge; the chosen item arrives as a command routed to
    // OnSourceMenu.
    popup->TrackPopupMenu(win::TPM_LEFTALIGN, rect.left, rect.bottom, this);
    // The menu object destroys the menu when it goes.
}

void CVolumePage::OnSourceMenu(win::UINT id)
{
    if (m_pOndineMixerIF == nullptr || m_nCurrentStrip < 0 || m_nCurrentStrip >= VOLUME_PAGE_STRIPS)
    {
        return;
    }
    const int source = static_cast<int>(id - ID_SOURCE_FIRST);
    const int strip = m_nCurrentStrip;
    m_pOndineMixerIF->SetSource(StripInput(strip), StripOutput(strip), static_cast<win::BYTE>(source));
    if (!KeyHeld(win::VK_CONTROL))
    {
        return;
    }
    // The chain gives the following strips the following sources and ends with the last source
    // there is, rather than handing the converter codes it has no input for.
    for (int t = strip + 1; t < VOLUME_PAGE_STRIPS; ++t)
    {
        // With Ctrl, choosing source 10 on strip 3 gives strip 4 source 11, strip 5 source 12, and
        // so on.
        const int next = source + (t - strip);
        if (next > MIXER_SOURCE_LAST)
        {
            break;
        }
        m_pOndineMixerIF->SetSource(StripInput(t), StripOutput(t), static_cast<win::BYTE>(next));
    }
}
