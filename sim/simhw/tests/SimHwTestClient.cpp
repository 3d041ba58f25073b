// A program on the shared world, as the deliverables are: it installs the world PLATFORM_WORLD
// chooses and reaches the devices only through the platform's functions. Each argument is one
// step; each step prints one line.
//
//   ports                 "inputs N outputs M"
//   midi-out-open P       the MMRESULT of midiOutOpen; the port stays open until stdin ends
//   depth-set N           the result of setting the ASIO buffer depth
//   depth-get             "depth N"
//   event-wait            registers an event, prints "registered", waits for it and prints
//                         "signalled TYPE" with the first event queued (or "timeout")
//   hold                  waits until stdin ends
//
// Across a restart of simhw (each wait gives up after 20 s):
//   hold-driver           opens the driver and registers an event; "held"
//   driver-open           "driver-open E": the error of opening the driver anew (0: opened)
//   driver-request        "request E": the error of a request on the held handle (0: answered)
//   driver-events         waits for the held handle's event and takes every event queued:
//                         "events T1 T2 ..." (or "events timeout")
//   wait-gone             waits until no MIDI port and no driver interface is listed; "gone"
//   wait-back             waits until they are listed again; "back ports N interfaces M"
//   midi-out-close-first  closes the first output midi-out-open opened; "closed R"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "driver_client/KivDriverDefs.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/midi/Midi.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"
#include "sim/world/WorldEnvironment.h"

namespace
{

win::HANDLE OpenDriver()
{
    const std::string name = std::string("\\\\.\\") + KIV_DRIVER_GUID_TEXT;
    return win::CreateFile(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                           win::OPEN_EXISTING, 0, nullptr);
}

std::size_t InterfaceCount()
{
    return win::DeviceNamespace::Instance().InterfacePaths(KIV_DRIVER_GUID).size();
}

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Hold()
{
    std::string line;
    while (std::getline(std::cin, line))
    {
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto world = sim::InstallWorldFromEnvironment(error);
    if (!world)
    {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout.setf(std::ios::unitbuf);
    win::HANDLE held = nullptr;
    win::HANDLE heldEvent = nullptr;
    std::vector<win::HMIDIOUT> outputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string step = argv[i];
        if (step == "ports")
        {
            std::cout << "inputs " << win::midiInGetNumDevs() << " outputs " << win::midiOutGetNumDevs()
                      << "\n";
        }
        else if (step == "midi-out-open" && i + 1 < argc)
        {
            win::HMIDIOUT out = nullptr;
            const win::UINT port = static_cast<win::UINT>(std::stoul(argv[++i]));
            std::cout << "open " << win::midiOutOpen(&out, port, 0, 0, win::CALLBACK_NULL) << "\n";
            outputs.push_back(out);
        }
        else if (step == "midi-out-close-first" && !outputs.empty())
        {
            std::cout << "closed " << win::midiOutClose(outputs.front()) << "\n";
            outputs.erase(outputs.begin());
        }
        else if (step == "hold-driver")
        {
            held = OpenDriver();
            heldEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
            win::DWORD value = static_cast<win::DWORD>(reinterpret_cast<std::uintptr_t>(heldEvent));
            win::DWORD bytes = 0;
            win::DeviceIoControl(held, IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, &value, sizeof value, nullptr, 0,
                                 &bytes, nullptr);
            std::cout << "held\n";
        }
        else if (step == "driver-open")
        {
            win::HANDLE driver = OpenDriver();
            const bool opened = driver != win::INVALID_HANDLE_VALUE && driver != nullptr;
            std::cout << "driver-open " << (opened ? 0 : win::GetLastError()) << "\n";
            if (opened)
            {
                win::CloseHandle(driver);
            }
        }
        else if (step == "driver-request")
        {
            _KIV_BUFFER_DEPTH depth{};
            win::DWORD bytes = 0;
            const win::BOOL ok = win::DeviceIoControl(held, IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, nullptr, 0, &depth,
                                                      sizeof depth, &bytes, nullptr);
            std::cout << "request " << (ok ? 0 : win::GetLastError()) << "\n";
        }
        else if (step == "driver-events")
        {
            if (win::WaitForSingleObject(heldEvent, 20000) != win::WAIT_OBJECT_0)
            {
                std::cout << "events timeout\n";
                continue;
            }
            std::cout << "events";
            _KIV_DRIVER_EVENT next{};
            win::DWORD bytes = 0;
            while (win::DeviceIoControl(held, IOCTL_KIV_GET_NEXT_EVENT, nullptr, 0, &next, sizeof next, &bytes,
                                        nullptr))
            {
                std::cout << " " << next.EventType;
            }
            std::cout << "\n";
        }
        else if (step == "wait-gone")
        {
            WaitFor([] { return win::midiOutGetNumDevs() == 0 && win::midiInGetNumDevs() == 0 && InterfaceCount() == 0; });
            std::cout << "gone ports " << win::midiOutGetNumDevs() << " interfaces " << InterfaceCount() << "\n";
        }
        else if (step == "wait-back")
        {
            WaitFor([] { return win::midiOutGetNumDevs() != 0 && InterfaceCount() != 0; });
            std::cout << "back ports " << win::midiOutGetNumDevs() << " interfaces " << InterfaceCount() << "\n";
        }
        else if (step == "depth-set" && i + 1 < argc)
        {
            win::HANDLE driver = OpenDriver();
            _KIV_BUFFER_DEPTH depth{static_cast<win::DWORD>(std::stoul(argv[++i])), 0, 0, 0};
            win::DWORD bytes = 0;
            const win::BOOL ok = win::DeviceIoControl(driver, IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, &depth,
                                                      sizeof depth, nullptr, 0, &bytes, nullptr);
            std::cout << "set " << (ok ? 0 : win::GetLastError()) << "\n";
            win::CloseHandle(driver);
        }
        else if (step == "depth-get")
        {
            win::HANDLE driver = OpenDriver();
            _KIV_BUFFER_DEPTH depth{};
            win::DWORD bytes = 0;
            const win::BOOL ok = win::DeviceIoControl(driver, IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, nullptr, 0,
                                                      &depth, sizeof depth, &bytes, nullptr);
            std::cout << "depth " << (ok ? depth.CurrentDepth : 0) << " bytes " << bytes << "\n";
            win::CloseHandle(driver);
        }
        else if (step == "event-wait")
        {
            win::HANDLE driver = OpenDriver();
            win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
            win::DWORD value = static_cast<win::DWORD>(reinterpret_cast<std::uintptr_t>(event));
            win::DWORD bytes = 0;
            win::DeviceIoControl(driver, IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, &value, sizeof value, nullptr,
                                 0, &bytes, nullptr);
            std::cout << "registered\n";
            if (win::WaitForSingleObject(event, 10000) != win::WAIT_OBJECT_0)
            {
                std::cout << "timeout\n";
                continue;
            }
            _KIV_DRIVER_EVENT next{};
            win::DeviceIoControl(driver, IOCTL_KIV_GET_NEXT_EVENT, nullptr, 0, &next, sizeof next, &bytes,
                                 nullptr);
            std::cout << "signalled " << next.EventType << "\n";
            win::CloseHandle(driver);
        }
        else if (step == "hold")
        {
            Hold();
        }
        else
        {
            std::cerr << "unknown step " << step << "\n";
            return 2;
        }
    }
    return 0;
}
