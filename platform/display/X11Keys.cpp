/*
 * Maps X keysyms to what Windows-style programs expect: virtual-key codes for the keys they react
 * to, and code page 1252 bytes for the characters keys type. Cp1252CharOf gets a code point from a
 * Latin-1 keysym, a Unicode keysym, the number pad's text or a table of older keysyms, then turns
 * it into the code page. DeadKeys::Type takes that result, holds a dead key's keysym between calls
 * and composes it with the next character through per-accent pair tables.
 */
#include "platform/display/X11Keys.h"

// The publishing keysyms (dashes, quotation marks) are not in the default set.
#define XK_PUBLISHING
#include <X11/keysym.h>

#include "platform/ui/gdi/CodePage.h"

namespace win::display
{
namespace
{

// Keysyms from before Unicode keysyms for the characters code page 1252 has beyond Latin-1;
// keyboard layouts type them so (a German one's AltGr+- is endash, a French one's AltGr+o oe).
struct LegacyKeysym
{
    KeySym sym;
    char32_t codePoint;
};
constexpr LegacyKeysym LEGACY_KEYSYMS[] = {
    {XK_EuroSign, 0x20AC},           {XK_singlelowquotemark, 0x201A},  {XK_doublelowquotemark, 0x201E},
    {XK_ellipsis, 0x2026},           {XK_dagger, 0x2020},              {XK_doubledagger, 0x2021},
    {XK_permille, 0x2030},           {XK_Scaron, 0x0160},              {XK_OE, 0x0152},
    {XK_Zcaron, 0x017D},             {XK_leftsinglequotemark, 0x2018}, {XK_rightsinglequotemark, 0x2019},
    {XK_leftdoublequotemark, 0x201C}, {XK_rightdoublequotemark, 0x201D}, {XK_enfilledcircbullet, 0x2022},
    {XK_endash, 0x2013},             {XK_emdash, 0x2014},              {XK_trademark, 0x2122},
    {XK_scaron, 0x0161},             {XK_oe, 0x0153},                  {XK_zcaron, 0x017E},
    {XK_Ydiaeresis, 0x0178},
};

// Unicode keysyms: 0x01000000 plus the code point.
constexpr KeySym UNICODE_KEYSYMS = 0x01000000;

// What a dead key types alone, and each letter it goes on with the letter it makes.
struct DeadKey
{
    KeySym sym;
    char32_t alone;
    // Code points in pairs, each plain letter followed by the letter it becomes, ended by the
    // string's terminating zero.
    const char32_t* pairs;
};
constexpr DeadKey DEAD_KEYS[] = {
    {XK_dead_grave, U'`', U"A\u00C0a\u00E0E\u00C8e\u00E8I\u00CCi\u00ECO\u00D2o\u00F2U\u00D9u\u00F9"},
    {XK_dead_acute, U'\u00B4',
     U"A\u00C1a\u00E1E\u00C9e\u00E9I\u00CDi\u00EDO\u00D3o\u00F3U\u00DAu\u00FAY\u00DDy\u00FD"},
    {XK_dead_circumflex, U'^', U"A\u00C2a\u00E2E\u00CAe\u00EAI\u00CEi\u00EEO\u00D4o\u00F4U\u00DBu\u00FB"},
    {XK_dead_tilde, U'~', U"A\u00C3a\u00E3N\u00D1n\u00F1O\u00D5o\u00F5"},
    {XK_dead_diaeresis, U'\u00A8',
     U"A\u00C4a\u00E4E\u00CBe\u00EBI\u00CFi\u00EFO\u00D6o\u00F6U\u00DCu\u00FCy\u00FFY\u0178"},
    {XK_dead_cedilla, U'\u00B8', U"C\u00C7c\u00E7"},
    {XK_dead_abovering, U'\u00B0', U"A\u00C5a\u00E5"},
    {XK_dead_caron, U'\u02C7', U"S\u0160s\u0161Z\u017Dz\u017E"},
};

const DeadKey* DeadKeyOf(KeySym sym)
{
    for (const DeadKey& key : DEAD_KEYS)
    {
        if (key.sym == sym)
        {
            return &key;
        }
    }
    return nullptr;
}

// Appends a code point's 1252 character; one the code page lacks adds nothing.
void Append(std::string& out, char32_t codePoint)
{
    if (const unsigned char c = gdi::CodePointToCp1252(codePoint, 0); c != 0)
    {
        out.push_back(static_cast<char>(c));
    }
}

bool NumberPadNumber(KeySym sym)
{
    // The keysyms the number pad sends with Num Lock on; with it off, the same keys send KP_Home,
    // KP_End and the like.
    return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal || sym == XK_KP_Separator;
}

} // namespace

// Windows virtual-key codes of the keys the programs and controls react to.
unsigned int VirtualKeyOf(KeySym sym)
{
    // Letters of either case give the same code, the capital's ASCII value, because a virtual key
    // names the key and not the character.
    if (sym >= XK_a && sym <= XK_z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9)
    {
        return static_cast<unsigned int>('0' + (sym - XK_0));
    }
    if (sym >= XK_F1 && sym <= XK_F24)
    {
        // F1 to F24 count up from 0x70, so F5, four past XK_F1, gives 0x74.
        return static_cast<unsigned int>(0x70 + (sym - XK_F1));
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
    {
        return static_cast<unsigned int>(0x60 + (sym - XK_KP_0));
    }
    switch (sym)
    {
    case XK_KP_Multiply:
        return 0x6A;
    case XK_KP_Add:
        return 0x6B;
    case XK_KP_Separator:
        return 0x6C;
    case XK_KP_Subtract:
        return 0x6D;
    case XK_KP_Decimal:
        return 0x6E;
    case XK_KP_Divide:
        return 0x6F;
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
        return 0x10;
    case XK_Control_L:
    case XK_Control_R:
        return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
        return 0x12;
    case XK_Pause:
        return 0x13;
    case XK_Caps_Lock:
        return 0x14;
    case XK_Escape:
        return 0x1B;
    case XK_space:
        return 0x20;
    case XK_Prior:
    case XK_KP_Prior:
        return 0x21;
    case XK_Next:
    case XK_KP_Next:
        return 0x22;
    case XK_End:
    case XK_KP_End:
        return 0x23;
    case XK_Home:
    case XK_KP_Home:
        return 0x24;
    case XK_Left:
    case XK_KP_Left:
        return 0x25;
    case XK_Up:
    case XK_KP_Up:
        return 0x26;
    case XK_Right:
    case XK_KP_Right:
        return 0x27;
    case XK_Down:
    case XK_KP_Down:
        return 0x28;
    case XK_Insert:
    case XK_KP_Insert:
        return 0x2D;
    case XK_Delete:
    case XK_KP_Delete:
        return 0x2E;
    case XK_Menu:
        return 0x5D;
    default:
        return 0;
    }
}

KeySym VirtualKeySym(KeySym plain, KeySym typed)
{
    // With Num Lock on, typed is for instance XK_KP_5 and gives VK_NUMPAD5. Otherwise the
    // unmodified keysym is used, so Shift+1 (typed XK_exclam, plain XK_1) still carries '1'.
    return NumberPadNumber(typed) ? typed : plain;
}

std::optional<unsigned char> Cp1252CharOf(KeySym sym, const char* text, int length)
{
    // Backspace, Tab, Return (also the number pad's Enter) and Escape type their control codes.
    if (length == 1 && (text[0] == '\b' || text[0] == '\r' || text[0] == '\t' || text[0] == 0x1B))
    {
        return static_cast<unsigned char>(text[0]);
    }
    char32_t codePoint = 0;
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
    {
        codePoint = static_cast<char32_t>(sym); // Latin-1 keysyms are their own code points
    }
    else if (sym > UNICODE_KEYSYMS && sym <= UNICODE_KEYSYMS + 0x10FFFF)
    {
        // Strictly above the base, so a keysym of exactly 0x01000000 does not give code point 0.
        codePoint = static_cast<char32_t>(sym - UNICODE_KEYSYMS);
    }
    else if (sym >= XK_KP_Space && sym <= XK_KP_Equal && length == 1 && text[0] >= 0x20 && text[0] < 0x7F)
    {
        codePoint = static_cast<unsigned char>(text[0]); // the number pad's digits and signs
    }
    else
    {
        // Left at 0 when no entry matches, which the check below turns into nullopt.
        for (const LegacyKeysym& legacy : LEGACY_KEYSYMS)
        {
            if (legacy.sym == sym)
            {
                codePoint = legacy.codePoint;
            }
        }
    }
    // Rejects control characters other than the four let through above, and the 0 left by an
    // unknown keysym.
    if (codePoint < 0x20 || codePoint == 0x7F)
    {
        return std::nullopt;
    }
    if (const unsigned char c = gdi::CodePointToCp1252(codePoint, 0); c != 0)
    {
        return c;
    }
    return std::nullopt;
}

std::string DeadKeys::Type(KeySym sym, std::optional<unsigned char> typed)
{
    std::string out;
    // Read before a dead key below can replace it, so a second dead key still sees the first.
    const DeadKey* waiting = DeadKeyOf(m_waiting);
    if (const DeadKey* dead = DeadKeyOf(sym))
    {
        if (waiting != nullptr)
        {
            // Two dead keys in a row type both accents and leave none waiting: dead_grave then
            // dead_tilde types "`~".
            Append(out, waiting->alone);
            Append(out, dead->alone);
            m_waiting = NoSymbol;
        }
        else
        {
            m_waiting = sym;
        }
        return out;
    }
    if (!typed)
    {
        return out; // Shift, the arrows: the accent waits on
    }
    // Any key that types something ends the wait, whatever it yields below.
    m_waiting = NoSymbol;
    // Without a waiting accent the character passes unchanged; a control code such as Backspace
    // (0x08) passes too and drops the accent.
    if (waiting == nullptr || *typed < 0x20)
    {
        out.push_back(static_cast<char>(*typed));
        return out;
    }
    // The pair tables hold code points, so the typed byte is turned back into one before the
    // comparison.
    const char32_t letter = gdi::Cp1252ToCodePoint(*typed);
    if (letter == U' ')
    {
        Append(out, waiting->alone);
        return out;
    }
    // dead_acute then e finds the pair of e and U+00E9 and types é in the code page. A letter
    // missing from the table falls through to the accent followed by the letter, so dead_tilde
    // then x types "~x".
    for (const char32_t* pair = waiting->pairs; pair[0] != 0 && pair[1] != 0; pair += 2)
    {
        if (pair[0] == letter)
        {
            Append(out, pair[1]);
            return out;
        }
    }
    Append(out, waiting->alone);
    out.push_back(static_cast<char>(*typed));
    return out;
}

} // namespace win::display
