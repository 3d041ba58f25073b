/*
 * Keeps a process-wide registry of named resource modules and answers the system-style load calls
 * from it. Modules are registered by name and looked up by handle. Each module holds tables keyed
 * by numeric id: dialogs, menus, accelerators, strings and PNG images. ResourceRegistration
 * registers a module and fills it when it is built, and takes its own images back when it is
 * destroyed. Every lookup takes the registry mutex. Menus, accelerator tables and bitmaps are
 * built only after the table entry has been found.
 */
#include "platform/ui/Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/Icon.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

struct Module
{
    std::string name;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, MenuResource> menus;
    std::map<UINT, AcceleratorResource> accelerators;
    std::map<UINT, std::string> strings;
    std::map<UINT, ImageResource> bitmaps;
    std::map<UINT, ImageResource> icons;
    std::map<UINT, ImageResource> cursors;
    // Accelerator tables already built, by id, so repeated loads of one id return the same handle.
    std::map<UINT, HACCEL> loadedAccelerators;
};

struct Registry
{
    std::mutex mutex;
    // Handles are 1-based indexes; entries are never removed, so a handle stays valid for the
    // process and the tables' addresses never move.
    std::vector<std::unique_ptr<Module>> modules;
    // A null module argument to the lookups stands for this module. It stays null until
    // SetMainResourceModule sets it.
    HINSTANCE main = nullptr;
};

// The registry is never deleted, so it is still there when ResourceRegistration destructors run
// during static destruction.
Registry& Reg()
{
    // Static registrations of every deliverable run before main in any order: made on first use.
    static auto* registry = new Registry;
    return *registry;
}

// The index is offset by one so that no module ever gets the null handle.
HINSTANCE HandleOfIndex(std::size_t index) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(index + 1)); }

// Call with the lock held.
Module* ModuleLocked(HINSTANCE module)
{
    auto& reg = Reg();
    if (module == nullptr)
    {
        module = reg.main;
    }
    // Zero here means a null argument while no main module is set. Values past the end come from
    // handles this registry never issued.
    auto value = reinterpret_cast<std::uintptr_t>(module);
    if (value == 0 || value > reg.modules.size())
    {
        return nullptr;
    }
    return reg.modules[value - 1].get();
}

// The comparison folds ASCII case only. The cast to unsigned char keeps tolower defined for bytes
// above 127.
bool SameNameIgnoringCase(const std::string& a, const char* b)
{
    std::size_t n = std::strlen(b);
    if (a.size() != n)
    {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Integer resources pass through unchanged, and "#123" is read as decimal 123. Any other name, an
// empty "#", a non-digit or a value over 0xFFFF gives 0, which the dialog and image lookups treat
// as not found.
UINT ResourceIdFromName(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
    {
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    }
    if (name[0] != '#' || name[1] == '\0')
    {
        return 0;
    }
    UINT id = 0;
    for (const char* p = name + 1; *p; ++p)
    {
        // Checking before multiplying keeps id below 655360, so it cannot overflow. With
        // "#700000", id reaches 70000 and the next digit is rejected.
        if (*p < '0' || *p > '9' || id > 0xFFFF)
        {
            return 0;
        }
        id = id * 10 + static_cast<UINT>(*p - '0');
    }
    return id <= 0xFFFF ? id : 0;
}

// A name already registered, in any case, returns the existing handle, so registrations under one
// name add to the same module.
HINSTANCE RegisterResourceModule(const char* name)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    for (std::size_t i = 0; i < reg.modules.size(); ++i)
    {
        if (SameNameIgnoringCase(reg.modules[i]->name, name))
        {
            return HandleOfIndex(i);
        }
    }
    auto module = std::make_unique<Module>();
    module->name = name;
    reg.modules.push_back(std::move(module));
    return HandleOfIndex(reg.modules.size() - 1);
}

HINSTANCE GetModuleHandle(LPCSTR name)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    if (name == nullptr)
    {
        return reg.main;
    }
    for (std::size_t i = 0; i < reg.modules.size(); ++i)
    {
        if (SameNameIgnoringCase(reg.modules[i]->name, name))
        {
            return HandleOfIndex(i);
        }
    }
    return nullptr;
}

std::string GetResourceModuleName(HINSTANCE module)
{
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    return m ? m->name : std::string();
}

void SetMainResourceModule(HINSTANCE module)
{
    std::lock_guard lock(Reg().mutex);
    Reg().main = module;
}

void AddModuleResources(HINSTANCE module, ModuleResources resources)
{
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    // A null handle is refused here rather than read as the main module. A later entry with the
    // same id replaces the earlier one.
    if (m == nullptr || module == nullptr)
    {
        return;
    }
    for (auto& dialog : resources.dialogs)
    {
        m->dialogs[dialog.id] = std::move(dialog);
    }
    for (auto& menu : resources.menus)
    {
        m->menus[menu.id] = std::move(menu);
    }
    for (auto& table : resources.accelerators)
    {
        m->accelerators[table.id] = std::move(table);
    }
    for (auto& entry : resources.strings)
    {
        m->strings[entry.id] = entry.text ? entry.text : "";
    }
    for (auto& image : resources.bitmaps)
    {
        m->bitmaps[image.id] = image;
    }
    for (auto& image : resources.icons)
    {
        m->icons[image.id] = image;
    }
    for (auto& image : resources.cursors)
    {
        m->cursors[image.id] = image;
    }
}

ResourceRegistration::ResourceRegistration(const char* moduleName, ModuleResources resources)
    : m_module(RegisterResourceModule(moduleName))
{
    // The image lists are copied before resources is moved away, so the destructor knows what this
    // registration added.
    m_images.bitmaps = resources.bitmaps;
    m_images.icons = resources.icons;
    m_images.cursors = resources.cursors;
    AddModuleResources(m_module, std::move(resources));
}

ResourceRegistration::~ResourceRegistration()
{
    std::lock_guard lock(Reg().mutex);
    auto* m = ModuleLocked(m_module);
    if (m == nullptr || m_module == nullptr)
    {
        return;
    }
    // Only the entries this registration made: one that another registration has put in their
    // place since is not its to take.
    auto remove = [](std::map<UINT, ImageResource>& table, const std::vector<ImageResource>& mine)
    {
        for (const ImageResource& image : mine)
        {
            auto it = table.find(image.id);
            // Only images are removed. Dialogs, menus, strings and accelerator tables stay for the
            // life of the process.
            if (it != table.end() && it->second.png == image.png)
            {
                table.erase(it);
            }
        }
    };
    remove(m->bitmaps, m_images.bitmaps);
    remove(m->icons, m_images.icons);
    remove(m->cursors, m_images.cursors);
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name)
{
    UINT id = ResourceIdFromName(name);
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    if (m == nullptr || id == 0)
    {
        return nullptr;
    }
    auto it = m->dialogs.find(id);
    return it == m->dialogs.end() ? nullptr : &it->second;
}

const char* FindResourceString(HINSTANCE module, UINT id)
{
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    if (m == nullptr)
    {
        return nullptr;
    }
    auto it = m->strings.find(id);
    return it == m->strings.end() ? nullptr : it->second.c_str();
}

const ImageResource* FindImageResource(HINSTANCE module, LPCSTR name, UINT imageType)
{
    UINT id = ResourceIdFromName(name);
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    if (m == nullptr || id == 0)
    {
        return nullptr;
    }
    // Any type other than icon or cursor is looked up among the bitmaps.
    auto& table = imageType == IMAGE_ICON ? m->icons : imageType == IMAGE_CURSOR ? m->cursors : m->bitmaps;
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0)
    {
        return 0;
    }
    // A missing string still writes an empty string. Longer text is cut to maxCount-1 characters:
    // "Hello" with maxCount 4 gives "Hel" and returns 3.
    const char* text = FindResourceString(module, id);
    if (text == nullptr)
    {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HMENU LoadMenu(HINSTANCE module, LPCSTR name)
{
    UINT id = ResourceIdFromName(name);
    std::vector<MenuTemplateItem> items;
    {
        std::lock_guard lock(Reg().mutex);
        Module* m = ModuleLocked(module);
        if (m == nullptr)
        {
            return nullptr;
        }
        auto it = m->menus.find(id);
        if (it == m->menus.end())
        {
            return nullptr;
        }
        // The items are copied so the menu can be built after the lock is released. Each call
        // builds a new menu.
        items = it->second.items;
    }
    return LoadMenuFromTemplate(items, false);
}

HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name)
{
    UINT id = ResourceIdFromName(name);
    std::lock_guard lock(Reg().mutex);
    Module* m = ModuleLocked(module);
    if (m == nullptr)
    {
        return nullptr;
    }
    if (auto loaded = m->loadedAccelerators.find(id); loaded != m->loadedAccelerators.end())
    {
        return loaded->second;
    }
    auto it = m->accelerators.find(id);
    if (it == m->accelerators.end())
    {
        return nullptr;
    }
    // The table is built on the first load of an id and cached in the module.
    HACCEL table = CreateAcceleratorTable(it->second.entries.data(), static_cast<int>(it->second.entries.size()));
    m->loadedAccelerators[id] = table;
    return table;
}

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name)
{
    const ImageResource* image = FindImageResource(module, name, IMAGE_BITMAP);
    if (image == nullptr)
    {
        return nullptr;
    }
    return LoadBitmapFromPng(image->png, image->size);
}

HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    switch (type)
    {
    case IMAGE_BITMAP:
    {
        HBITMAP bitmap = LoadBitmap(module, name);
        // With both sizes zero the bitmap is returned as loaded. One zero keeps that side of the
        // source: cx 32 and cy 0 on a 16x16 image gives 32x16.
        if (bitmap == nullptr || (cx == 0 && cy == 0))
        {
            return reinterpret_cast<HANDLE>(bitmap);
        }
        // A requested size stretches the image, as the system does.
        auto source = gdi::SurfaceOfBitmap(bitmap);
        int width = cx ? cx : source->Width();
        int height = cy ? cy : source->Height();
        HDC screen = CreateCompatibleDC(nullptr);
        HDC from = CreateCompatibleDC(nullptr);
        HBITMAP sized = CreateBitmap(width, height, 1, 32, nullptr);
        HGDIOBJ oldTo = SelectObject(screen, sized);
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        StretchBlt(screen, 0, 0, width, height, from, 0, 0, source->Width(), source->Height(), SRCCOPY);
        SelectObject(screen, oldTo);
        SelectObject(from, oldFrom);
        DeleteDC(screen);
        DeleteDC(from);
        // The loaded bitmap is deleted, so the caller owns only the stretched copy.
        DeleteObject(bitmap);
        return reinterpret_cast<HANDLE>(sized);
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR:
    {
        // Icons and cursors keep their own size; the programs draw them at that size.
        (void)flags;
        HICON icon = type == IMAGE_ICON ? LoadIcon(module, name) : LoadCursor(module, name);
        return reinterpret_cast<HANDLE>(icon);
    }
    default:
        return nullptr;
    }
}

} // namespace win
