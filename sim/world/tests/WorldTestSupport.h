#pragma once

// What the tests of worlds ask of the platform, asked the way the programs ask it: MIDI caps and
// the port probe, the FireWire driver's control device, the device-interface enumeration.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/SetupApi.h"
#include "platform/midi/Midi.h"
#include "platform/testing/MessageLoop.h"

namespace sim::testing
{

inline std::vector<std::string> MidiInputNames()
{
    std::vector<std::string> names;
    for (win::UINT id = 0; id < win::midiInGetNumDevs(); ++id)
    {
        win::MIDIINCAPS caps{};
        EXPECT_EQ(win::midiInGetDevCaps(id, &caps, sizeof caps), win::MMSYSERR_NOERROR);
        names.push_back(caps.szPname);
    }
    return names;
}

inline std::vector<std::string> MidiOutputNames()
{
    std::vector<std::string> names;
    for (win::UINT id = 0; id < win::midiOutGetNumDevs(); ++id)
    {
        win::MIDIOUTCAPS caps{};
        EXPECT_EQ(win::midiOutGetDevCaps(id, &caps, sizeof caps), win::MMSYSERR_NOERROR);
        names.push_back(caps.szPname);
    }
    return names;
}

// Sends the port probe (a status request of the meter register numbered by the output port) and
// returns the register the answer on the input port names, or -1 without a valid answer within
// 350 ms.
inline int ProbePair(win::UINT input, win::UINT output)
{
    win::HMIDIIN in = nullptr;
    win::HMIDIOUT out = nullptr;
    if (win::midiInOpen(&in, input, 0, 0, win::CALLBACK_NULL) != win::MMSYSERR_NOERROR)
    {
        return -1;
    }
    if (win::midiOutOpen(&out, output, 0, 0, win::CALLBACK_NULL) != win::MMSYSERR_NOERROR)
    {
        win::midiInClose(in);
        return -1;
    }
    std::array<char, 64> inData{};
    win::MIDIHDR inHeader{};
    inHeader.lpData = inData.data();
    inHeader.dwBufferLength = static_cast<win::DWORD>(inData.size());
    win::midiInPrepareHeader(in, &inHeader, sizeof inHeader);
    win::midiInAddBuffer(in, &inHeader, sizeof inHeader);
    win::midiInStart(in);

    ShortFrame probe = MakeShortFrame(CMD_REQUEST_STATUS, static_cast<win::BYTE>(REG_METER + output), 0, 0);
    win::MIDIHDR outHeader{};
    outHeader.lpData = reinterpret_cast<char*>(probe.data());
    outHeader.dwBufferLength = static_cast<win::DWORD>(probe.size());
    win::midiOutPrepareHeader(out, &outHeader, sizeof outHeader);
    win::midiOutLongMsg(out, &outHeader, sizeof outHeader);
    win::testing::RunUntil([&] { return (inHeader.dwFlags & win::MHDR_DONE) != 0; }, 350);

    int answer = -1;
    ReceivedFrame frame;
    if ((inHeader.dwFlags & win::MHDR_DONE) != 0 &&
        DecodeReceivedFrame(reinterpret_cast<const win::BYTE*>(inData.data()), inHeader.dwBytesRecorded,
                            frame) == ReplyVerdict::Accepted &&
        frame.header.command == CMD_STATUS_REPLY && frame.count == 1)
    {
        answer = frame.first;
    }
    win::midiInReset(in);
    win::midiInUnprepareHeader(in, &inHeader, sizeof inHeader);
    win::midiInClose(in);
    win::midiOutReset(out);
    win::midiOutUnprepareHeader(out, &outHeader, sizeof outHeader);
    win::midiOutClose(out);
    return answer;
}

inline std::string ControlDevicePath()
{
    return std::string("\\\\.\\") + KIV_DRIVER_GUID_TEXT;
}

// Opens the FireWire driver's control device; null with lastError set when it fails.
inline win::HANDLE OpenControlDevice(win::DWORD* lastError = nullptr)
{
    win::HANDLE handle = win::CreateFile(ControlDevicePath().c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                                         0, nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (handle == win::INVALID_HANDLE_VALUE)
    {
        if (lastError != nullptr)
        {
            *lastError = win::GetLastError();
        }
        return nullptr;
    }
    return handle;
}

// One request on the control device; false with lastError set on failure.
template <class Out, class In = int>
bool Request(win::HANDLE device, win::DWORD code, Out& out, const In* in = nullptr,
             win::DWORD* lastError = nullptr)
{
    win::DWORD bytes = 0;
    const bool ok = win::DeviceIoControl(device, code, const_cast<In*>(in), in ? sizeof(In) : 0, &out,
                                         sizeof(Out), &bytes, nullptr) != 0;
    if (!ok && lastError != nullptr)
    {
        *lastError = win::GetLastError();
    }
    return ok;
}

// Device paths of the driver's interface class, as SetupAPI lists the present ones.
inline std::vector<std::string> DriverInterfacePaths()
{
    std::vector<std::string> paths;
    win::HDEVINFO set = win::SetupDiGetClassDevs(&KIV_DRIVER_GUID, nullptr, nullptr,
                                                 win::DIGCF_PRESENT | win::DIGCF_DEVICEINTERFACE);
    if (set == win::INVALID_HANDLE_VALUE)
    {
        return paths;
    }
    for (win::DWORD i = 0;; ++i)
    {
        win::SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!win::SetupDiEnumDeviceInterfaces(set, nullptr, &KIV_DRIVER_GUID, i, &data))
        {
            break;
        }
        std::array<win::BYTE, 512> buffer{};
        auto* detail = reinterpret_cast<win::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        detail->cbSize = sizeof(win::SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (win::SetupDiGetDeviceInterfaceDetail(set, &data, detail, static_cast<win::DWORD>(buffer.size()),
                                                 nullptr, nullptr))
        {
            paths.emplace_back(detail->DevicePath);
        }
    }
    win::SetupDiDestroyDeviceInfoList(set);
    return paths;
}

} // namespace sim::testing
