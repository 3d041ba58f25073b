/*
 * Runs one line of the asio_host script language against the extension's exports. The line is
 * split on whitespace, the first word picks the command, numbers go through ParseNumber and
 * ParseInt32, and each call's result is written to the output stream. Blank lines and lines
 * starting with # do nothing, bad arguments print a usage line and return Error, and quit returns
 * Quit. run hands its duration to the loop function given to the constructor.
 */
#include "tools/asio_host/AsioHostScript.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{

// strtoll with base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. Empty text,
// trailing characters such as "12ms" and out-of-range values, which set errno to ERANGE, are
// refused.
bool ParseNumber(const std::string& text, int64_t& value)
{
    if (text.empty())
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
    {
        return false;
    }
    value = v;
    return true;
}

bool ParseInt32(const std::string& text, int32_t& value)
{
    int64_t v = 0;
    // Unsigned spellings of 32-bit values (0xFFFFFFFF) are taken as their bit pattern.
    if (!ParseNumber(text, v) || v < INT32_MIN || v > UINT32_MAX)
    {
        return false;
    }
    // Going through uint32_t maps unsigned spellings onto the same bits: "0xFFFFFFFF" is
    // 4294967295 and becomes -1, while in-range negatives pass unchanged.
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// "-" is the only way to give an empty list. Otherwise each comma-separated item becomes one
// channel whose second field is the hardware number, and an empty item between commas or a bad
// number fails the whole list.
bool ParseChannels(const std::string& text, std::vector<AE_CHANNEL_INFO>& channels)
{
    channels.clear();
    if (text == "-")
    {
        return true;
    }
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        int32_t hardware = 0;
        if (!ParseInt32(item, hardware))
        {
            return false;
        }
        channels.push_back({0, static_cast<uint32_t>(hardware), 0});
    }
    return !channels.empty();
}

std::string Hex(int32_t value)
{
    char text[16];
    // Prints the 32-bit pattern as eight upper-case hex digits, so -1 gives 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

CAsioHostScript::CAsioHostScript(const AsioExports& exports, std::ostream& out, std::function<void(unsigned)> runLoop)
    : m_exports(exports), m_out(out), m_runLoop(std::move(runLoop))
{
}

// Names the four known result codes; any other value is printed as its decimal number.
std::string CAsioHostScript::ResultName(int32_t result)
{
    switch (result)
    {
    case ASE_SUCCESS:
        return "ASE_SUCCESS";
    case ASE_NotPresent:
        return "ASE_NotPresent";
    case ASE_InvalidParameter:
        return "ASE_InvalidParameter";
    case ASE_InvalidMode:
        return "ASE_InvalidMode";
    default:
        return std::to_string(result);
    }
}

ScriptResult CAsioHostScript::RunLine(const std::string& line)
{
    std::stringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
    {
        words.push_back(word);
    }
    // The comment test looks only at the first word's first character, so "#x" and "# x" both skip
    // the line.
    if (words.empty() || words[0][0] == '#')
    {
        return ScriptResult::Continue;
    }
    const std::string& command = words[0];
    // Usage errors print here and return Error before the flush at the end.
    auto bad = [&](const char* usage)
    {
        m_out << "error: " << command << ": usage: " << usage << "\n";
        return ScriptResult::Error;
    };
    if (command == "quit")
    {
        return ScriptResult::Quit;
    }
    // Commands that take no arguments match only with exactly one word; extra words fall through
    // to the unknown-command branch.
    if (command == "version" && words.size() == 1)
    {
        m_out << "AE_GetInterfaceVersion = " << Hex(m_exports.GetInterfaceVersion()) << "\n";
    }
    else if (command == "init")
    {
        AE_INIT_INFO info{};
        // Takes either no words, leaving all four Words zero, or exactly four.
        if (words.size() != 1 && words.size() != 5)
        {
            return bad("init [w0 w1 w2 w3]");
        }
        for (std::size_t i = 1; i < words.size(); ++i)
        {
            int32_t w = 0;
            if (!ParseInt32(words[i], w))
            {
                return bad("init [w0 w1 w2 w3]");
            }
            info.Words[i - 1] = static_cast<uint32_t>(w);
        }
        m_out << "AE_Init = " << m_exports.Init(&info) << "\n";
    }
    else if (command == "exit" && words.size() == 1)
    {
        m_exports.Exit();
        m_out << "AE_Exit done\n";
    }
    else if (command == "channels")
    {
        std::vector<AE_CHANNEL_INFO> inputs;
        std::vector<AE_CHANNEL_INFO> outputs;
        if (words.size() != 3 || !ParseChannels(words[1], inputs) || !ParseChannels(words[2], outputs))
        {
            return bad("channels IN,IN,... OUT,OUT,... (\"-\" for none)");
        }
        // Empty lists are passed as a null pointer with a count of zero.
        int32_t r = m_exports.SetChannelInfo(static_cast<uint32_t>(inputs.size()), inputs.empty() ? nullptr : inputs.data(),
                                             static_cast<uint32_t>(outputs.size()),
                                             outputs.empty() ? nullptr : outputs.data());
        m_out << "AE_SetChannelInfo = " << r << "\n";
    }
    else if (command == "can" && words.size() == 1)
    {
        m_out << "AE_CanInputMonitor = " << ResultName(m_exports.CanInputMonitor()) << "\n";
    }
    else if (command == "monitor")
    {
        int32_t v[5] = {};
        bool ok = words.size() == 6;
        // Needs exactly five integers; parsing stops at the first bad one.
        for (std::size_t i = 1; ok && i < 6; ++i)
        {
            ok = ParseInt32(words[i], v[i - 1]);
        }
        if (!ok)
        {
            return bad("monitor INPUT OUTPUT GAIN STATE PAN");
        }
        m_out << "AE_SetInputMonitor = " << ResultName(m_exports.SetInputMonitor(v[0], v[1], v[2], v[3], v[4]))
              << "\n";
    }
    else if (command == "panel" && words.size() == 1)
    {
        m_out << "AE_ControlPanel = " << ResultName(m_exports.ControlPanel()) << "\n";
    }
    else if (command == "run")
    {
        int64_t ms = 0;
        // The bound of 86,400,000 ms, one day, keeps the value within unsigned for the cast below.
        if (words.size() != 2 || !ParseNumber(words[1], ms) || ms < 0 || ms > 86'400'000)
        {
            return bad("run MS");
        }
        m_runLoop(static_cast<unsigned>(ms));
        m_out << "ran " << ms << " ms\n";
    }
    else
    {
        m_out << "error: unknown command or wrong arguments: " << line << "\n";
        return ScriptResult::Error;
    }
    // Error and quit paths return before reaching this flush.
    m_out.flush();
    return ScriptResult::Continue;
}
