#pragma once

// The card's own device interface of the FireWire audio driver. The card control holds one open
// for as long as it controls the card, as proof that the card is present; it sends no request on
// it beyond the two that Open checks.

#include "converter_link/LinkBuild.h"
#include "driver_client/KivDriverDefs.h"
#include "driver_client/LockSection.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/SetupApi.h"

class CKivCtrl
{
public:
    LINK_ALLOCATED

    CKivCtrl();
    virtual ~CKivCtrl();
    CKivCtrl(const CKivCtrl&) = delete;
    CKivCtrl& operator=(const CKivCtrl&) = delete;

    // The present devices exposing interfaces of the class; null when none could be listed.
    static win::HDEVINFO CreateDeviceList(const win::GUID* interfaceClass);

    win::DWORD Open(win::DWORD index, win::HDEVINFO deviceList, const win::GUID* interfaceClass);
    void Close();
    bool IsOpen() const { return m_hDevice != nullptr; }

    win::DWORD SendRequest(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                           win::DWORD* bytesReturned = nullptr);
    win::DWORD GetDriverVersion(_KIV_DRIVER_VERSION* version, win::DWORD* bytesReturned = nullptr);
    win::DWORD GetInterfaceFlags(win::DWORD* flags);

private:
    void FreeBlocks();

    win::HANDLE m_hDevice = nullptr;
    win::OVERLAPPED m_Overlapped{};
    CLockSection m_Lock;
    win::SP_DEVINFO_DATA* m_pDevInfoData = nullptr;
    win::SP_DEVICE_INTERFACE_DETAIL_DATA_A* m_pInterfaceDetail = nullptr;
};
