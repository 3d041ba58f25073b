/*
 * Tests for per-module resources: two namespace-scope ResourceRegistration objects register
 * dialogs, menus, accelerators, strings and PNG-backed images under module names, and each test
 * looks them up through the module handle its registration returns. Both modules use dialog 104
 * and string 4210 with different content, so the results show that a handle selects its own
 * tables. A null handle answers from whichever module SetMainResourceModule last named. The
 * accelerator test posts keys through the input queue and translates them against table 128, then
 * reads the resulting WM_COMMAND messages back from the frame's log. The image tests decode the
 * same probe PNG as bitmap, icon and cursor, and check that removing a registration takes its
 * images but not its strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Accelerator.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "platform/ui/tests/UiTestWindow.h"
#include "platform/sync/Thread.h"

namespace resources
{
// Declared extern and used as the PNG payload of every bitmap, icon and cursor in these tests.
extern const unsigned char probe_png[];
extern const std::size_t probe_png_size;
} // namespace resources

namespace win
{
namespace
{

// Menu 128 and accelerator table 128 share these ids, so a key and a menu item give the same
// command.
constexpr WORD ID_FILE_NEW = 0xE100;
constexpr WORD ID_NEXT_PANE = 0xE150;
constexpr WORD ID_PREV_PANE = 0xE151;
constexpr WORD ID_DISABLED = 0xE160;

// A minimal popup template whose caption is the only thing the tests read back, which is enough to
// tell the two modules' dialog 104 apart.
DialogTemplate NamedDialog(UINT id, const char* caption)
{
    DialogTemplate t;
    t.id = id;
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 40;
    t.caption = caption;
    return t;
}

// Two deliverables, registered as their code does, with the same ids.
const ResourceRegistration s_first("ResourceTestFirst",
                                   {.dialogs = {NamedDialog(104, "First 104")},
                                    .menus = {{128,
                                               {{"&File", 0, MF_POPUP, {{"&New\tCtrl+N", ID_FILE_NEW, 0, {}},
                                                                        {"More", 0, MF_POPUP,
                                                                         {{"Deep", 0xE170, 0, {}},
                                                                          {"Off", ID_DISABLED, MF_GRAYED, {}}}}}}}}},
                                    .accelerators = {{128,
                                                      {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                                                       {FVIRTKEY, VK_F6, ID_NEXT_PANE},
                                                       {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
                                                       {FVIRTKEY, VK_F9, ID_DISABLED},
                                                       {0, 'q', 0xE180}}}},
                                    .strings = {{4210, "ms"}, {4211, "samples"}},
                                    .bitmaps = {{169, resources::probe_png, resources::probe_png_size, {}}},
                                    .icons = {{128, resources::probe_png, resources::probe_png_size, {}}},
                                    .cursors = {{200, resources::probe_png, resources::probe_png_size, {1, 1}}}});
// Reuses dialog 104 and string 4210 with other content and registers no menu, accelerators or
// images, so lookups for those through this module return null.
const ResourceRegistration s_second("ResourceTestSecond",
                                    {.dialogs = {NamedDialog(104, "Second 104")}, .strings = {{4210, "other"}}});

TEST(Resources, LookupIsPerModule)
{
    HINSTANCE first = s_first.Module();
    HINSTANCE second = s_second.Module();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    // Registering a name that is already registered returns the existing handle.
    EXPECT_EQ(RegisterResourceModule("ResourceTestFirst"), first);
    // The name lookup ignores case, while GetResourceModuleName returns the name as it was
    // registered.
    EXPECT_EQ(GetModuleHandle("resourcetestsecond"), second);
    EXPECT_EQ(GetResourceModuleName(second), "ResourceTestSecond");

    // An id can be passed either as MAKEINTRESOURCE(104) or as the string "#104".
    EXPECT_EQ(FindDialogTemplate(first, MAKEINTRESOURCE(104))->caption, "First 104");
    EXPECT_EQ(FindDialogTemplate(second, "#104")->caption, "Second 104");
    EXPECT_EQ(FindDialogTemplate(second, MAKEINTRESOURCE(105)), nullptr);
    EXPECT_EQ(FindDialogTemplate(nullptr, "Named"), nullptr);

    HWND a = CreateDialogParam(first, MAKEINTRESOURCE(104), nullptr, nullptr, 0);
    HWND b = CreateDialogParam(second, MAKEINTRESOURCE(104), nullptr, nullptr, 0);
    char text[32];
    GetWindowText(a, text, sizeof text);
    EXPECT_STREQ(text, "First 104");
    GetWindowText(b, text, sizeof text);
    EXPECT_STREQ(text, "Second 104");
    EXPECT_EQ(GetDialogModule(b), second);
    DestroyWindow(a);
    DestroyWindow(b);
    // An unknown template id makes CreateDialogParam return null.
    EXPECT_EQ(CreateDialogParam(second, MAKEINTRESOURCE(999), nullptr, nullptr, 0), nullptr);

    // The main module answers for a null handle.
    SetMainResourceModule(second);
    char buffer[16];
    // The result is the copied length without the terminator: "other" gives 5.
    EXPECT_EQ(LoadString(nullptr, 4210, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "other");
    SetMainResourceModule(nullptr);
}

TEST(Resources, LoadStringCopiesBoundedAndReportsMissing)
{
    struct Case
    {
        UINT id;
        int size;
        int result;
        const char* text;
    };
    // The size counts the terminator. With size 8, "samples" (7 characters) fits whole; with size
    // 4, three characters and a null give "sam"; with size 1, only the null fits, giving 0. Id
    // 4299 is not registered, so the result is 0 and the buffer is left as an empty string.
    const Case cases[] = {
        {4211, 32, 7, "samples"},
        {4211, 8, 7, "samples"},
        {4211, 4, 3, "sam"},
        {4211, 1, 0, ""},
        {4299, 32, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[32];
        // Filling the buffer with 'x' first makes a missing terminator show up as a failed
        // comparison.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(s_first.Module(), c.id, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    // A null buffer of size 0 returns 0, whereas FindResourceString hands back the stored text
    // itself.
    EXPECT_EQ(LoadString(s_first.Module(), 4210, nullptr, 0), 0);
    EXPECT_STREQ(FindResourceString(s_first.Module(), 4210), "ms");
}

TEST(Resources, MenuFromTableWithNestedPopups)
{
    HMENU bar = LoadMenu(s_first.Module(), MAKEINTRESOURCE(128));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemID(file, 0), ID_FILE_NEW);
    // 0xE170 lies two popups deep, yet a by-command query on the bar finds it; an absent id would
    // return (UINT)-1.
    EXPECT_NE(GetMenuState(bar, 0xE170, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(GetMenuState(bar, ID_DISABLED, MF_BYCOMMAND) & MF_GRAYED);
    // Each LoadMenu builds a new menu, so both handles must be destroyed.
    HMENU again = LoadMenu(s_first.Module(), MAKEINTRESOURCE(128));
    EXPECT_NE(again, bar);
    DestroyMenu(bar);
    DestroyMenu(again);
    EXPECT_EQ(LoadMenu(s_second.Module(), MAKEINTRESOURCE(128)), nullptr);
}

TEST(Accelerators, KeysWithExactModifiersBecomeCommands)
{
    testing::VirtualTime time;
    HACCEL table = LoadAccelerators(s_first.Module(), MAKEINTRESOURCE(128));
    ASSERT_NE(table, nullptr);
    // Unlike menus, loading the same accelerator table twice returns the same handle.
    EXPECT_EQ(LoadAccelerators(s_first.Module(), MAKEINTRESOURCE(128)), table);
    // Called with a null buffer, it returns the number of entries: all 5.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 5);

    HMENU bar = LoadMenu(s_first.Module(), MAKEINTRESOURCE(128));
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300, bar);
    // Keys go through the input queue so the key state follows them, as in a real loop.
    auto press = [&](std::vector<std::pair<UINT, int>> keys) {
        for (auto [message, vk] : keys)
        {
            MSG m{};
            m.hwnd = frame.hwnd;
            m.message = message;
            m.wParam = static_cast<WPARAM>(vk);
            // Posting into the current thread's input queue lets the key state follow each press,
            // which the modifier checks depend on.
            PostInputMessage(GetCurrentThreadId(), m);
        }
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        {
            // A nonzero return means the key was turned into a command, so the message must not be
            // dispatched as well.
            if (!TranslateAccelerator(frame.hwnd, table, &msg))
            {
                DispatchMessage(&msg);
            }
        }
    };
    auto commands = [&] {
        std::vector<WORD> ids;
        for (const MSG& m : frame.log)
        {
            if (m.message == WM_COMMAND)
            {
                // A high word of 1 marks a command that came from an accelerator.
                EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(m.wParam)), 1);
                ids.push_back(LOWORD(static_cast<DWORD_PTR>(m.wParam)));
            }
        }
        return ids;
    };
    press({{WM_KEYDOWN, 'N'}, {WM_KEYUP, 'N'}}); // no Ctrl: nothing
    press({{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'N'}, {WM_KEYUP, 'N'}, {WM_KEYUP, VK_CONTROL}});
    press({{WM_KEYDOWN, VK_F6}, {WM_KEYUP, VK_F6}});
    press({{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_F6}, {WM_KEYUP, VK_F6}, {WM_KEYUP, VK_SHIFT}});
    // Ctrl+F6 matches neither F6 entry, because the modifiers must match exactly.
    press({{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_F6}, {WM_KEYUP, VK_F6}, {WM_KEYUP, VK_CONTROL}});
    press({{WM_KEYDOWN, VK_F9}, {WM_KEYUP, VK_F9}}); // its menu item is grayed
    // The 'q' entry lacks FVIRTKEY, so it is matched against the character message.
    press({{WM_CHAR, 'q'}});
    // Bare N, Ctrl+F6 and F9 give no command; F9 is dropped because its menu item is grayed.
    EXPECT_EQ(commands(), (std::vector<WORD>{ID_FILE_NEW, ID_NEXT_PANE, ID_PREV_PANE, 0xE180}));
    // Translating against a window that has a menu sends it WM_INITMENU at least once.
    EXPECT_GE(frame.Count(WM_INITMENU), 1u);
}

// A library's images live in its own data: when its registration goes (the library unloaded)
// they go too, while the copied tables stay and an entry another registration put in place is
// left alone.
TEST(Images, ARegistrationTakesItsImagesWithItWhenItGoes)
{
    // Separate copies give each registration its own buffer, so the entry that survives can be
    // identified by its pointer.
    std::vector<unsigned char> first(resources::probe_png, resources::probe_png + resources::probe_png_size);
    std::vector<unsigned char> second = first;
    auto image = [](UINT id, const std::vector<unsigned char>& png)
    { return ImageResource{id, png.data(), png.size(), {}}; };
    auto library = std::make_unique<ResourceRegistration>(
        "ResourceTestLibrary", ModuleResources{.strings = {{1, "kept"}},
                                               .bitmaps = {image(1, first)},
                                               .icons = {image(2, first), image(4, first)},
                                               .cursors = {image(3, first)}});
    const HINSTANCE module = library->Module();
    // Registered under the same name before the first registration goes, replacing icon 4 in the
    // table reached through the same handle.
    const ResourceRegistration later("ResourceTestLibrary", {.icons = {image(4, second)}});
    library.reset();

    EXPECT_EQ(FindImageResource(module, MAKEINTRESOURCE(1), IMAGE_BITMAP), nullptr);
    EXPECT_EQ(FindImageResource(module, MAKEINTRESOURCE(2), IMAGE_ICON), nullptr);
    EXPECT_EQ(FindImageResource(module, MAKEINTRESOURCE(3), IMAGE_CURSOR), nullptr);
    EXPECT_EQ(LoadBitmap(module, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(2)), nullptr);
    const ImageResource* replaced = FindImageResource(module, MAKEINTRESOURCE(4), IMAGE_ICON);
    ASSERT_NE(replaced, nullptr);
    // Icon 4 still points at the later registration's bytes.
    EXPECT_EQ(replaced->png, second.data());
    char text[8];
    // The string "kept" (4 characters) outlives the registration that supplied it.
    EXPECT_EQ(LoadString(module, 1, text, sizeof text), 4);
}

TEST(Images, BitmapsIconsAndCursorsFromPng)
{
    HBITMAP bitmap = LoadBitmap(s_first.Module(), MAKEINTRESOURCE(169));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    // The probe PNG decodes to 4 x 2 pixels, and its first pixel reads back from the surface as
    // 0xFF0000.
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(gdi::SurfaceOfBitmap(bitmap)->Get(0, 0), 0xFF0000u);
    DeleteObject(bitmap);
    // Asking for 8 x 4 makes LoadImage scale the bitmap to that size.
    auto stretched = reinterpret_cast<HBITMAP>(LoadImage(s_first.Module(), MAKEINTRESOURCE(169), IMAGE_BITMAP, 8, 4, 0));
    GetObject(stretched, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 8);
    DeleteObject(stretched);
    EXPECT_EQ(LoadBitmap(s_second.Module(), MAKEINTRESOURCE(169)), nullptr);

    // The icon draws its opaque pixels and leaves the background where it is transparent.
    HICON icon = LoadIcon(s_first.Module(), MAKEINTRESOURCE(128));
    ASSERT_NE(icon, nullptr);
    // "#128" returns the very handle MAKEINTRESOURCE(128) did, because loaded icons are shared.
    EXPECT_EQ(LoadIcon(s_first.Module(), "#128"), icon);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(6, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 6, 4};
    HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    FillRect(dc, &all, grey);
    // Drawn at (1, 1): pixels 1, 2 and 4 of the icon's first row are opaque red, green and blue;
    // pixel 3 is transparent and keeps the grey, and (0, 0) lies outside the icon.
    EXPECT_TRUE(DrawIcon(dc, 1, 1, icon));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(GetPixel(dc, 4, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x80, 0x80, 0x80));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteObject(grey);
    DeleteDC(dc);
    EXPECT_TRUE(DestroyIcon(icon)); // shared: stays valid
    SIZE size{};
    EXPECT_TRUE(GetIconSize(icon, &size));
    EXPECT_EQ(size.cx, 4);

    ICONINFO iconInfo;
    HCURSOR cursor = LoadCursor(s_first.Module(), MAKEINTRESOURCE(200));
    ASSERT_TRUE(GetIconInfo(cursor, &iconInfo));
    // fIcon false marks a cursor; its hotspot comes from the {1, 1} given at registration.
    EXPECT_FALSE(iconInfo.fIcon);
    EXPECT_EQ(iconInfo.xHotspot, 1u);
    // GetIconInfo hands out mask and colour bitmaps that the caller must delete.
    DeleteObject(iconInfo.hbmMask);
    DeleteObject(iconInfo.hbmColor);

    // The standard ones exist without a module, one handle each.
    for (LPCSTR name : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_SIZEWE, IDC_HAND})
    {
        HCURSOR standard = LoadCursor(nullptr, name);
        EXPECT_NE(standard, nullptr);
        EXPECT_EQ(LoadCursor(nullptr, name), standard);
    }
    EXPECT_NE(LoadIcon(nullptr, IDI_APPLICATION), nullptr);
    // Each standard icon has its own handle, so warning and error are told apart.
    EXPECT_NE(LoadIcon(nullptr, IDI_WARNING), LoadIcon(nullptr, IDI_ERROR));
    EXPECT_EQ(LoadIcon(s_second.Module(), MAKEINTRESOURCE(128)), nullptr);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
}

} // namespace
} // namespace win
