/*
 * Reads a text description of a simulated world and turns it into a WorldBuilder, then a World.
 * ParseWorldFile reads the file under a size cap and hands the text to ParseWorldText, which
 * splits it into lines. Tokenize breaks each line into a type, bare words and key=value pairs, and
 * Parser checks each line through Keys and calls the builder. The text is walked twice: converters
 * first, then every other line in file order, so the maps of converters are complete before any
 * line refers to them. Parser::Finish and WorldBuilder::Check judge the whole, and LoadWorldFile
 * builds the World.
 */
#include "sim/world/WorldFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/mixer/MixerExports.h"
#include "sim/pci_card/CardProtocol.h"
#include "sim/simhw/SimHwProtocol.h"

namespace sim
{

namespace
{

// MIDI port and mixer device names hold 31 characters; discovery lists 22 of a device's name.
constexpr std::size_t MAX_PORT_NAME = 31;
constexpr std::size_t MAX_MIXER_NAME = 31;
constexpr std::size_t MAX_IRDA_NAME = 22;

// Far above any world a test or a person describes; a file larger than this (or a device that
// never ends, such as /dev/zero) is refused before it can exhaust memory.
constexpr std::size_t MAX_FILE_SIZE = 16 * 1024 * 1024;
// What simhw can list to its clients; the same bound holds for a world in the program itself.
constexpr std::size_t MAX_CONVERTERS = simhw::MAX_LIST;
constexpr std::size_t MAX_MIDI_PORTS = simhw::MAX_LIST;
constexpr std::size_t MAX_MIXER_DEVICES = simhw::MAX_LIST;
// An error echoes at most this much of a value from the file.
constexpr std::size_t MAX_ECHO = 64;

// A fault in the file; caught by the parser, which prefixes the file and the line (its own, or
// the one named here when a later check blames an earlier line).
struct LineError
{
    std::string message;
    // Zero means the line the pass had reached when the error was caught; Finish sets it to a
    // converter's own line instead.
    int line = 0;
};

struct Line
{
    int number = 0;
    // The first bare word, such as converter or fault; empty for a blank or comment-only line,
    // which the parser skips.
    std::string type;
    // Bare words after the type (only `fault firewire` has one).
    std::vector<std::string> words;
    // Pairs in file order; Tokenize refuses a repeated key, so each key appears at most once.
    std::vector<std::pair<std::string, std::string>> keys;
};

bool IsControl(unsigned char c)
{
    // ASCII control bytes 0x00 to 0x1F and DEL; bytes from 0x80 up are not counted as control
    // here.
    return c < 0x20 || c == 0x7F;
}

// Text from the file as an error may print it: bytes other than printable ASCII are escaped, so
// a file of binary junk cannot write to the terminal, and a huge value is cut short.
std::string Printable(const std::string& text, std::size_t limit = std::string::npos)
{
    // For example a tab and the byte 0xE9 become \x09 and \xE9; with a limit of 64, a 100-byte
    // text shows its first 64 bytes followed by "...".
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Tested before the byte is appended, so exactly limit bytes are shown, and a text of
        // exactly limit bytes ends the loop without an ellipsis.
        if (i == limit)
        {
            shown += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsControl(c) || c >= 0x80)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
        else
        {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string Quoted(const std::string& text)
{
    return "\"" + Printable(text, MAX_ECHO) + "\"";
}

Line Tokenize(const std::string& text, int number)
{
    // The line is split into a type, bare words and key=value pairs, and reading stops at a #
    // outside quotes. For example converter name="Big one" model=8 # note gives type converter
    // with name=Big one and model=8. Space, tab and carriage return all separate items, so CRLF
    // files read the same.
    Line line;
    line.number = number;
    std::size_t i = 0;
    auto skipSpace = [&]
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
        {
            ++i;
        }
    };
    for (;;)
    {
        skipSpace();
        if (i >= text.size() || text[i] == '#')
        {
            break;
        }
        std::string key;
        // A word ends at whitespace, =, # or a quote; a quote here means text such as abc"def or a
        // quoted bare word, both refused next.
        while (i < text.size() && text[i] != '=' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
               text[i] != '#' && text[i] != '"')
        {
            key += text[i++];
        }
        if (i < text.size() && text[i] == '"')
        {
            throw LineError{"a quoted text must be the value of a key"};
        }
        // No = follows: the first such word becomes the type and later ones bare words; whether
        // bare words are allowed is judged by ParseWorldText and Parser::Fault.
        if (i >= text.size() || text[i] != '=')
        {
            if (line.type.empty())
            {
                line.type = key;
            }
            else
            {
                line.words.push_back(key);
            }
            continue;
        }
        ++i; // '='
        if (key.empty())
        {
            throw LineError{"a value without a key"};
        }
        if (line.type.empty())
        {
            throw LineError{"a line must begin with its type, not " + Quoted(key + "=")};
        }
        std::string value;
        if (i < text.size() && text[i] == '"')
        {
            ++i;
            bool closed = false;
            while (i < text.size())
            {
                char c = text[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\'))
                {
                    c = text[i++];
                }
                value += c;
            }
            if (!closed)
            {
                throw LineError{"unterminated quote in the value of " + Quoted(key)};
            }
            // The closing quote must end the item, so "a"b is refused rather than read as a value
            // followed by more text.
            if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#')
            {
                throw LineError{"text right after the quoted value of " + Quoted(key)};
            }
        }
        else
        {
            // An unquoted value ends at whitespace or #; key= with nothing after gives an empty
            // value, which Keys::Name refuses for names.
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#')
            {
                if (text[i] == '"')
                {
                    throw LineError{"a quote inside the value of " + Quoted(key)};
                }
                value += text[i++];
            }
        }
        // A key given a second time is an error rather than overriding the first.
        for (const auto& [existing, unused] : line.keys)
        {
            (void)unused;
            if (existing == key)
            {
                throw LineError{"key " + Quoted(key) + " given twice"};
            }
        }
        line.keys.emplace_back(std::move(key), std::move(value));
    }
    return line;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char so std::tolower stays defined for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The keys of one line: each line type says which it knows; Take hands out a value once.
class Keys
{
public:
    // The whole line is refused if it holds any key outside known, before any value is read. Keys
    // keeps a reference to line, so a Keys must not outlive the Line it was made from.
    Keys(const Line& line, std::initializer_list<const char*> known) : m_line(line)
    {
        for (const auto& entry : line.keys)
        {
            const auto& key = entry.first;
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            {
                throw LineError{"unknown key " + Quoted(key)};
            }
        }
    }

    // An absent key gives nullopt; key= with no value gives an empty string, not nullopt.
    std::optional<std::string> Get(const std::string& key) const
    {
        for (const auto& [k, value] : m_line.keys)
        {
            if (k == key)
            {
                return value;
            }
        }
        return std::nullopt;
    }
    bool Has(const std::string& key) const { return Get(key).has_value(); }

    std::string Required(const std::string& key) const
    {
        std::optional<std::string> value = Get(key);
        if (!value)
        {
            // The message reads, for example, converter needs name=.
            throw LineError{m_line.type + " needs " + key + "="};
        }
        return *value;
    }

    // Decimal or 0x-hexadecimal, within [minimum, maximum].
    std::optional<long long> Number(const std::string& key, long long minimum, long long maximum) const
    {
        std::optional<std::string> value = Get(key);
        if (!value)
        {
            return std::nullopt;
        }
        long long number = 0;
        if (!ParseNumber(*value, number) || number < minimum || number > maximum)
        {
            std::ostringstream range;
            // The range is shown in hex only for wide ranges with a non-negative bottom: serial's
            // 0 to 0xFFFFFF shows as 0x0 to 0xFFFFFF, while firmware's 0 to 127 shows in decimal.
            if (minimum >= 0 && maximum >= 0xFFFFFF)
            {
                range << std::hex << std::uppercase << "0x" << minimum << " to 0x" << maximum;
            }
            else
            {
                range << minimum << " to " << maximum;
            }
            throw LineError{"bad value " + Quoted(*value) + " for " + key + ": expected a number from " +
                            range.str()};
        }
        return number;
    }

    // One of the given words (compared without regard to case); returns its index.
    std::optional<std::size_t> Choice(const std::string& key, std::initializer_list<const char*> words) const
    {
        std::optional<std::string> value = Get(key);
        if (!value)
        {
            return std::nullopt;
        }
        std::size_t index = 0;
        std::string expected;
        for (const char* word : words)
        {
            // The value is lowered before comparing, so words must be given in lower case.
            // Meanwhile expected collects the words for the message: midi, irda, none becomes
            // "midi, irda or none".
            if (Lower(*value) == word)
            {
                return index;
            }
            expected += (index == 0 ? "" : index + 1 == words.size() ? " or " : ", ") + std::string(word);
            ++index;
        }
        throw LineError{"bad value " + Quoted(*value) + " for " + key + ": expected " + expected};
    }

    std::optional<bool> YesNo(const std::string& key) const
    {
        std::optional<std::size_t> choice = Choice(key, {"yes", "no"});
        if (!choice)
        {
            return std::nullopt;
        }
        // Index 0 is yes; an absent key stays nullopt so callers can keep their own default.
        return *choice == 0;
    }

    std::optional<std::string> Name(const std::string& key, std::size_t maximum) const
    {
        std::optional<std::string> value = Get(key);
        // Checks apply only when the key is present: empty, longer than maximum bytes, or holding
        // a control byte. Bytes from 0x80 up pass, so a UTF-8 name counts its bytes against
        // maximum.
        if (value && value->empty())
        {
            throw LineError{key + "= is empty"};
        }
        if (value && value->size() > maximum)
        {
            throw LineError{key + "=" + Quoted(*value) + " is longer than " + std::to_string(maximum) +
                            " characters"};
        }
        if (value && std::any_of(value->begin(), value->end(), [](char c) { return IsControl(c); }))
        {
            throw LineError{key + "=" + Quoted(*value) + " holds a control character"};
        }
        return value;
    }

private:
    static bool ParseNumber(const std::string& text, long long& number)
    {
        // An optional minus comes first, then decimal digits or 0x/0X and hex digits: 0x1F gives
        // 1*16+15 = 31, and -5 gives -5. The 20-character limit bounds the work.
        if (text.empty() || text.size() > 20)
        {
            return false;
        }
        const bool negative = text[0] == '-';
        std::string digits = negative ? text.substr(1) : text;
        int base = 10;
        // A bare 0x has size 2, so it stays decimal and then fails on the x.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        {
            base = 16;
            digits = digits.substr(2);
        }
        if (digits.empty())
        {
            return false;
        }
        long long value = 0;
        for (char c : digits)
        {
            int digit = 0;
            if (c >= '0' && c <= '9')
            {
                digit = c - '0';
            }
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            {
                digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            }
            else
            {
                return false;
            }
            value = value * base + digit;
            // The magnitude is checked after every digit, so an overlong number is refused long
            // before long long could overflow.
            if (value > 0xFFFFFFFFLL)
            {
                return false;
            }
        }
        number = negative ? -value : value;
        return true;
    }

    const Line& m_line;
};

// Expansion-slot cards by name, or a raw card id.
win::BYTE VslotId(const Keys& keys, win::BYTE current)
{
    // An absent vslot keeps current. Names match without regard to case. A value starting with a
    // digit goes through Number with range 0 to 127, so vslot=200 reports that range; anything
    // else is refused with the list of names.
    std::optional<std::string> value = keys.Get("vslot");
    if (!value)
    {
        return current;
    }
    static const std::map<std::string, win::BYTE> names = {
        {"vxfw", VSLOT_ID_VX_FW},
        {"madi", VSLOT_ID_VX_MADI},
        {"hd", VSLOT_ID_VX_HD},
        {"usb", VSLOT_ID_VX_USB},
        {"none", 0},
    };
    if (auto it = names.find(Lower(*value)); it != names.end())
    {
        return it->second;
    }
    if (!value->empty() && std::isdigit(static_cast<unsigned char>((*value)[0])))
    {
        return static_cast<win::BYTE>(*keys.Number("vslot", 0, 127));
    }
    throw LineError{"bad value " + Quoted(*value) +
                    " for vslot: expected vxfw, madi, hd, usb, none or a card id"};
}

ConverterEdition Edition(const Keys& keys, ConverterEdition current)
{
    // Index 1 is xr and 2 is qs; only an absent key returns current, while standard always gives
    // Standard.
    std::optional<std::size_t> edition = keys.Choice("edition", {"standard", "xr", "qs"});
    if (!edition)
    {
        return current;
    }
    return *edition == 1   ? ConverterEdition::XR
           : *edition == 2 ? ConverterEdition::QS
                           : ConverterEdition::Standard;
}

// What later lines need of a converter: its line, for messages, and its link, which midi-port,
// irda-device and irda faults check.
struct ConverterInfo
{
    int line = 0;
    ConverterLink link = ConverterLink::Midi;
};

// Holds every state that crosses lines. That is the converters and their links, which converter
// already has its MIDI or infrared line, the infrared ids in use, and the fault sets so far. It
// also keeps running counts of ports and mixer devices and the lines where firewire and each mixer
// library appeared. Each handler throws LineError on the first fault, otherwise calls the builder
// at once.
class Parser
{
public:
    explicit Parser(WorldBuilder& builder) : m_builder(builder) {}

    void Record(const Line& line)
    {
        if (line.type == "converter")
        {
            Converter(line);
        }
        else if (line.type == "midi-port")
        {
            MidiPort(line);
        }
        else if (line.type == "irda-device")
        {
            IrdaDevice(line);
        }
        else if (line.type == "firewire")
        {
            FireWire(line);
        }
        else if (line.type == "pci-card")
        {
            PciCard(line);
        }
        else if (line.type == "mixer-device")
        {
            MixerDevice(line);
        }
        else if (line.type == "mixer-library")
        {
            MixerLibrary(line);
        }
        else
        {
            // ParseWorldText's first pass has already refused unknown types, so only fault lines
            // reach this branch.
            Fault(line);
        }
    }

    void Converter(const Line& line)
    {
        Keys keys(line, {"name", "model", "edition", "vslot", "link", "serial", "firmware", "pcb",
                         "vxfw-mode", "meters"});
        // Required comes first so a missing name gives the needs name= message; Name then only
        // validates it, with a 64-byte bound.
        const std::string name = keys.Required("name");
        keys.Name("name", 64);
        if (auto it = m_converters.find(name); it != m_converters.end())
        {
            throw LineError{"converter " + Quoted(name) + " is already described on line " +
                            std::to_string(it->second.line)};
        }
        // Tested before adding: with MAX_CONVERTERS already recorded, the next converter is
        // refused.
        if (m_converters.size() == MAX_CONVERTERS)
        {
            throw LineError{"too many converters: a world holds at most " + std::to_string(MAX_CONVERTERS)};
        }
        std::optional<std::size_t> model = keys.Choice("model", {"16", "8"});
        ConverterEdition edition = Edition(keys, ConverterEdition::Standard);
        // An absent model, like model=16, gives the 16 configuration; the optional equals 1 only
        // for model=8.
        ConverterConfig config =
            model == 1u ? ConverterConfig::Ondine8(edition) : ConverterConfig::Ondine16(edition);
        // Each optional key below overrides the matching field of the model's default config only
        // when given.
        config.vslotDeviceId = VslotId(keys, config.vslotDeviceId);
        if (auto serial = keys.Number("serial", 0, 0xFFFFFF))
        {
            config.serialLow24 = static_cast<win::DWORD>(*serial);
        }
        if (auto firmware = keys.Number("firmware", 0, 127))
        {
            config.firmwareRev = static_cast<win::BYTE>(*firmware);
        }
        if (auto pcb = keys.Number("pcb", 0, 127))
        {
            config.pcbRev = static_cast<win::BYTE>(*pcb);
        }
        if (auto mode = keys.Number("vxfw-mode", 0, VXFW_MODE_MAX))
        {
            config.vxfwMode = static_cast<win::BYTE>(*mode);
        }
        if (auto meters = keys.Choice("meters", {"moving", "still"}))
        {
            config.metersMoving = *meters == 0;
        }
        ConverterLink link = ConverterLink::Midi;
        if (auto choice = keys.Choice("link", {"midi", "irda", "none"}))
        {
            link = *choice == 0   ? ConverterLink::Midi
                   : *choice == 1 ? ConverterLink::Irda
                                  : ConverterLink::None;
        }
        // Recorded by name for lookups and in file order for Finish, which counts the ports of
        // converters in the order they were described.
        m_converters[name] = {line.number, link};
        m_inFileOrder.push_back({name, line.number, link});
        m_builder.Converter(name, config, link);
    }

    void MidiPort(const Line& line)
    {
        Keys keys(line, {"in", "out", "converter"});
        std::optional<std::string> in = keys.Name("in", MAX_PORT_NAME);
        std::optional<std::string> out = keys.Name("out", MAX_PORT_NAME);
        if (!in && !out)
        {
            throw LineError{"midi-port needs in=, out= or both"};
        }
        // Counted here in file order against MAX_MIDI_PORTS; a link=midi converter with no
        // midi-port line is counted later in Finish.
        AddMidiPorts(in ? 1 : 0, out ? 1 : 0);
        if (std::optional<std::string> converter = keys.Get("converter"))
        {
            // A converter's line must name a link=midi converter, give both directions, and be the
            // only such line for it.
            RequireLink(*converter, ConverterLink::Midi, "midi");
            if (!in || !out)
            {
                throw LineError{"a converter's midi-port needs both in= and out="};
            }
            if (auto it = m_midiLines.find(*converter); it != m_midiLines.end())
            {
                throw LineError{"converter " + Quoted(*converter) + " already has its MIDI ports on line " +
                                std::to_string(it->second)};
            }
            m_midiLines[*converter] = line.number;
            m_builder.MidiPair(*in, *out, *converter);
        }
        else if (in && out)
        {
            m_builder.MidiPair(*in, *out);
        }
        else if (in)
        {
            m_builder.MidiInput(*in);
        }
        else
        {
            m_builder.MidiOutput(*out);
        }
    }

    void IrdaDevice(const Line& line)
    {
        Keys keys(line, {"converter", "id", "name", "range"});
        const std::string converter = keys.Required("converter");
        // Every infrared device belongs to a link=irda converter, at most one per converter.
        RequireLink(converter, ConverterLink::Irda, "irda");
        if (auto it = m_irdaLines.find(converter); it != m_irdaLines.end())
        {
            throw LineError{"converter " + Quoted(converter) + " already has its infrared device on line " +
                            std::to_string(it->second)};
        }
        m_irdaLines[converter] = line.number;
        // Without id= a fixed default is used, so two converters both relying on it clash and the
        // second is refused by the loop below.
        const auto id = static_cast<win::DWORD>(keys.Number("id", 0, 0xFFFFFFFFLL).value_or(0x4F4E4431));
        for (const auto& [other, otherId] : m_irdaIds)
        {
            if (otherId == id)
            {
                throw LineError{"infrared device id " + Printable(keys.Get("id").value_or("")) +
                                " is already used by converter " + Quoted(other)};
            }
        }
        m_irdaIds[converter] = id;
        m_builder.Irda(converter, id, keys.Name("name", MAX_IRDA_NAME).value_or("Ondine"));
        // range=out marks the device out of range; range=in and an absent key leave it in range.
        if (keys.Choice("range", {"in", "out"}) == 1u)
        {
            m_builder.IrdaOutOfRange(converter);
        }
    }

    void FireWire(const Line& line)
    {
        Keys keys(line, {"version", "devices", "sample-rate"});
        // Only one firewire line per file; its line number is also what FireWireFault checks
        // before accepting any firewire fault.
        if (m_fireWireLine != 0)
        {
            throw LineError{"firewire is already described on line " + std::to_string(m_fireWireLine)};
        }
        m_fireWireLine = line.number;
        FireWireOptions options;
        m_fireWireDevices = keys.Number("devices", 0, KIV_MAX_DEVICES);
        if (std::optional<std::string> version = keys.Get("version"))
        {
            unsigned major = 0;
            unsigned minor = 0;
            char dot = 0;
            char rest = 0;
            std::istringstream in(*version);
            // For example 2.14 reads as major 2, dot '.', minor 14, with nothing after. 2.14.1
            // fails because the rest read succeeds. The leading-digit test refuses a sign such as
            // +2.14, which stream extraction of unsigned would accept.
            if (!(in >> major >> dot >> minor) || dot != '.' || (in >> rest) || major > 255 || minor > 255 ||
                !std::isdigit(static_cast<unsigned char>((*version)[0])))
            {
                throw LineError{"bad value " + Quoted(*version) +
                                " for version: expected major.minor, such as 2.14"};
            }
            options.majorVersion = static_cast<win::BYTE>(major);
            options.minorVersion = static_cast<win::BYTE>(minor);
        }
        if (m_fireWireDevices)
        {
            options.deviceCount = static_cast<win::DWORD>(*m_fireWireDevices);
        }
        if (auto rate = keys.Number("sample-rate", 0, 0xFFFFFFFFLL))
        {
            // Accepted rates come from the default configuration's list, while the message names
            // six rates in its own text, so the two must stay in step.
            const std::vector<win::DWORD> rates = DefaultFireWireConfig().sampleRates;
            if (std::find(rates.begin(), rates.end(), static_cast<win::DWORD>(*rate)) == rates.end())
            {
                throw LineError{"bad value " + Quoted(*keys.Get("sample-rate")) +
                                " for sample-rate: expected 44100, 48000, 88200, 96000, 176400 or 192000"};
            }
            options.sampleRate = static_cast<win::DWORD>(*rate);
        }
        m_builder.FireWire(options);
    }

    void PciCard(const Line& line)
    {
        Keys keys(line, {"model", "converter", "edition", "vslot", "serial", "firmware", "card-device",
                         "mixer-name"});
        PciCardConfig config;
        if (std::optional<std::string> model = keys.Get("model"))
        {
            static const std::map<std::string, win::WORD> models = {
                {"vegae", CARD_MODEL_VEGAE},       {"vegae-src", CARD_MODEL_VEGAE_SRC},
                {"vegae-50", CARD_MODEL_VEGAE_50}, {"vega", CARD_MODEL_VEGA},
                {"vega-src", CARD_MODEL_VEGA_SRC}, {"castor", CARD_MODEL_CASTOR},
                {"pollux-a", CARD_MODEL_POLLUX_A}, {"pollux-b", CARD_MODEL_POLLUX_B},
                {"pollux-c", CARD_MODEL_POLLUX_C},
            };
            // Named models match without regard to case; a value starting with a digit is taken as
            // a raw model number up to 0xFFFF.
            if (auto it = models.find(Lower(*model)); it != models.end())
            {
                config.cardModel = it->second;
            }
            else if (!model->empty() && std::isdigit(static_cast<unsigned char>((*model)[0])))
            {
                config.cardModel = static_cast<win::WORD>(*keys.Number("model", 0, 0xFFFF));
            }
            else
            {
                throw LineError{
                    "bad value " + Quoted(*model) +
                    " for model: expected vegae, vegae-src, vegae-50, vega, vega-src, castor, pollux-a, "
                    "pollux-b, pollux-c or a model number"};
            }
        }
        if (auto converter = keys.Choice("converter", {"16", "8", "none"}))
        {
            // converter=none marks no converter present while model still takes the 16 id.
            config.converterPresent = *converter != 2;
            config.converter.model = *converter == 1 ? CARD_DEVICE_ID_ONDINE_8 : CARD_DEVICE_ID_ONDINE_16;
        }
        const ConverterEdition edition = Edition(keys, ConverterEdition::Standard);
        config.converter.editionXR = edition == ConverterEdition::XR;
        config.converter.editionQS = edition == ConverterEdition::QS;
        config.converter.vslotDeviceId = VslotId(keys, config.converter.vslotDeviceId);
        const win::DWORD serial =
            static_cast<win::DWORD>(keys.Number("serial", 0, 0xFFFFFF).value_or(0x001234));
        // Without serial= a fixed default low part is used. The stored number puts converter.model
        // in the top byte and the 24-bit serial below it; the 0 to 0xFFFFFF range keeps the two
        // apart.
        config.converter.serialNumber = (static_cast<win::DWORD>(config.converter.model) << 24) | serial;
        if (auto firmware = keys.Number("firmware", 0, 127))
        {
            config.converter.firmwareRev = static_cast<win::BYTE>(*firmware);
        }
        if (auto device = keys.YesNo("card-device"))
        {
            config.cardDevicePresent = *device;
        }
        if (auto name = keys.Name("mixer-name", MAX_MIXER_NAME))
        {
            config.mixerName = *name;
        }
        // Each PCI card counts as one mixer device, the same count that mixer-device lines add to.
        AddMixerDevice();
        m_builder.PciCard(std::move(config));
    }

    void MixerDevice(const Line& line)
    {
        Keys keys(line, {"name", "manufacturer"});
        // Without the keys, manufacturer is 1 and the name is a generic one.
        const auto manufacturer = static_cast<win::WORD>(keys.Number("manufacturer", 0, 0xFFFF).value_or(1));
        AddMixerDevice();
        m_builder.OtherMixerDevice(manufacturer,
                                   keys.Name("name", MAX_MIXER_NAME).value_or("Onboard Audio Mixer"));
    }

    void MixerLibrary(const Line& line)
    {
        Keys keys(line, {"name", "present", "devices", "missing"});
        const std::string name = keys.Required("name");
        MixerLibraryKind kind = MixerLibraryKind::Maker;
        const std::string lower = Lower(name);
        // A library may be named by its short word or its file name, both compared without regard
        // to case; any other name refuses the line.
        if (lower == "maker" || lower == Lower(MAKER_MIXER_LIBRARY))
        {
            kind = MixerLibraryKind::Maker;
        }
        else if (lower == "system" || lower == Lower(win::SYSTEM_MIXER_LIBRARY))
        {
            kind = MixerLibraryKind::System;
        }
        else
        {
            throw LineError{"bad value " + Quoted(name) + " for name: expected maker, system, " +
                            std::string(MAKER_MIXER_LIBRARY) + " or " + win::SYSTEM_MIXER_LIBRARY};
        }
        // A reference to the member for this kind, so one duplicate check serves both libraries.
        int& seen = kind == MixerLibraryKind::Maker ? m_makerLine : m_systemLine;
        if (seen != 0)
        {
            throw LineError{"this library is already described on line " + std::to_string(seen)};
        }
        seen = line.number;
        MixerLibraryConfig config;
        // present defaults to yes; devices=no sets reportsNoDevices, while yes or an absent key
        // clears it.
        config.present = keys.YesNo("present").value_or(true);
        config.reportsNoDevices = !keys.YesNo("devices").value_or(true);
        if (std::optional<std::string> missing = keys.Get("missing"))
        {
            const char* const* entries = MixerEntryNames(kind);
            std::istringstream list(*missing);
            std::string entry;
            // missing= is split on commas, and each piece must equal an export name of this
            // library exactly, case and spaces included.
            while (std::getline(list, entry, ','))
            {
                if (std::none_of(entries, entries + MIXER_ENTRY_COUNT,
                                 [&](const char* e) { return entry == e; }))
                {
                    throw LineError{"the library exports no entry " + Quoted(entry)};
                }
                config.missingEntries.insert(entry);
            }
        }
        if (kind == MixerLibraryKind::Maker)
        {
            m_builder.MakerLibrary(config);
        }
        else
        {
            m_builder.SystemLibrary(config);
        }
    }

    void Fault(const Line& line)
    {
        // fault firewire is the only form with a bare word; otherwise the first key alone decides
        // between a converter and an infrared fault.
        if (line.words.size() == 1 && line.words[0] == "firewire")
        {
            FireWireFault(line);
            return;
        }
        if (!line.words.empty())
        {
            throw LineError{"unknown fault target " + Quoted(line.words[0]) +
                            ": expected converter=, irda= or firewire"};
        }
        if (line.keys.empty() || (line.keys[0].first != "converter" && line.keys[0].first != "irda"))
        {
            throw LineError{"a fault begins with converter=, irda= or firewire"};
        }
        if (line.keys[0].first == "converter")
        {
            ConverterFault(line);
        }
        else
        {
            IrdaFault(line);
        }
    }

    // What only the whole file tells: the pairs of MIDI converters no midi-port line names, which
    // come after every described port.
    void Finish()
    {
        for (const ConverterInFile& converter : m_inFileOrder)
        {
            if (converter.link == ConverterLink::Midi && m_midiLines.count(converter.name) == 0)
            {
                try
                {
                    // Each such converter adds one input and one output. A resulting error names
                    // the converter and points to its own line, since no single midi-port line
                    // caused it.
                    AddMidiPorts(1, 1);
                }
                catch (LineError& e)
                {
                    e.message += " (with the own pair of converter " + Quoted(converter.name) + ")";
                    e.line = converter.line;
                    throw;
                }
            }
        }
    }

private:
    struct ConverterInFile
    {
        std::string name;
        int line = 0;
        ConverterLink link = ConverterLink::Midi;
    };

    void AddMidiPorts(std::size_t inputs, std::size_t outputs)
    {
        // Inputs and outputs are counted separately; the message names the input side when both
        // went over.
        m_midiInputs += inputs;
        m_midiOutputs += outputs;
        if (m_midiInputs > MAX_MIDI_PORTS || m_midiOutputs > MAX_MIDI_PORTS)
        {
            throw LineError{std::string("too many MIDI ") + (m_midiInputs > MAX_MIDI_PORTS ? "input" : "output") +
                            " ports: a world lists at most " + std::to_string(MAX_MIDI_PORTS)};
        }
    }

    void AddMixerDevice()
    {
        // Pre-increment, so the count includes this device: with MAX_MIXER_DEVICES already
        // counted, the next one is refused.
        if (++m_mixerDevices > MAX_MIXER_DEVICES)
        {
            throw LineError{"too many mixer devices (PCI cards and mixer-device lines): a world lists at most " +
                            std::to_string(MAX_MIXER_DEVICES)};
        }
    }

    void RequireLink(const std::string& converter, ConverterLink link, const char* linkName)
    {
        // The converter must exist and have the given link; the message points to the line that
        // described it.
        auto it = m_converters.find(converter);
        if (it == m_converters.end())
        {
            throw LineError{"no converter " + Quoted(converter)};
        }
        if (it->second.link != link)
        {
            throw LineError{"converter " + Quoted(converter) + " (line " + std::to_string(it->second.line) +
                            ") is not link=" + linkName};
        }
    }

    void ConverterFault(const Line& line)
    {
        Keys keys(line, {"converter", "silent", "late", "late-by-ms", "junk-before", "foreign-id",
                         "missing-end", "joined", "link"});
        const std::string converter = keys.Required("converter");
        if (m_converters.find(converter) == m_converters.end())
        {
            throw LineError{"no converter " + Quoted(converter)};
        }
        // Fault sets live in m_converterFaults, so several fault lines for one converter add up.
        // Each line overrides only the counts it names, and the full set goes to the builder
        // again.
        ConverterFaults& faults = m_converterFaults[converter];
        auto count = [&](const char* key, int& field)
        {
            // Every count accepts -1 to 1,000,000.
            if (auto n = keys.Number(key, -1, 1'000'000))
            {
                field = static_cast<int>(*n);
            }
        };
        count("silent", faults.silent);
        count("late", faults.late);
        count("junk-before", faults.junkBefore);
        count("foreign-id", faults.foreignId);
        count("missing-end", faults.missingEnd);
        count("joined", faults.joined);
        if (auto ms = keys.Number("late-by-ms", 0, 600'000))
        {
            // Milliseconds become microseconds: late-by-ms=250 gives 250000.
            faults.lateBy = static_cast<win::Micros>(*ms) * 1000;
        }
        m_builder.ConverterFaults(converter, faults);
        // link=down marks the converter's link down; up and an absent key do nothing here.
        if (keys.Choice("link", {"down", "up"}) == 0u)
        {
            m_builder.ConverterLinkDown(converter);
        }
    }

    void IrdaFault(const Line& line)
    {
        Keys keys(line, {"irda", "ias-error", "refuse-connect", "no-ircomm"});
        const std::string converter = keys.Required("irda");
        // Unlike converter faults, the converter must be link=irda; as there, the fault set builds
        // up across lines.
        RequireLink(converter, ConverterLink::Irda, "irda");
        IrdaDeviceFaults& faults = m_irdaFaults[converter];
        if (auto error = keys.Number("ias-error", 0, 0x7FFFFFFF))
        {
            faults.iasError = static_cast<int>(*error);
        }
        // value_or with the current field keeps an earlier line's setting when this line does not
        // name the key.
        faults.refuseConnect = keys.YesNo("refuse-connect").value_or(faults.refuseConnect);
        faults.noIrComm = keys.YesNo("no-ircomm").value_or(faults.noIrComm);
        m_builder.IrdaFaults(converter, faults);
    }

    void FireWireFault(const Line& line)
    {
        Keys keys(line,
                  {"refuse-opens", "request", "error", "times", "bytes", "interface-delay-ms", "interface"});
        // m_fireWireLine is set in the second pass in file order, so the firewire line must come
        // above its faults.
        if (m_fireWireLine == 0)
        {
            throw LineError{"a firewire fault needs a firewire line above it"};
        }
        if (auto error = keys.Number("refuse-opens", 0, 0xFFFFFFFFLL))
        {
            m_builder.FireWireRefuseOpens(static_cast<win::DWORD>(*error));
        }
        if (auto code = keys.Number("request", 0, 0xFFFFFFFFLL))
        {
            FireWireRequestFault fault;
            fault.code = static_cast<win::DWORD>(*code);
            // request= needs error= of 1 or more; times= defaults to -1 and bytes= to 0.
            if (!keys.Has("error"))
            {
                throw LineError{"a request= fault needs error="};
            }
            fault.error = static_cast<win::DWORD>(*keys.Number("error", 1, 0xFFFFFFFFLL));
            fault.times = static_cast<int>(keys.Number("times", -1, 1'000'000).value_or(-1));
            fault.bytes = static_cast<win::DWORD>(keys.Number("bytes", 0, 0xFFFFFFFFLL).value_or(0));
            m_builder.FireWireFault(fault);
        }
        else if (keys.Has("error") || keys.Has("times") || keys.Has("bytes"))
        {
            throw LineError{"error=, times= and bytes= belong to a request= fault"};
        }
        if (auto ms = keys.Number("interface-delay-ms", 0, 600'000))
        {
            m_builder.FireWireInterfaceDelay(static_cast<win::DWORD>(*ms));
        }
        // never is the only value interface= accepts.
        if (keys.Choice("interface", {"never"}))
        {
            m_builder.FireWireInterfaceNeverCompletes();
        }
        // Checked only after any builder calls. Since Keys refuses unknown keys, an empty list
        // here means a bare fault firewire line.
        if (line.keys.empty())
        {
            throw LineError{
                "a firewire fault needs refuse-opens=, request=, interface-delay-ms= or interface="};
        }
    }

    WorldBuilder& m_builder;
    std::map<std::string, ConverterInfo> m_converters;
    std::map<std::string, int> m_midiLines;
    std::map<std::string, int> m_irdaLines;
    std::map<std::string, win::DWORD> m_irdaIds;
    std::map<std::string, ConverterFaults> m_converterFaults;
    std::map<std::string, IrdaDeviceFaults> m_irdaFaults;
    std::vector<ConverterInFile> m_inFileOrder;
    std::size_t m_midiInputs = 0;
    std::size_t m_midiOutputs = 0;
    std::size_t m_mixerDevices = 0;
    std::optional<long long> m_fireWireDevices;
    // Zero means not seen yet; line numbers start at 1.
    int m_fireWireLine = 0;
    int m_makerLine = 0;
    int m_systemLine = 0;
};

} // namespace

// Returns the builder only after every line, Finish and the builder's Check pass. On failure it
// returns nullopt with error as source:line: message, or as source: message when Check fails.
std::optional<WorldBuilder> ParseWorldText(const std::string& text, const std::string& sourceName,
                                           std::string& error)
{
    static const std::set<std::string> types = {"converter", "midi-port",    "irda-device",   "firewire",
                                                "pci-card",  "mixer-device", "mixer-library", "fault"};
    WorldBuilder builder;
    Parser parser(builder);
    int number = 0;
    auto fail = [&](const LineError& e)
    {
        // number is read when the error is caught, so it names the line the pass had reached; a
        // nonzero e.line from Finish takes precedence.
        error = Printable(sourceName) + ":" + std::to_string(e.line != 0 ? e.line : number) + ": " + e.message;
    };
    // Converters first, so any line can name a converter described further down; everything
    // else then goes in file order, which is the order the platform numbers ports and devices.
    // The text is read twice rather than kept as lines, so a large file is not held twice over;
    // the first pass checks the form of every line.
    auto run = [&](bool converters)
    {
        number = 0;
        for (std::size_t begin = 0; begin < text.size();)
        {
            // find gives npos for a last line without a newline, and min turns that into the
            // text's end; after a final newline begin equals the size, so no empty line follows.
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            const std::string raw = text.substr(begin, end - begin);
            begin = end + 1;
            // Every line is counted, blank and comment lines included, so messages match the file
            // as a person sees it.
            ++number;
            try
            {
                const Line line = Tokenize(raw, number);
                if (line.type.empty())
                {
                    continue;
                }
                if (converters && types.count(line.type) == 0)
                {
                    throw LineError{"unknown line type " + Quoted(line.type)};
                }
                // Bare words are allowed only on fault lines; the first pass checks this, and the
                // type, for every line, including lines it does not record.
                if (converters && line.type != "fault" && !line.words.empty())
                {
                    throw LineError{"expected key=value, found " + Quoted(line.words[0])};
                }
                // Converter lines are recorded in the first pass, all others in the second.
                if ((line.type == "converter") == converters)
                {
                    parser.Record(line);
                }
            }
            catch (const LineError& e)
            {
                fail(e);
                return false;
            }
        }
        return true;
    };
    // The second pass runs only if the first succeeded, so the error reported is the first one met
    // in pass order.
    if (!run(true) || !run(false))
    {
        return std::nullopt;
    }
    try
    {
        parser.Finish();
    }
    catch (const LineError& e)
    {
        fail(e);
        return std::nullopt;
    }
    if (std::string why = builder.Check(); !why.empty())
    {
        // Check's message is escaped the same way as text from the file.
        error = Printable(sourceName) + ": " + Printable(why);
        return std::nullopt;
    }
    return builder;
}

std::optional<WorldBuilder> ParseWorldFile(const std::string& path, std::string& error)
{
    const std::string shown = Printable(path);
    // O_CLOEXEC keeps the descriptor from being inherited by a program this process may start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = shown + ": cannot open the world file: " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string tooLarge =
        shown + ": the world file is larger than " + std::to_string(MAX_FILE_SIZE / (1024 * 1024)) + " MiB";
    struct stat st{};
    // If fstat fails, st stays zeroed, so the file counts as neither regular nor a folder and is
    // limited only while reading.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        error = shown + " is a folder";
        return std::nullopt;
    }
    // A regular file whose reported size is over the cap is refused before reading; other files
    // are limited only by the read loop.
    if (regular && static_cast<std::uintmax_t>(st.st_size) > MAX_FILE_SIZE)
    {
        ::close(fd);
        error = tooLarge;
        return std::nullopt;
    }
    // Read up to one byte past the cap all the same: a file may grow, and the size a device or
    // a pipe reports says nothing.
    std::string text;
    if (regular)
    {
        text.reserve(static_cast<std::size_t>(st.st_size) + 1);
    }
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            error = shown + ": cannot read the world file: " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
        {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // Text can pass the cap by up to one buffer before this test, so /dev/zero is refused
        // after a little over 16 MiB.
        if (text.size() > MAX_FILE_SIZE)
        {
            ::close(fd);
            error = tooLarge;
            return std::nullopt;
        }
    }
    ::close(fd);
    // The raw path goes on, and ParseWorldText escapes it itself for messages.
    return ParseWorldText(text, path, error);
}

std::unique_ptr<World> LoadWorldFile(const std::string& path, std::string& error)
{
    // Parse errors already carry the path prefix; only Build's message gets one here.
    std::optional<WorldBuilder> builder = ParseWorldFile(path, error);
    if (!builder)
    {
        return nullptr;
    }
    std::string why;
    std::unique_ptr<World> world = builder->Build(&why);
    if (!world)
    {
        error = Printable(path) + ": " + Printable(why);
    }
    return world;
}

} // namespace sim
