/*
 * Builds, for each page test, a simulated world on the FireWire driver, an application object and
 * the panel's main frame, then clears part of g_Drv's cache and opens it. A derived fixture calls
 * StartWorld, may patch or fail driver replies while no page exists yet, lists its page in
 * m_pages, and then calls CreatePage. CreatePage shows the page and empties the driver's request
 * log, so later checks see only the requests the test itself causes. TearDown takes things down in
 * reverse: pages, g_Drv, frame, pending messages, world. The other helpers read what the driver
 * was sent and read or click the rows of a list control.
 */
#pragma once

// A page as the program has it: a child of a main frame whose status bar has the panel's four
// panes, on g_Drv opened on the simulated FireWire driver.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control_panel/DialogPage.h"
#include "control_panel/Drv.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/Strings.h"
#include "platform/framework/App.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/controls/CommCtrl.h"
#include "sim/world/TestWorldWith.h"

class PageFixture : public ::testing::Test
{
protected:
    void StartWorld(sim::FireWireConfig config)
    {
        m_world = std::make_unique<sim::TestWorldWith>(sim::WorldBuilder().FireWireDriver(std::move(config)));
        // An ASSERT inside this helper returns only from StartWorld when it fails; the test that
        // called it keeps running.
        ASSERT_TRUE(m_world->HasWorld());
        win::InitCommonControls();
        m_app.m_hInstance = KivCplResourceModule();
        char name[] = "synchronisation_page_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        // The panel's own frame with its four panes, without a view; it frees itself when its
        // window goes.
        m_frame = new CMainFrame;
        ASSERT_TRUE(
            m_frame->Create(nullptr, "Panel", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, {0, 0, 900, 620}));
        m_app.m_pMainWnd = m_frame;
        // The program's one model outlives each test: start from its initial cache.
        g_Drv.m_DomainSynchModeInfo = {};
        g_Drv.m_uSampleRateMode = 0;
        g_Drv.m_SampleRateInfo = {};
        // Open is called only after those fields are cleared and after the world above exists.
        g_Drv.Open();
    }
    void CreatePage(CDialogPage& page)
    {
        ASSERT_TRUE(page.Create(m_frame));
        page.ShowWindow(win::SW_SHOW);
        // The page's own reads during creation are dropped here, so Sent() and SentRecords()
        // report only the requests made after this point.
        Driver().ClearRequests();
    }
    // Tests that loop over cases call this themselves after each case, and the framework calls it
    // once more at the end; the window and null checks let that repeat skip windows that are
    // already gone. Pages go before the frame that parents them, and pending messages run before
    // the world is dropped.
    void TearDown() override
    {
        for (CDialogPage* page : m_pages)
        {
            if (page->GetSafeHwnd() != nullptr)
            {
                page->DestroyWindow();
            }
        }
        g_Drv.Close();
        m_app.m_pMainWnd = nullptr;
        if (m_frame != nullptr && m_frame->GetSafeHwnd() != nullptr)
        {
            m_frame->DestroyWindow();
        }
        m_frame = nullptr;
        win::testing::RunPending();
        m_world.reset();
    }

    // Valid only between StartWorld and TearDown, because TearDown resets m_world.
    sim::FireWireDriver& Driver() { return *m_world->World().FireWire(); }
    std::string Pane(int index) const { return m_frame->m_wndStatusBar.GetPaneText(index).Str(); }

    // The names of the requests the driver received, in order; reads ("Get...") left out when
    // writesOnly is set.
    std::vector<std::string> Sent(bool writesOnly = true) const
    {
        std::vector<std::string> names;
        for (const sim::FireWireRequest& request : m_world->World().FireWire()->Requests())
        {
            const KivRequestInfo* info = FindKivRequest(request.code);
            std::string name = info != nullptr ? info->MethodName : "?";
            // rfind with position 0 tests only the prefix. A code that FindKivRequest does not
            // know is listed as "?" and counts as a write.
            if (!writesOnly || name.rfind("Get", 0) != 0)
            {
                names.push_back(name);
            }
        }
        return names;
    }
    template <class Record> std::vector<Record> SentRecords(win::DWORD code) const
    {
        std::vector<Record> records;
        for (const sim::FireWireRequest& request : m_world->World().FireWire()->Requests(code))
        {
            Record record{};
            // A size mismatch is reported, but the copy still runs over the shorter length. For
            // example, an 8-byte record read from 4 input bytes keeps its last 4 bytes at zero
            // from Record{}.
            EXPECT_EQ(sizeof(record), request.input.size());
            std::memcpy(&record, request.input.data(), std::min(sizeof(record), request.input.size()));
            records.push_back(record);
        }
        return records;
    }

    // Reads one column's text from every row, top to bottom.
    static std::vector<std::string> Column(const CListCtrl& list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            texts.push_back(list.GetItemText(i, column).Str());
        }
        return texts;
    }
    static std::vector<bool> Checks(const CListCtrl& list)
    {
        std::vector<bool> checks;
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            checks.push_back(list.GetCheck(i));
        }
        return checks;
    }
    static win::POINT RowPoint(const CListCtrl& list, int row, bool onBox)
    {
        win::RECT rect{};
        EXPECT_TRUE(list.GetItemRect(row, &rect, win::LVIR_BOUNDS));
        // Takes the vertical middle of the whole row: a bounds top of 20 and bottom of 38 give y
        // 29.
        const int y = (rect.top + rect.bottom) / 2;
        // Just right of the box: the label of the first column.
        return onBox ? win::POINT{rect.left + 6, y} : win::POINT{rect.left + 18, y};
    }
    static void ClickBox(const CListCtrl& list, int row)
    {
        win::testing::Click(list, RowPoint(list, row, true));
    }
    static void ClickRow(const CListCtrl& list, int row)
    {
        win::testing::Click(list, RowPoint(list, row, false));
    }
    static void DoubleClickRow(const CListCtrl& list, int row)
    {
        win::testing::DoubleClick(list, RowPoint(list, row, false));
    }

    // m_world owns the simulated driver. m_pages does not own its pages; the derived fixtures keep
    // them as members.
    std::unique_ptr<sim::TestWorldWith> m_world;
    CWinApp m_app;
    CMainFrame* m_frame = nullptr;
    std::vector<CDialogPage*> m_pages;
};
