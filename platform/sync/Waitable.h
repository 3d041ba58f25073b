#pragma once

#include "platform/base/Handles.h"

namespace win
{

// A kernel object a thread can wait on. Both operations run with SignalMutex held.
class Waitable : public KernelObject
{
public:
    virtual bool IsSignalledLocked() const = 0;
    // Called once when a wait is satisfied by this object (an auto-reset event resets here).
    virtual void ConsumeLocked() {}
};

} // namespace win
