#pragma once

// The transport on an infrared link: a stream socket of the IrDA family connected to the
// IrCOMM service of the first infrared device in range. There is exactly one connection,
// named "IrDA". Only the remote-control program's build carries it.

#include "converter_link/LinkBuild.h"
#include "converter_link/OndineInterface.h"
#include "platform/irda/IrdaTypes.h"

class COndineIR : public COndineInterface
{
public:
    LINK_ALLOCATED

    // Discovery looks this many times, pausing after each look.
    static constexpr int DISCOVERY_ATTEMPTS = 6;
    static constexpr win::DWORD DISCOVERY_PAUSE_MS = 250;
    // A device count and up to 18 device records.
    static constexpr int DEVICE_LIST_SIZE = 528;

    COndineIR();
    ~COndineIR() override;
    COndineIR(const COndineIR&) = delete;
    COndineIR& operator=(const COndineIR&) = delete;

    win::WORD Open() override;
    win::WORD Close() override;
    bool IsOpen() override;
    win::WORD GetNumConnections(win::WORD* count) override;
    win::WORD SelectConnection(win::WORD index) override;
    win::WORD GetSelectedConnection(win::WORD* index) override;
    win::WORD GetConnectionName(win::WORD index, char* name, int size) override;
    win::WORD Write(const win::BYTE* data, int length) override;
    win::WORD Read(win::BYTE* buffer, int size, int* received) override;

private:
    win::SOCKET m_Socket = win::INVALID_SOCKET;
    win::WORD m_usSelected = 0;
    alignas(win::ULONG) char m_DeviceList[DEVICE_LIST_SIZE] = {};
    const win::IRDA_DEVICE_INFO* m_pFirstDevice = nullptr;
};
