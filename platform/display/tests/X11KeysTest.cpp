// What keys type at an X11 desktop: the characters of the keysyms keyboard layouts give (Latin-1,
// the publishing and Unicode keysyms of code page 1252's other characters, the number pad with
// Num Lock), the number pad's virtual keys, and accents typed with dead keys.

#include <gtest/gtest.h>

#define XK_PUBLISHING
#include <X11/keysym.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/display/X11Keys.h"

namespace win::display
{
namespace
{

TEST(X11KeysTest, KeysTypeTheirCharacterInCodePage1252OrNone)
{
    struct Case
    {
        KeySym sym;
        const char* text; // what XLookupString found
        std::optional<unsigned char> typed;
    };
    const Case cases[] = {
        {XK_a, "a", 'a'},
        {XK_adiaeresis, "\xE4", 0xE4},
        {XK_EuroSign, "", 0x80},          // a German layout's AltGr+E
        {XK_endash, "", 0x96},            // its AltGr+-
        {XK_oe, "", 0x9C},                // a French layout's AltGr+o
        {XK_doublelowquotemark, "", 0x84},
        {0x1000000 + 0x20AC, "", 0x80},   // the euro sign as a Unicode keysym
        {0x1000000 + 0x0161, "", 0x9A},   // s with caron
        {0x1000000 + 0x2603, "", std::nullopt}, // a snowman: not in the code page
        {XK_KP_1, "1", '1'},              // Num Lock on
        {XK_KP_Decimal, ".", '.'},
        {XK_KP_Add, "+", '+'},
        {XK_KP_End, "", std::nullopt},    // Num Lock off
        {XK_Return, "\r", '\r'},
        {XK_KP_Enter, "\r", '\r'},
        {XK_BackSpace, "\b", '\b'},
        {XK_Escape, "\x1B", 0x1B},
        {XK_Left, "", std::nullopt},
        {XK_Shift_L, "", std::nullopt},
        {XK_dead_acute, "", std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Cp1252CharOf(c.sym, c.text, static_cast<int>(std::strlen(c.text))), c.typed) << std::hex << c.sym;
    }
}

TEST(X11KeysTest, TheNumberPadIsTheNumberKeysWithNumLockAndTheCursorKeysWithout)
{
    // The keypad's 1 key: KP_End unshifted, KP_1 once Num Lock applies.
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_KP_End, XK_KP_1)), 0x61u);     // VK_NUMPAD1
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_KP_End, XK_KP_End)), 0x23u);   // VK_END
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_KP_Delete, XK_KP_Decimal)), 0x6Eu);
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_KP_Add, XK_KP_Add)), 0x6Bu);
    // Elsewhere the key's own keysym counts, not what Shift made of it.
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_a, XK_A)), static_cast<unsigned int>('A'));
    EXPECT_EQ(VirtualKeyOf(VirtualKeySym(XK_1, XK_exclam)), static_cast<unsigned int>('1'));
}

TEST(X11KeysTest, DeadKeysPutTheirAccentOnTheNextLetter)
{
    struct Press
    {
        KeySym sym;
        std::optional<unsigned char> typed; // what the key types on its own
    };
    struct Case
    {
        std::initializer_list<Press> presses;
        const char* typed;
    };
    const Press acute{XK_dead_acute, std::nullopt};
    const Press grave{XK_dead_grave, std::nullopt};
    const Press space{XK_space, ' '};
    const Case cases[] = {
        {{acute, {XK_e, 'e'}}, "\xE9"},
        {{{XK_dead_circumflex, std::nullopt}, {XK_o, 'o'}}, "\xF4"},
        {{{XK_dead_diaeresis, std::nullopt}, {XK_Y, 'Y'}}, "\x9F"},   // Y with diaeresis, 1252's 0x9F
        {{{XK_dead_caron, std::nullopt}, {XK_s, 's'}}, "\x9A"},
        {{{XK_dead_cedilla, std::nullopt}, {XK_C, 'C'}}, "\xC7"},
        {{acute, space}, "\xB4"},                                   // the accent alone
        {{acute, {XK_x, 'x'}}, "\xB4x"},                            // no x with acute
        {{grave, grave}, "``"},
        {{acute, {XK_Shift_L, std::nullopt}, {XK_E, 'E'}}, "\xC9"}, // Shift in between
        {{acute, {XK_BackSpace, '\b'}, {XK_e, 'e'}}, "\be"},        // Backspace drops the accent
        {{{XK_dead_caron, std::nullopt}, space}, ""},               // a caron alone is not in 1252
        {{{XK_e, 'e'}, {XK_f, 'f'}}, "ef"},
    };
    for (const Case& c : cases)
    {
        DeadKeys keys;
        std::string typed;
        for (const Press& press : c.presses)
        {
            typed += keys.Type(press.sym, press.typed);
        }
        EXPECT_EQ(typed, c.typed) << "after " << c.presses.size() << " presses starting with " << std::hex
                                  << c.presses.begin()->sym;
    }
}

} // namespace
} // namespace win::display
