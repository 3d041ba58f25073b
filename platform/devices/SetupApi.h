#pragma once

// Device-interface enumeration in the shape of SetupAPI: a device-information list is a
// snapshot of the interfaces of a class taken when it is made; the interfaces are enumerated by
// index and their device paths read through the variable-size detail block.

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace win
{

// A device-information list; INVALID_HANDLE_VALUE when none could be made.
using HDEVINFO = void*;

constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

// SP_DEVICE_INTERFACE_DATA::Flags
constexpr DWORD SPINT_ACTIVE = 0x00000001;
constexpr DWORD SPINT_DEFAULT = 0x00000002;
constexpr DWORD SPINT_REMOVED = 0x00000004;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

struct SP_DEVINFO_DATA
{
    DWORD cbSize;
    GUID ClassGuid; // the device's setup class; devices of this layer have none (all zero)
    DWORD DevInst;
    ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DATA
{
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

// Variable size: cbSize holds the size of the fixed part, DevicePath runs to the end of the
// block the caller allocated.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A
{
    DWORD cbSize;
    CHAR DevicePath[1];
};
using SP_DEVICE_INTERFACE_DETAIL_DATA = SP_DEVICE_INTERFACE_DETAIL_DATA_A;

static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == 4);

// With DIGCF_DEVICEINTERFACE, classGuid names an interface class (null only with
// DIGCF_ALLCLASSES) and enumerator, when given, keeps only device instances whose id begins
// with that enumerator ("ROOT", "1394", ...). DIGCF_PRESENT leaves out removed interfaces.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);

// Interface number `index` of class interfaceClassGuid in the list (of the device deviceInfo
// only, when given). Past the last one: FALSE with ERROR_NO_MORE_ITEMS.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, SP_DEVINFO_DATA* deviceInfo,
                                 const GUID* interfaceClassGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* deviceInterfaceData);

// Called with a null detail block and size 0, reports the size needed in requiredSize and
// fails with ERROR_INSUFFICIENT_BUFFER. The detail block's cbSize must be the size of its
// fixed part; deviceInfo, when given, is filled on success.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet, SP_DEVICE_INTERFACE_DATA* deviceInterfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo);

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet);

inline HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags)
{
    return SetupDiGetClassDevsA(classGuid, enumerator, parent, flags);
}

inline BOOL SetupDiGetDeviceInterfaceDetail(HDEVINFO deviceInfoSet,
                                            SP_DEVICE_INTERFACE_DATA* deviceInterfaceData,
                                            SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                            DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo)
{
    return SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, deviceInterfaceData, detail, detailSize,
                                            requiredSize, deviceInfo);
}

} // namespace win
