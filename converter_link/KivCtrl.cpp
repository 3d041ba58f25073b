/*
 * Opens one device interface of a given class through the setup API, keeps its handle and an event
 * for overlapped I/O, and sends device requests that wait until they finish. Open finds the
 * interface by its index, reads its device path and opens it for overlapped access. It then asks
 * for the driver version and the interface flags, and closes the handle again if either request
 * fails. SendRequest makes callers take turns on one lock, because every request uses the single
 * shared OVERLAPPED record. The detail and device-info blocks stay until the next Open or
 * destruction.
 */
#include "converter_link/KivCtrl.h"

#include <cstring>

#include "driver_client/KivRecordReaders.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"

CKivCtrl::CKivCtrl() { m_Lock.Init(); }

CKivCtrl::~CKivCtrl()
{
    Close();
    m_Lock.Delete();
    FreeBlocks();
}

win::HDEVINFO CKivCtrl::CreateDeviceList(const win::GUID* interfaceClass)
{
    win::HDEVINFO list =
        win::SetupDiGetClassDevs(interfaceClass, nullptr, nullptr, win::DIGCF_PRESENT | win::DIGCF_DEVICEINTERFACE);
    // SetupDiGetClassDevs reports failure as INVALID_HANDLE_VALUE; this turns it into null, so
    // callers and Open test a single value.
    return list == win::INVALID_HANDLE_VALUE ? nullptr : list;
}

void CKivCtrl::FreeBlocks()
{
    LinkFreeBlock(m_pDevInfoData);
    LinkFreeBlock(m_pInterfaceDetail);
    // The pointers are reset so that the destructor, or a later Open, does not free these blocks a
    // second time.
    m_pDevInfoData = nullptr;
    m_pInterfaceDetail = nullptr;
}

win::DWORD CKivCtrl::Open(win::DWORD index, win::HDEVINFO deviceList, const win::GUID* interfaceClass)
{
    // An object that is already open refuses a second Open, so the handle in use is never
    // replaced.
    if (m_hDevice != nullptr)
    {
        return KIV_ERR_ALREADY_OPEN;
    }
    if (deviceList == nullptr || interfaceClass == nullptr)
    {
        return KIV_ERR_INVALID_ARGUMENT;
    }
    // Any blocks from an earlier Open are released first, because new ones are sized for this
    // interface.
    FreeBlocks();

    win::SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    if (!win::SetupDiEnumDeviceInterfaces(deviceList, nullptr, interfaceClass, index, &interfaceData))
    {
        win::DWORD error = win::GetLastError();
        // Running past the last interface gets its own code, so a caller stepping through indices
        // 0, 1, 2 knows where to stop; other errors are passed through as system codes.
        return error == win::ERROR_NO_MORE_ITEMS ? KIV_ERR_NO_MORE_INTERFACES : error;
    }

    win::DWORD requiredSize = 0;
    win::SetupDiGetDeviceInterfaceDetail(deviceList, &interfaceData, nullptr, 0, &requiredSize, nullptr);
    // The size query fails by design; a size below the fixed part would leave no room for the
    // path, so it is treated like a failed allocation.
    if (requiredSize < sizeof(win::SP_DEVICE_INTERFACE_DETAIL_DATA_A))
    {
        return KIV_ERR_OUT_OF_MEMORY;
    }
    // The detail block takes the full queried size, because the device path follows the fixed
    // header inside the same allocation.
    m_pInterfaceDetail = static_cast<win::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(LinkAllocateBlock(requiredSize));
    m_pDevInfoData = static_cast<win::SP_DEVINFO_DATA*>(LinkAllocateBlock(sizeof(win::SP_DEVINFO_DATA)));
    if (m_pInterfaceDetail == nullptr || m_pDevInfoData == nullptr)
    {
        return KIV_ERR_OUT_OF_MEMORY;
    }
    std::memset(m_pInterfaceDetail, 0, requiredSize);
    std::memset(m_pDevInfoData, 0, sizeof(win::SP_DEVINFO_DATA));
    // cbSize must hold the size of the fixed structure, not the full block size, as the setup API
    // requires.
    m_pInterfaceDetail->cbSize = sizeof(win::SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    m_pDevInfoData->cbSize = sizeof(win::SP_DEVINFO_DATA);

    if (!win::SetupDiGetDeviceInterfaceDetail(deviceList, &interfaceData, m_pInterfaceDetail, requiredSize, nullptr,
                                              m_pDevInfoData))
    {
        return win::GetLastError();
    }

    win::HANDLE device = win::CreateFile(m_pInterfaceDetail->DevicePath, win::GENERIC_READ | win::GENERIC_WRITE,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING,
                                         win::FILE_FLAG_OVERLAPPED, nullptr);
    // Null is rejected as well, because a null m_hDevice is what marks the object as not open.
    if (device == win::INVALID_HANDLE_VALUE || device == nullptr)
    {
        return KIV_ERR_CREATE_FILE;
    }
    m_hDevice = device;
    // An unnamed, auto-reset, initially unsignalled event, used by every overlapped request on
    // this handle.
    m_Overlapped.hEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    if (m_Overlapped.hEvent == nullptr)
    {
        Close();
        return KIV_ERR_EVENT_CREATE;
    }

    _KIV_DRIVER_VERSION version{};
    win::DWORD bytes = 0;
    // The reply's byte count is kept as well as its content, because the version check is given
    // both.
    win::DWORD result = GetDriverVersion(&version, &bytes);
    if (result != 0)
    {
        Close();
        return result;
    }
    if (!IsSupportedKivVersion(version, bytes, KIV_DRIVER_MIN_MINOR_VERSION))
    {
        Close();
        return KIV_ERR_VERSION_MISMATCH;
    }

    win::DWORD flags = 0;
    result = GetInterfaceFlags(&flags);
    if (result != 0)
    {
        Close();
        return result;
    }
    return 0;
}

void CKivCtrl::Close()
{
    if (m_hDevice != nullptr)
    {
        win::CloseHandle(m_hDevice);
        m_hDevice = nullptr;
    }
    if (m_Overlapped.hEvent != nullptr)
    {
        win::CloseHandle(m_Overlapped.hEvent);
        m_Overlapped.hEvent = nullptr;
    }
}

win::DWORD CKivCtrl::SendRequest(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                                 win::DWORD* bytesReturned)
{
    if (m_hDevice == nullptr)
    {
        return KIV_ERR_CTRL_NOT_OPEN;
    }
    win::DWORD bytes = 0;
    win::DWORD result = 0;
    {
        CLockScope scope(m_Lock);
        // The lock covers both the request and the wait for it, because m_Overlapped and its event
        // are shared by every call.
        if (!win::DeviceIoControl(m_hDevice, code, const_cast<void*>(in), inSize, out, outSize, &bytes, &m_Overlapped))
        {
            result = win::GetLastError();
            if (result == win::ERROR_IO_PENDING)
            {
                // A pending request is waited for until it completes, so the call returns only
                // when the request is done, with bytes holding the count transferred.
                result = win::GetOverlappedResult(m_hDevice, &m_Overlapped, &bytes, win::TRUE) ? 0 : win::GetLastError();
            }
        }
    }
    // The byte count is written whether the request succeeded or failed.
    if (bytesReturned != nullptr)
    {
        *bytesReturned = bytes;
    }
    return result;
}

win::DWORD CKivCtrl::GetDriverVersion(_KIV_DRIVER_VERSION* version, win::DWORD* bytesReturned)
{
    _KIV_DRIVER_VERSION reply{};
    // The reply lands in a local record and is copied out only on success, so *version is left
    // untouched on failure.
    win::DWORD result = SendRequest(IOCTL_KIV_GET_DRIVER_VERSION, nullptr, 0, &reply, sizeof reply, bytesReturned);
    if (result == 0)
    {
        *version = reply;
    }
    return result;
}

win::DWORD CKivCtrl::GetInterfaceFlags(win::DWORD* flags)
{
    win::DWORD reply = 0;
    win::DWORD result = SendRequest(IOCTL_KIV_GET_INTERFACE_FLAGS, nullptr, 0, &reply, sizeof reply);
    if (result == 0)
    {
        *flags = reply;
    }
    return result;
}
