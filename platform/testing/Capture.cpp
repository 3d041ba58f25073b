/*
 * Test helpers that capture output. DebugCapture swaps in a debug sink that appends each text
 * under a mutex, and restores the previous sink when it is destroyed. StderrCapture points
 * descriptor 2 at an unlinked temporary file and reads that file back.
 */
#include "platform/testing/Capture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace win::testing
{

DebugCapture::DebugCapture()
{
    m_previous = SetDebugSink([this](const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text);
    });
}

DebugCapture::~DebugCapture() { SetDebugSink(std::move(m_previous)); }

std::vector<std::string> DebugCapture::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::string DebugCapture::Text() const
{
    std::lock_guard lock(m_mutex);
    std::string all;
    for (const auto& line : m_lines)
    {
        all += line;
    }
    return all;
}

StderrCapture::StderrCapture()
{
    // Flushing first keeps output buffered earlier from landing in the file.
    std::fflush(stderr);
    char name[] = "/tmp/stderr-capture-XXXXXX";
    m_fileFd = ::mkstemp(name);
    if (m_fileFd >= 0)
    {
        ::unlink(name);
        m_savedFd = ::dup(2);
        ::dup2(m_fileFd, 2);
    }
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    if (m_savedFd >= 0)
    {
        ::dup2(m_savedFd, 2);
        ::close(m_savedFd);
    }
    if (m_fileFd >= 0)
    {
        ::close(m_fileFd);
    }
}

std::string StderrCapture::Text()
{
    std::fflush(stderr);
    std::string text;
    // When the temporary file could not be made nothing was redirected, and the text is empty.
    if (m_fileFd < 0)
    {
        return text;
    }
    char buf[4096];
    off_t offset = 0;
    for (;;)
    {
        // pread from offset 0 reads everything written so far without moving the file offset that
        // writes through descriptor 2 share.
        ssize_t n = ::pread(m_fileFd, buf, sizeof buf, offset);
        if (n <= 0)
        {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

} // namespace win::testing
