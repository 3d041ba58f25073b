/*
 * Chooses a presenter, notes whether it is offscreen, hands it to SetPresenter, and passes null
 * there on destruction.
 */
#include "platform/display/DisplaySession.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/display/Presenter.h"
#include "platform/ui/Display.h"

namespace win::display
{

DisplaySession::DisplaySession(std::string programName) : m_programName(std::move(programName))
{
    std::unique_ptr<Presenter> presenter = ChoosePresenter(m_programName);
    // Read before the move below, which leaves presenter empty.
    m_offscreen = std::strcmp(presenter->Name(), "offscreen") == 0;
    SetPresenter(std::move(presenter));
}

DisplaySession::~DisplaySession()
{
    SetPresenter(nullptr);
}

} // namespace win::display
