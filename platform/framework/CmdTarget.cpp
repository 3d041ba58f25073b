/*
 * Looks up handlers in a chain of message maps. The walk starts at the object's most derived map
 * and follows each map's base, and the first match wins. OnCmdMsg either runs an update handler,
 * or runs a command handler, or only reports that one exists.
 */
#include "platform/framework/CmdTarget.h"

#include "platform/framework/CmdUI.h"

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // An empty map with no base, which ends every walk up the chain.
    static const MessageMap map{nullptr, nullptr, 0};
    return &map;
}

const CRuntimeClass* CCmdTarget::GetThisClass()
{
    static const CRuntimeClass runtimeClass{"CCmdTarget", nullptr, nullptr};
    return &runtimeClass;
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(win::UINT message) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base ? map->base() : nullptr)
    {
        for (std::size_t i = 0; i < map->count; ++i)
        {
            const MessageMapEntry& entry = map->entries[i];
            if (entry.kind == MessageEntryKind::Message && entry.message == message)
            {
                return &entry;
            }
        }
    }
    return nullptr;
}

const MessageMapEntry* CCmdTarget::FindCommandEntry(MessageEntryKind kind, win::UINT id, win::UINT code) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base ? map->base() : nullptr)
    {
        for (std::size_t i = 0; i < map->count; ++i)
        {
            const MessageMapEntry& entry = map->entries[i];
            // An entry covers an inclusive range of ids, from firstId to lastId.
            if (entry.kind != kind || id < entry.firstId || id > entry.lastId)
            {
                continue;
            }
            // Update entries match on the id alone; command entries must also match the
            // notification code.
            if (kind != MessageEntryKind::UpdateCommandUI && entry.code != code)
            {
                continue;
            }
            return &entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly)
{
    // With a CCmdUI and no queryOnly, the update handler is called. With queryOnly, only the
    // presence of a command entry is reported, even when a CCmdUI is given.
    if (ui != nullptr && !queryOnly)
    {
        const MessageMapEntry* entry = FindCommandEntry(MessageEntryKind::UpdateCommandUI, id, 0);
        if (entry == nullptr)
        {
            return false;
        }
        entry->onUpdate(this, ui);
        return true;
    }
    const MessageMapEntry* entry = FindCommandEntry(MessageEntryKind::Command, id, code);
    if (entry == nullptr)
    {
        return false;
    }
    if (!queryOnly)
    {
        entry->onCommand(this, id);
    }
    return true;
}
