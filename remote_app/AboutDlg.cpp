/*
 * Fills the About box from build settings and from a walk over every converter connection, and
 * puts the same text on the clipboard. OnInitDialog writes each line to a dialog control through
 * the show lambda and also appends it to a CopiedText buffer, so the clipboard holds everything
 * shown plus the rows the dialog has no room for. Format builds each line in a fixed 256-byte
 * Line, and RevisionText and SlotCardName turn raw bytes into text. CopyTextToClipboard hands the
 * finished buffer over at the end. Walking the connections changes the converter's selection,
 * which is put back afterwards when it could be read.
 */
#include "remote_app/AboutDlg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "converter_link/OndineMixerInterface.h"
#include "platform/ui/Clipboard.h"
#include "remote_app/OndineApp.h"
#include "remote_app/res/ProgramIds.h"

#ifndef ONDINE_VERSION_TEXT
#define ONDINE_VERSION_TEXT "1.0.0"
#endif
#ifndef ONDINE_BUILD_DATE
// __DATE__ is the compile date of this file, in the form "Mmm dd yyyy".
#define ONDINE_BUILD_DATE __DATE__
#endif

namespace
{
constexpr char LEGAL_NOTICE_LINE[] = "Copyright (c) Tern Audio. All rights reserved.";
constexpr int DESCRIPTION_BUFFER_SIZE = 256;
constexpr int LINE_BUFFER_SIZE = 256;
// Preloaded before GetSerialNumber, so a read that writes nothing leaves this value and the serial
// part of the line is left out.
constexpr win::DWORD NO_SERIAL_NUMBER = 0xFFFFFFFF;

// The copied text, assembled in a fixed buffer: what does not fit is cut, never written past it.
class CopiedText
{
public:
    void Append(const char* text)
    {
        // The last byte is kept for the terminator: with 4090 of 4096 bytes used, room is 5, and a
        // 10-character text adds only its first 5.
        const std::size_t room = sizeof(m_buffer) - 1 - m_length;
        std::size_t length = std::strlen(text);
        if (length > room)
        {
            length = room;
        }
        std::memcpy(m_buffer + m_length, text, length);
        m_length += length;
        // Terminating after each append keeps Text() a valid string; before any append the zeroed
        // buffer is already an empty one.
        m_buffer[m_length] = '\0';
    }
    const char* Text() const { return m_buffer; }

private:
    char m_buffer[ABOUT_TEXT_BUFFER_SIZE] = {};
    std::size_t m_length = 0;
};

struct Line
{
    // Zeroed, so a default-constructed Line is an empty string; OnInitDialog relies on this when
    // there is no serial number.
    char text[LINE_BUFFER_SIZE] = {};
};

// The attribute lets the compiler check each call's arguments against its printf format.
Line Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
Line Format(const char* format, ...)
{
    Line line;
    va_list args;
    va_start(args, format);
    // vsnprintf keeps at most 255 characters and always terminates, so a longer line is cut and
    // never overruns.
    std::vsnprintf(line.text, sizeof(line.text), format, args);
    va_end(args);
    return line;
}

// Revision 1 is the letter A; 0 means no revision ("NC").
Line RevisionText(win::BYTE revision)
{
    // The %c argument is revision + 64 promoted to int, so 3 gives 67, the letter C.
    return revision == 0 ? Format("NC") : Format("%c", revision + 64);
}

// Any id not listed gives null, and OnInitDialog then writes no expansion-slot lines for that
// converter.
const char* SlotCardName(win::BYTE id)
{
    switch (id)
    {
    case VSLOT_ID_VX_MADI:
        return "ZE-DADE";
    case VSLOT_ID_VX_HD:
        return "RA-DO";
    case VSLOT_ID_VX_FW:
        return "VX-FW";
    case VSLOT_ID_VX_USB:
        return "VI-RIR";
    default:
        return nullptr;
    }
}
} // namespace

const char* OndineVersionText()
{
    return ONDINE_VERSION_TEXT;
}

const char* OndineBuildDate()
{
    return ONDINE_BUILD_DATE;
}

bool CopyTextToClipboard(win::HWND window, const char* text)
{
    // These checks come before anything is allocated, so a failure here has nothing to release.
    if (window == nullptr || text == nullptr || !win::OpenClipboard(window))
    {
        return false;
    }
    // Emptying the clipboard drops its previous contents and makes window its owner before the new
    // data is set.
    win::EmptyClipboard();
    const std::size_t length = std::strlen(text);
    // One byte more than the text carries the terminator; clipboard data must be movable global
    // memory.
    win::HGLOBAL memory = win::GlobalAlloc(win::GMEM_MOVEABLE, length + 1);
    if (memory == nullptr)
    {
        win::CloseClipboard();
        return false;
    }
    void* bytes = win::GlobalLock(memory);
    if (bytes == nullptr)
    {
        win::GlobalFree(memory);
        win::CloseClipboard();
        return false;
    }
    std::memcpy(bytes, text, length + 1);
    // The block is unlocked before being handed over, as the clipboard expects.
    win::GlobalUnlock(memory);
    // A refused block is still ours: free it rather than lose it.
    if (win::SetClipboardData(win::CF_TEXT, memory) == nullptr)
    {
        win::GlobalFree(memory);
        win::CloseClipboard();
        return false;
    }
    // After SetClipboardData succeeds the system owns the block, so it is not freed here.
    win::CloseClipboard();
    return true;
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

win::BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs first so the template's controls exist before any SetDlgItemText.
    CDialog::OnInitDialog();
    CopiedText copied;

    Line version = Format("Tern Ondine Remote Control Version: %s", OndineVersionText());
    SetDlgItemText(IDC_ABOUT_VERSION, version.text);
    copied.Append(version.text);
    copied.Append("\n");
    Line buildDate = Format("Build Date: %s", OndineBuildDate());
    SetDlgItemText(IDC_ABOUT_BUILD_DATE, buildDate.text);
    copied.Append(buildDate.text);
    copied.Append("\n\n");

    COndineApp* app = GetOndineApp();
    // With no application or no converter, count stays 0: the loop is skipped and only version,
    // build date, blank rows and the notice appear.
    COndineMixerInterface* converter = app != nullptr ? app->m_pOndineMixerIF : nullptr;
    win::WORD count = 0;
    win::WORD selected = 0;
    bool selectedKnown = false;
    if (converter != nullptr)
    {
        if (converter->GetNumConnections(&count) != RESULT_OK)
        {
            // A failed count is treated as no connections rather than trusting whatever was
            // written.
            count = 0;
        }
        selectedKnown = converter->GetSelectedConnection(&selected) == RESULT_OK;
    }

    int row = 0;
    // Rows past the fourth are not in the dialog; their lines still go into the copied text.
    auto show = [this, &row](int firstId, const char* text)
    {
        if (row < ABOUT_ROWS)
        {
            // Each column's controls have consecutive ids, so row r of a column is firstId + r.
            SetDlgItemText(firstId + row, text);
        }
    };
    for (win::WORD j = 0; j < count; ++j)
    {
        // Every getter below reads the selected connection, so it is selected before any read.
        converter->SelectConnection(j);

        // Every value starts over per connection, so a read that fails and writes nothing shows
        // as absent instead of as the previous converter's.
        char description[DESCRIPTION_BUFFER_SIZE] = {};
        // Passing one byte less and then forcing the last byte to zero keeps the text terminated
        // even if the getter fills the buffer.
        converter->GetConnectionDescription(j, description, DESCRIPTION_BUFFER_SIZE - 1);
        description[DESCRIPTION_BUFFER_SIZE - 1] = '\0';
        show(IDC_ABOUT_ROW_FIRST_COLUMN, description);
        copied.Append(description);
        copied.Append("\n");

        win::DWORD serial = NO_SERIAL_NUMBER;
        converter->GetSerialNumber(&serial);
        Line serialText;
        if (serial != NO_SERIAL_NUMBER)
        {
            // Serial 0x12345678 gives "12" (top byte in hex), "03" (bits 20-23), "69" (bits 12-19,
            // 0x45) and "1656" (low 12 bits, 0x678), that is "Serial Number: 12039691656 " with a
            // trailing space before "PCB Rev".
            serialText =
                Format("Serial Number: %02lx%02ld%02ld%04ld ", static_cast<unsigned long>(serial >> 24),
                       static_cast<long>((serial >> 20) & 0xF), static_cast<long>((serial >> 12) & 0xFF),
                       static_cast<long>(serial & 0xFFF));
        }
        win::BYTE pcbRev = 0;
        converter->GetPCBRev(&pcbRev);
        Line revision = RevisionText(pcbRev);
        win::BYTE eCount = 0;
        win::BYTE cCount = 0;
        win::WORD sCount = 0;
        // The counters are shown only when GetECount succeeds; a failed C or S read still prints
        // its zero preload.
        const bool haveCounters = converter->GetECount(&eCount) == RESULT_OK;
        converter->GetCCount(&cCount);
        converter->GetSCount(&sCount);
        Line board = haveCounters ? Format("%sPCB Rev: %s (E%d/C%d/S%d)", serialText.text, revision.text,
                                           eCount, cCount, sCount)
                                  : Format("%sPCB Rev: %s", serialText.text, revision.text);
        show(IDC_ABOUT_ROW_SECOND_COLUMN, board.text);
        copied.Append(board.text);
        copied.Append("\n");

        win::BYTE firmware = 0;
        converter->GetFirmwareRev(&firmware);
        win::BYTE celsius = 0;
        // Fahrenheit uses integer division: 37 gives 37 * 9 = 333, 333 / 5 = 66, plus 32 is 98.
        const bool haveTemperature = converter->GetTemperature(&celsius) == RESULT_OK;
        // The degree sign is code page 1252's masculine ordinal indicator, 0xBA.
        Line firmwareLine = haveTemperature ? Format("Firmware Rev: %d   Temperature: %d\xBA"
                                                     "C/%d\xBA"
                                                     "F",
                                                     firmware, celsius, celsius * 9 / 5 + 32)
                                            : Format("Firmware Rev: %d", firmware);
        show(IDC_ABOUT_ROW_THIRD_COLUMN, firmwareLine.text);
        copied.Append(firmwareLine.text);
        copied.Append("\n\n");
        // Each converter takes one row, and a recognised slot card takes one more below it.
        ++row;

        win::BYTE slotId = 0;
        converter->GetVSlotDeviceID(&slotId);
        if (const char* card = SlotCardName(slotId))
        {
            win::BYTE slotPcbRev = 0;
            converter->GetVSlotPCBRev(&slotPcbRev);
            Line slotRevision = RevisionText(slotPcbRev);
            Line slotLine = Format("%s PCB Rev: %s", card, slotRevision.text);
            show(IDC_ABOUT_ROW_FIRST_COLUMN, slotLine.text);
            copied.Append(slotLine.text);
            copied.Append("\n");
            win::BYTE slotFirmware = 0;
            converter->GetVSlotFirmwareRev(&slotFirmware);
            Line slotFirmwareLine = Format("Firmware Rev: %d", slotFirmware);
            show(IDC_ABOUT_ROW_SECOND_COLUMN, slotFirmwareLine.text);
            copied.Append(slotFirmwareLine.text);
            copied.Append("\n");
            // The third column is blanked so the row holds no stale text, and the copied block
            // keeps the converter block's shape.
            show(IDC_ABOUT_ROW_THIRD_COLUMN, "");
            copied.Append("\n\n");
            ++row;
        }
    }
    // Describing and reading each converter selected it.
    if (converter != nullptr && selectedKnown)
    {
        converter->SelectConnection(selected);
    }
    // Rows no converter used are cleared so no template text remains.
    for (; row < ABOUT_ROWS; ++row)
    {
        SetDlgItemText(IDC_ABOUT_ROW_FIRST_COLUMN + row, "");
        SetDlgItemText(IDC_ABOUT_ROW_SECOND_COLUMN + row, "");
        SetDlgItemText(IDC_ABOUT_ROW_THIRD_COLUMN + row, "");
    }

    SetDlgItemText(IDC_ABOUT_LEGAL, LEGAL_NOTICE_LINE);
    // The notice is the last line, with no newline after it.
    copied.Append(LEGAL_NOTICE_LINE);

    CenterWindow();
    // The result is ignored: a failed copy still leaves the box shown as normal.
    CopyTextToClipboard(m_hWnd, copied.Text());
    return win::TRUE;
}
