// The presenter without a display: windows exist only as their surfaces, and input comes only
// from tests. Snapshots are written from the surfaces by the windowing layer.

#include "platform/display/Presenter.h"

namespace win::display
{

namespace
{

class OffscreenWindow final : public DisplayWindow
{
public:
    void SetTitle(const std::string&) override {}
    void SetPlacement(int, int, int, int) override {}
    void Show(bool) override {}
    void Present(const gdi::Surface&, const RECT*) override {}
};

class OffscreenPresenter final : public Presenter
{
public:
    const char* Name() const override { return "offscreen"; }
    std::unique_ptr<DisplayWindow> CreateDisplayWindow(const DisplayWindowSpec&, InputSink*) override
    {
        return std::make_unique<OffscreenWindow>();
    }
    int PumpEvents() override { return 0; }
};

} // namespace

std::unique_ptr<Presenter> CreateOffscreenPresenter()
{
    return std::make_unique<OffscreenPresenter>();
}

} // namespace win::display
