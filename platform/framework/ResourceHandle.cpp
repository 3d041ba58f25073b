/*
 * Resolves the module that resources come from, and loads strings, menus, accelerator tables and
 * dialog templates from it. ResourceModule prefers the framework's resource handle and falls back
 * to the process's own executable module. It is asked again on every load, so each call uses
 * whatever handle is current. Strings fall back further to a small built-in table when the module
 * has no entry.
 */
#include "platform/framework/ResourceHandle.h"

#include "platform/framework/App.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/ui/Resources.h"

namespace
{

win::HINSTANCE ResourceModule()
{
    win::HINSTANCE module = AfxGetResourceHandle();
    return module != nullptr ? module : win::GetModuleHandle(nullptr);
}

// The framework's own strings, used when the program's table does not replace them.
const char* FrameworkString(win::UINT id)
{
    // Only the ids listed here have built-in text, and every other id yields null.
    switch (id)
    {
    case AFX_IDS_IDLEMESSAGE:
        return "Ready";
    case AFX_IDS_UNTITLED:
        return "Untitled";
    default:
        return nullptr;
    }
}

} // namespace

const char* LoadResourceString(win::UINT id)
{
    // The module's table is checked first, so a program replaces the built-in text by defining the
    // same id.
    if (const char* text = win::FindResourceString(ResourceModule(), id))
    {
        return text;
    }
    return FrameworkString(id);
}

win::HMENU AfxLoadMenu(win::UINT id)
{
    // MAKEINTRESOURCE carries only a WORD, so the id is cut to its low 16 bits.
    return win::LoadMenu(ResourceModule(), win::MAKEINTRESOURCE(static_cast<win::WORD>(id)));
}

AfxAccelTable AfxLoadAccelerators(win::UINT id)
{
    return win::LoadAccelerators(ResourceModule(), win::MAKEINTRESOURCE(static_cast<win::WORD>(id)));
}

bool AfxTranslateAccelerator(win::HWND window, AfxAccelTable table, const win::MSG* msg)
{
    // A null table leaves the message untranslated, so callers need no check when no accelerators
    // were loaded.
    return table != nullptr && win::TranslateAccelerator(window, table, msg) != 0;
}

win::HINSTANCE AfxGetResourceModule()
{
    return ResourceModule();
}

const win::DialogTemplate* AfxFindDialogTemplate(const char* name, win::HINSTANCE* module)
{
    win::HINSTANCE resources = ResourceModule();
    const win::DialogTemplate* found = win::FindDialogTemplate(resources, name);
    // module is written only when a template is found, and may be null when the caller wants just
    // the template.
    if (found != nullptr && module != nullptr)
    {
        *module = resources;
    }
    return found;
}
