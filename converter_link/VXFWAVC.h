#pragma once

// The VX-FW card in the converter's expansion slot, controlled through the FireWire audio driver:
// its device interface held open as proof the card is there, and the driver's control device for
// the sampling rate, the clock source and the device names. All operations return true on success.

#include "converter_link/KivCtrl.h"
#include "converter_link/LinkBuild.h"
#include "driver_client/Kiv1394Driver.h"

inline constexpr char VXFW_DEVICE_NAME[] = "Ondine";
inline constexpr char VXFW_MESSAGE_CAPTION[] = "Ondine VX-FW";

class CVXFWAVC
{
public:
    LINK_ALLOCATED

    CVXFWAVC() = default;
    virtual ~CVXFWAVC() = default;
    CVXFWAVC(const CVXFWAVC&) = delete;
    CVXFWAVC& operator=(const CVXFWAVC&) = delete;

    // The same index is the card's position among the class's interfaces and in the driver's
    // device list. A caller deletes the object when this fails.
    bool Open(win::DWORD index);
    bool Close();
    CKiv1394Driver* GetDriver() { return &m_KivDriver; }

    bool GetSampleRate(win::DWORD* rate);
    bool SetSampleRate(win::DWORD rate);
    // The type (low byte) of the card's current synchronisation mode.
    bool GetSyncSource(win::BYTE* type);
    bool SetSyncSource(win::BYTE type);

private:
    // Members in this order: the interface is destroyed (closed) before the control device.
    CKiv1394Driver m_KivDriver;
    CKivCtrl m_KivCtrl;
    win::DWORD m_uDeviceIndex = 0;
    win::DWORD m_uDeviceID = 0;
};
