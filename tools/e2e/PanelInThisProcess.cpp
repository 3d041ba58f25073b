#include "tools/e2e/PanelInThisProcess.h"

#include <gtest/gtest.h>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/res/ProgramResources.h"
#include "control_panel/res/Strings.h"
#include "platform/base/Handles.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "sim/world/WorldEnvironment.h"

namespace e2e
{

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // Short rounds of the loop: the condition may change with another process's work, which
    // posts nothing to this thread.
    return WaitUntil([&] { return win::testing::RunUntil(condition, 5); }, limit);
}

PanelInThisProcess::PanelInThisProcess()
{
    std::string error;
    m_world = sim::InstallWorld("simhw", error);
    EXPECT_NE(nullptr, m_world) << error;
    EXPECT_TRUE(m_world != nullptr && m_world->IsServed());
    // The strings and the program's own tables share one module; naming the tables also links
    // them in, as the program's whole-archive link does.
    EXPECT_EQ(KivCplResourceModule(), KivCplProgramResourceModule());
    win::SetMainResourceModule(KivCplResourceModule());
    theApp.m_hInstance = KivCplResourceModule();
}

PanelInThisProcess::~PanelInThisProcess()
{
    if (theApp.m_pMainWnd != nullptr)
    {
        Quit();
    }
    // The frame's and the view's deferred deletions, then a clean object for another start.
    win::testing::RunPending();
    g_Drv.Close();
    if (theApp.m_hSingleInstanceMutex != nullptr)
    {
        win::CloseHandle(theApp.m_hSingleInstanceMutex);
        theApp.m_hSingleInstanceMutex = nullptr;
    }
    theApp.m_bStartOnAsioPage = false;
    m_world.reset();
}

bool PanelInThisProcess::Start(const std::vector<std::string>& args)
{
    std::vector<std::string> storage{"KIV_CPL"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage)
    {
        argv.push_back(arg.data());
    }
    AfxWinInit(&theApp, static_cast<int>(argv.size()), argv.data());
    const bool started = theApp.InitInstance() != win::FALSE;
    win::testing::RunPending();
    return started && Frame() != nullptr;
}

void PanelInThisProcess::Quit()
{
    CMainFrame* frame = Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(win::testing::ChooseMenuCommand(frame->m_hWnd, ID_APP_EXIT));
    EXPECT_TRUE(PumpUntil([] { return theApp.m_pMainWnd == nullptr; }));
}

CMainFrame* PanelInThisProcess::Frame() const
{
    return dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
}

CKIV_CPLView* PanelInThisProcess::View() const
{
    CMainFrame* frame = Frame();
    return frame != nullptr ? dynamic_cast<CKIV_CPLView*>(frame->GetActiveView()) : nullptr;
}

} // namespace e2e
