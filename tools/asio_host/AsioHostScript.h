#pragma once

// The commands of asio_host, one per line, each calling one export (or running the message
// loop) and printing its result:
//
//   version                          AE_GetInterfaceVersion
//   init [w0 w1 w2 w3]               AE_Init with the 16-byte block (zeros unless given)
//   exit                             AE_Exit
//   channels IN OUT                  AE_SetChannelInfo; IN and OUT are comma-separated hardware
//                                    channels ("-" for none), e.g. "channels 0,1,2,3 0,1"
//   can                              AE_CanInputMonitor
//   monitor INPUT OUTPUT GAIN STATE PAN
//                                    AE_SetInputMonitor (numbers decimal or 0x hex)
//   panel                            AE_ControlPanel (blocks while the panel is up)
//   run MS                           runs the message loop for MS milliseconds
//   quit                             ends the script
// Blank lines and lines starting with '#' are skipped.

#include <functional>
#include <ostream>
#include <string>

#include "asio_ext/AsioExtension.h"

struct AsioExports
{
    AE_GetInterfaceVersionProc GetInterfaceVersion = nullptr;
    AE_InitProc Init = nullptr;
    AE_ExitProc Exit = nullptr;
    AE_SetChannelInfoProc SetChannelInfo = nullptr;
    AE_CanInputMonitorProc CanInputMonitor = nullptr;
    AE_SetInputMonitorProc SetInputMonitor = nullptr;
    AE_ControlPanelProc ControlPanel = nullptr;
};

enum class ScriptResult
{
    Continue,
    Quit,
    Error,
};

class CAsioHostScript
{
public:
    // runLoop runs the calling thread's message loop for the given milliseconds.
    CAsioHostScript(const AsioExports& exports, std::ostream& out, std::function<void(unsigned)> runLoop);

    ScriptResult RunLine(const std::string& line);

    // "ASE_SUCCESS", "ASE_NotPresent", ... or the number.
    static std::string ResultName(int32_t result);

private:
    AsioExports m_exports;
    std::ostream& m_out;
    std::function<void(unsigned)> m_runLoop;
};
