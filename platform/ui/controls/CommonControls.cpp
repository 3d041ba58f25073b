#include "platform/ui/controls/CommCtrl.h"

namespace win
{

void RegisterStandardControlClasses()
{
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterComboBoxClass();
    RegisterEditClass();
}

void InitCommonControls()
{
    RegisterStandardControlClasses();
    RegisterTrackbarClass();
    RegisterListViewClass();
    RegisterTreeViewClass();
    RegisterTabControlClass();
    RegisterStatusBarClass();
    RegisterTooltipsClass();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
    {
        return FALSE;
    }
    // Every class is registered whatever the flags ask for: the classes cost nothing idle.
    InitCommonControls();
    return TRUE;
}

} // namespace win
