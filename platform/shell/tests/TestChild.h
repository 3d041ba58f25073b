#pragma once

// What the test child records, and how a test reads it back.
//
// SHELL_TEST_ARGS_OUT=<file>: the child writes its working folder on the first line, then every
// argument as "<length>:<bytes>\n", argv[0] first, and exits with its argument count (without
// argv[0]). SHELL_TEST_MUTEX=<name>: the child instead exits 0 when creating that named mutex
// answers "already exists", else 1.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shell_test
{

struct ChildRecord
{
    bool found = false;
    std::string workingFolder;
    std::vector<std::string> argv;
};

inline ChildRecord ReadChildRecord(const std::string& file)
{
    ChildRecord record;
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        return record;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::size_t eol = text.find('\n');
    if (eol == std::string::npos)
    {
        return record;
    }
    record.found = true;
    record.workingFolder = text.substr(0, eol);
    std::size_t pos = eol + 1;
    while (pos < text.size())
    {
        std::size_t colon = text.find(':', pos);
        if (colon == std::string::npos)
        {
            break;
        }
        std::size_t length = std::stoul(text.substr(pos, colon - pos));
        record.argv.push_back(text.substr(colon + 1, length));
        pos = colon + 1 + length + 1;
    }
    return record;
}

} // namespace shell_test
