#pragma once

// Base of every object that can receive commands: owns the message-map lookup and the command
// routing entry point that frames, views, documents and the application extend.

#include "platform/framework/MessageMap.h"
#include "platform/framework/RuntimeClass.h"

class CCmdUI;

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const { return GetThisClass(); }
    bool IsKindOf(const CRuntimeClass* runtimeClass) const
    {
        return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
    }

    // Routes a command (code 0 for menus and accelerators, else a control's notification code) or
    // a command-UI update (ui given) to this object's handlers. Returns whether one handled it;
    // with queryOnly nothing runs and the answer says whether a command handler exists.
    virtual bool OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly = false);

    // The first entry of the chain of maps that matches, or null.
    const MessageMapEntry* FindMessageEntry(win::UINT message) const;
    const MessageMapEntry* FindCommandEntry(MessageEntryKind kind, win::UINT id, win::UINT code) const;
};
