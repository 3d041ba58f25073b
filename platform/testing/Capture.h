#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/DebugOutput.h"

namespace win::testing
{

// Collects what the code under test writes to the debugger output while the object lives.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    std::vector<std::string> Lines() const;
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    DebugSink m_previous;
};

// Redirects standard error (file descriptor 2) into a temporary file while the object lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    // What was written so far.
    std::string Text();

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
};

} // namespace win::testing
