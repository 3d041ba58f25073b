#pragma once

// Resources as C++ tables, one set per module. Each deliverable registers its tables with a
// static ResourceRegistration in its own code; lookups go by (module, id), so two modules may use
// the same ids. A null module means the process's main module (SetMainResourceModule).
//
// Resource names are ids made with MAKEINTRESOURCE or strings "#<id>".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Accelerator.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return MAKEINTRESOURCE(id); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }
// The id a resource name stands for: MAKEINTRESOURCE values and "#<id>" strings; 0 for others.
UINT ResourceIdFromName(LPCSTR name);

struct StringResource
{
    UINT id = 0;
    const char* text = "";
};

struct MenuResource
{
    UINT id = 0;
    std::vector<MenuTemplateItem> items; // the menu bar's items (popups with their items)
};

struct AcceleratorResource
{
    UINT id = 0;
    std::vector<ACCEL> entries;
};

// A compiled-in PNG file (see ondine_embed_binary).
struct ImageResource
{
    UINT id = 0;
    const unsigned char* png = nullptr;
    std::size_t size = 0;
    // Cursors: the point of the image that is the mouse position.
    POINT hotSpot{};
};

struct ModuleResources
{
    std::vector<DialogTemplate> dialogs{};
    std::vector<MenuResource> menus{};
    std::vector<AcceleratorResource> accelerators{};
    std::vector<StringResource> strings{};
    std::vector<ImageResource> bitmaps{};
    // Icons by group id; the PNG's alpha channel is the mask.
    std::vector<ImageResource> icons{};
    std::vector<ImageResource> cursors{};
};

// The module of a deliverable; the same name always gives the same handle.
HINSTANCE RegisterResourceModule(const char* name);
// Null when no module of that name was registered; GetModuleHandle(nullptr) is the main module.
HINSTANCE GetModuleHandle(LPCSTR name);
std::string GetResourceModuleName(HINSTANCE module);
// Adds tables to a module; an id given again replaces the earlier entry.
void AddModuleResources(HINSTANCE module, ModuleResources resources);
void SetMainResourceModule(HINSTANCE module);

// A deliverable's tables, registered by a static object in its code:
//   static const win::ResourceRegistration s_resources("Ondine", { .dialogs = {...}, ... });
// Images point into the registering code's own data, so the object takes them out again when it
// is destroyed (a library unloaded, the program ending): nothing reads a library's data after
// it has been unmapped. Everything else was copied and stays.
class ResourceRegistration
{
public:
    ResourceRegistration(const char* moduleName, ModuleResources resources);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;
    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
    ModuleResources m_images;
};

// Lookups; null when the module or the entry does not exist.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);
const char* FindResourceString(HINSTANCE module, UINT id);
const ImageResource* FindImageResource(HINSTANCE module, LPCSTR name, UINT imageType);

// Copies the string (cut to maxCount - 1 bytes and terminated); returns the bytes copied, 0
// when there is no such string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int maxCount);
inline int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int maxCount)
{
    return LoadString(module, id, buffer, maxCount);
}
// A new menu bar each call; the caller destroys it.
HMENU LoadMenu(HINSTANCE module, LPCSTR name);
// One table per (module, id), shared by every call.
HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name);
// A new bitmap each call; the caller deletes it.
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);

// LoadImage.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;
// Bitmaps, icons and cursors; cx and cy 0 keep the image's own size. Without LR_SHARED the
// caller frees the result (DeleteObject, DestroyIcon, DestroyCursor).
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);

} // namespace win
