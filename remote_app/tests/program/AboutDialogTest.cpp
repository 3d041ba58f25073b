// The About box as a user opens it from the "&Mixer" menu: what it shows per converter, what it
// puts on the clipboard, and what a clipboard that cannot be had does.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "remote_app/AboutDlg.h"
#include "remote_app/tests/program/ProgramTestSupport.h"

namespace program_test
{
namespace
{

// Each test starts the program on a chosen converter, opens the About box through the menu, and
// checks what m_texts and the clipboard hold afterwards.
class AboutDialog : public OndineProgramTest
{
protected:
    void TearDown() override
    {
        // The clipboard is released and cleared before the base TearDown, so text or a held
        // clipboard from one test cannot reach the next.
        win::testing::SetClipboardHeldElsewhere(false);
        win::testing::ResetClipboard();
        OndineProgramTest::TearDown();
    }

    void StartOn(const sim::ConverterConfig& config)
    {
        MakeWorld(MidiWorld(config));
        ASSERT_TRUE(Start());
        // 300 ms of clock time lets the program run its loop on the new world before a test
        // queries the converter or opens the box.
        Run(300);
    }

    // Opens the box from the menu and keeps the texts of its controls 200-222.
    void OpenAbout()
    {
        m_dialogs->OnTemplate(IDD_ABOUTBOX,
                              [this](win::HWND dialog)
                              {
                                  // Every ID in the range is tried; an ID with no control gets no
                                  // entry in m_texts.
                                  for (int id = IDC_ABOUT_VERSION; id <= IDC_ABOUT_WEB; ++id)
                                  {
                                      char text[512] = {};
                                      if (win::HWND item = win::GetDlgItem(dialog, id))
                                      {
                                          win::GetWindowText(item, text, sizeof(text));
                                          m_texts[id] = text;
                                      }
                                  }
                                  // OK is pressed from inside the hook, so the modal box closes
                                  // and ChooseMenuCommand can return.
                                  win::testing::PressDialogButton(dialog, win::IDOK);
                              });
        ASSERT_TRUE(win::testing::ChooseMenuCommand(Frame()->GetSafeHwnd(), ID_APP_ABOUT));
        // Waits up to 5000 ms for the hook to have run; the ASSERT then fails the test if the box
        // never appeared.
        win::testing::RunUntil([&] { return !m_texts.empty(); }, 5000);
        ASSERT_FALSE(m_texts.empty());
    }

    // A row's control ID is its column's ID plus the row, e.g. IDC_ABOUT_ROW_SECOND_COLUMN + 1 is
    // row 1 of the second column; an ID with no entry reads as "".
    std::string Row(int column, int row) { return m_texts[column + row]; }

    // Returns "<not open>" when the clipboard cannot be opened, and "" when it opens but holds no
    // CF_TEXT.
    std::string Clipboard()
    {
        win::testing::RecordingWindow reader;
        if (!win::OpenClipboard(reader.Handle()))
        {
            return "<not open>";
        }
        std::string text;
        if (win::HANDLE data = win::GetClipboardData(win::CF_TEXT))
        {
            // The text is copied into the string before GlobalUnlock, while the locked pointer is
            // still valid.
            text = static_cast<const char*>(win::GlobalLock(data));
            win::GlobalUnlock(data);
        }
        win::CloseClipboard();
        return text;
    }

    std::map<int, std::string> m_texts;
};

sim::ConverterConfig Quiet(sim::ConverterConfig config)
{
    config.metersMoving = false;
    return config;
}

TEST_F(AboutDialog, OneConverterWithTheVxFwCardFillsTwoRowsAndTheClipboard)
{
    sim::ConverterConfig config = Quiet(sim::ConverterConfig::Ondine16());
    config.pcbRev = 3;
    config.firmwareRev = 20;
    config.temperature = 37;
    config.vslotPcbRev = 1;
    config.vslotFirmwareRev = 7;
    StartOn(config);
    char description[256] = {};
    Converter()->GetConnectionDescription(0, description, 255);
    win::DWORD serial = 0;
    ASSERT_EQ(Converter()->GetSerialNumber(&serial), RESULT_OK);
    char serialText[64];
    // Serial 0x12345678 gives "12" (bits 24-31 in hex), then "03" (bits 20-23), "69" (bits 12-19)
    // and "1656" (bits 0-11) in decimal, making "Serial Number: 1203691656 ".
    std::snprintf(serialText, sizeof(serialText), "Serial Number: %02lx%02ld%02ld%04ld ",
                  static_cast<unsigned long>(serial >> 24), static_cast<long>((serial >> 20) & 0xF),
                  static_cast<long>((serial >> 12) & 0xFF), static_cast<long>(serial & 0xFFF));

    win::BYTE e = 0;
    win::BYTE c = 0;
    win::WORD sCount = 0;
    Converter()->GetECount(&e);
    Converter()->GetCCount(&c);
    Converter()->GetSCount(&sCount);
    char counters[64];
    std::snprintf(counters, sizeof(counters), " (E%d/C%d/S%d)", e, c, sCount);

    OpenAbout();

    const std::string version = std::string("Tern Ondine Remote Control Version: ") + OndineVersionText();
    const std::string buildDate = std::string("Build Date: ") + OndineBuildDate();
    // pcbRev 3 is expected to show as letter C, just as vslotPcbRev 1 shows as A in row 1.
    const std::string board = std::string(serialText) + "PCB Rev: C" + counters;
    // 37 degrees C is 98 F in integer arithmetic; the degree sign is byte 0xBA.
    const std::string firmware = "Firmware Rev: 20   Temperature: 37\xBA"
                                 "C/98\xBA"
                                 "F";
    EXPECT_EQ(m_texts[IDC_ABOUT_VERSION], version);
    EXPECT_EQ(m_texts[IDC_ABOUT_BUILD_DATE], buildDate);
    EXPECT_EQ(Row(IDC_ABOUT_ROW_FIRST_COLUMN, 0), description);
    EXPECT_EQ(Row(IDC_ABOUT_ROW_SECOND_COLUMN, 0), board);
    EXPECT_EQ(Row(IDC_ABOUT_ROW_THIRD_COLUMN, 0), firmware);
    EXPECT_EQ(Row(IDC_ABOUT_ROW_FIRST_COLUMN, 1), "VX-FW PCB Rev: A");
    EXPECT_EQ(Row(IDC_ABOUT_ROW_SECOND_COLUMN, 1), "Firmware Rev: 7");
    EXPECT_EQ(Row(IDC_ABOUT_ROW_THIRD_COLUMN, 1), "");
    // Rows after the VX-FW row stay empty in all three columns.
    for (int row = 2; row < ABOUT_ROWS; ++row)
    {
        EXPECT_EQ(Row(IDC_ABOUT_ROW_FIRST_COLUMN, row), "");
        EXPECT_EQ(Row(IDC_ABOUT_ROW_SECOND_COLUMN, row), "");
        EXPECT_EQ(Row(IDC_ABOUT_ROW_THIRD_COLUMN, row), "");
    }
    const std::string legal = m_texts[IDC_ABOUT_LEGAL];
    EXPECT_FALSE(legal.empty());
    // Each row's three columns go one per line, and a blank line follows each row; rows that are
    // wholly empty are left out, and the legal text comes last.
    EXPECT_EQ(Clipboard(), version + "\n" + buildDate + "\n\n" + description + "\n" + board + "\n" +
                               firmware + "\n\nVX-FW PCB Rev: A\nFirmware Rev: 7\n\n\n" + legal);

    // The selection is the one from before the box opened.
    win::WORD selected = 0xFFFF;
    Converter()->GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 0);
}

TEST_F(AboutDialog, WithoutASlotCardOrSerialNumberTheRowsSayLess)
{
    sim::ConverterConfig config = Quiet(sim::ConverterConfig::Ondine8());
    config.vslotDeviceId = 0;
    config.serialLow24 = 0; // no serial number stored
    config.temperature = 20;
    config.firmwareRev = 20;
    StartOn(config);

    OpenAbout();

    EXPECT_EQ(Row(IDC_ABOUT_ROW_SECOND_COLUMN, 0).rfind("PCB Rev: ", 0), 0u);
    // 20 degrees C is 20*9/5+32 = 68 F.
    EXPECT_NE(Row(IDC_ABOUT_ROW_THIRD_COLUMN, 0).find("/68\xBA"), std::string::npos);
    // vslotDeviceId 0 means no card, so the second row is empty.
    EXPECT_EQ(Row(IDC_ABOUT_ROW_FIRST_COLUMN, 1), "");
}

TEST_F(AboutDialog, AClipboardHeldElsewhereLeavesItAsItWasAndTheBoxStillShows)
{
    StartOn(Quiet(sim::ConverterConfig::Ondine16()));
    ASSERT_TRUE(CopyTextToClipboard(Frame()->GetSafeHwnd(), "earlier text"));
    win::testing::SetClipboardHeldElsewhere(true);

    OpenAbout();

    EXPECT_FALSE(m_texts[IDC_ABOUT_VERSION].empty());
    // The hold is released first, or Clipboard() would return "<not open>".
    win::testing::SetClipboardHeldElsewhere(false);
    EXPECT_EQ(Clipboard(), "earlier text");
}

TEST_F(AboutDialog, CopyFailsCleanlyWithoutAWindowOrMemory)
{
    MakeWorld(DefaultWorld());
    win::testing::RecordingWindow owner;
    // A null owner window is refused before the clipboard is touched.
    EXPECT_FALSE(CopyTextToClipboard(nullptr, "text"));
    ASSERT_TRUE(CopyTextToClipboard(owner.Handle(), "kept"));
    // Only the next GlobalAlloc fails, so the copy of "lost" fails after "kept" was stored.
    win::testing::FailNextGlobalAllocs(1);
    EXPECT_FALSE(CopyTextToClipboard(owner.Handle(), "lost"));
    // The clipboard was emptied before the allocation failed, and is closed again.
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(win::GetOpenClipboardWindow(), nullptr);
}

} // namespace
} // namespace program_test
