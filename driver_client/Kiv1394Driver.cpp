/*
 * Each driver request becomes one locked device-control call on the handle Open stores. Open
 * builds the device path, opens the handle, then reads the driver version at once and closes again
 * if that request fails or the version is too old. Get requests go through ReadRecord, which reads
 * into a zeroed local and copies out only on success. Set and command requests go straight to
 * SendRequest with the record's own size.
 */
#include "driver_client/Kiv1394Driver.h"

#include "driver_client/KivRecordReaders.h"
#include "platform/base/Handles.h"
#include "platform/base/StringBounded.h"
#include "platform/devices/DeviceIo.h"

namespace
{

// The path buffer of "\\.\NAME".
constexpr std::size_t DEVICE_PATH_SIZE = 300;

// A failed system call that left no error code still has to read as a failure.
win::DWORD LastErrorOrFailure()
{
    // Read at once after the failed call, because any later system call could overwrite the
    // thread's last error.
    win::DWORD error = win::GetLastError();
    return error != 0 ? error : win::ERROR_GEN_FAILURE;
}

} // namespace

// The lock is initialised before any member can take it and deleted only after Close in the
// destructor.
CKiv1394Driver::CKiv1394Driver() { m_Lock.Init(); }

CKiv1394Driver::~CKiv1394Driver()
{
    // Close takes m_Lock, so it has to run before the lock is deleted.
    Close();
    m_Lock.Delete();
}

win::DWORD CKiv1394Driver::Open(const char* name)
{
    CLockScope scope(m_Lock);
    // A repeat Open ignores name and keeps the handle from the first successful Open.
    if (m_hDevice != nullptr)
    {
        return 0;
    }
    if (name == nullptr)
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    // A name whose path does not fit is refused before anything is opened: a truncated path
    // could name another device.
    char path[DEVICE_PATH_SIZE];
    // With the 4-character prefix and the NUL, the 300-byte path leaves room for names of at most
    // 295 characters.
    if (!win::FormatBounded(path, sizeof(path), "\\\\.\\%s", name))
    {
        return win::ERROR_FILENAME_EXCED_RANGE;
    }
    // Shared read and write access lets other handles, such as a second client object, open the
    // same device at the same time.
    win::HANDLE device = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, 0,
                                         nullptr);
    // Both values count as failure, so neither is stored in m_hDevice, where null means closed.
    if (device == nullptr || device == win::INVALID_HANDLE_VALUE)
    {
        return LastErrorOrFailure();
    }
    // Stored before the version request because SendRequest refuses every call while m_hDevice is
    // null.
    m_hDevice = device;

    _KIV_DRIVER_VERSION version{};
    win::DWORD bytes = 0;
    // Open still holds m_Lock here and SendRequest takes it again, so this relies on the same
    // thread being able to re-enter the lock.
    win::DWORD result = GetDriverVersion(&version, &bytes);
    if (result != 0)
    {
        // Close clears the handle, so a failed check leaves the object closed and a later Open
        // tries again from scratch.
        Close();
        return result;
    }
    // bytes lets the check judge a reply shorter than the record; the part it did not cover reads
    // 0, because ReadRecord starts from a zeroed copy.
    if (!IsSupportedKivVersion(version, bytes, KIV_DRIVER_MIN_MINOR_VERSION))
    {
        Close();
        return KIV_ERR_VERSION_MISMATCH;
    }
    return 0;
}

void CKiv1394Driver::Close()
{
    CLockScope scope(m_Lock);
    // A second Close finds null and does nothing.
    if (m_hDevice != nullptr)
    {
        win::CloseHandle(m_hDevice);
        m_hDevice = nullptr;
    }
}

win::DWORD CKiv1394Driver::SendRequest(win::DWORD code, const void* in, win::DWORD inSize, void* out,
                                       win::DWORD outSize, win::DWORD* bytesReturned)
{
    CLockScope scope(m_Lock);
    if (m_hDevice == nullptr)
    {
        return KIV_ERR_NOT_OPEN;
    }
    // A non-zero size with no buffer is refused before the driver sees it; a buffer with size 0
    // passes.
    if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0))
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    win::DWORD bytes = 0;
    win::DWORD result = 0;
    // No overlapped structure and a handle opened without overlapped flags make this call block
    // under the lock until the driver answers, so other requests on this object wait meanwhile.
    if (!win::DeviceIoControl(m_hDevice, code, const_cast<void*>(in), inSize, out, outSize, &bytes, nullptr))
    {
        result = LastErrorOrFailure();
    }
    if (bytesReturned != nullptr)
    {
        *bytesReturned = bytes;
    }
    return result;
}

win::DWORD CKiv1394Driver::GetDriverVersion(_KIV_DRIVER_VERSION* version, win::DWORD* bytesReturned)
{
    // The only Get that passes the byte count through, which Open needs for the version check.
    return ReadRecord(IOCTL_KIV_GET_DRIVER_VERSION, nullptr, 0, version, bytesReturned);
}

win::DWORD CKiv1394Driver::GetActiveDeviceCounts(_KIV_ACTIVE_DEVICE_COUNTS* counts)
{
    return ReadRecord(IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS, nullptr, 0, counts);
}

win::DWORD CKiv1394Driver::GetIncludeDeviceNameFlag(win::DWORD* flag)
{
    return ReadRecord(IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG, nullptr, 0, flag);
}

win::DWORD CKiv1394Driver::SetIncludeDeviceNameFlag(const win::DWORD* flag)
{
    // The flag goes in as exactly one DWORD; a null flag is refused by SendRequest's check,
    // because the size is still 4.
    return SendRequest(IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG, flag, sizeof(win::DWORD), nullptr, 0);
}

win::DWORD CKiv1394Driver::RegisterNotificationEvent(win::HANDLE event)
{
    // The handle travels as a DWORD, converted by HandleValue, in a 4-byte input buffer.
    win::DWORD value = win::HandleValue(event);
    return SendRequest(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, &value, sizeof(value), nullptr, 0);
}

win::DWORD CKiv1394Driver::UnregisterNotificationEvent()
{
    return SendRequest(IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT, nullptr, 0, nullptr, 0);
}

win::DWORD CKiv1394Driver::GetNextEvent(_KIV_DRIVER_EVENT* event)
{
    return ReadRecord(IOCTL_KIV_GET_NEXT_EVENT, nullptr, 0, event);
}

win::DWORD CKiv1394Driver::GetDeviceList(_KIV_DEVICE_ID_LIST* list)
{
    return ReadRecord(IOCTL_KIV_GET_DEVICE_LIST, nullptr, 0, list);
}

win::DWORD CKiv1394Driver::GetChannelLists(_KIV_CHANNEL_ID_LISTS* lists)
{
    return ReadRecord(IOCTL_KIV_GET_CHANNEL_LISTS, nullptr, 0, lists);
}

win::DWORD CKiv1394Driver::GetDomainSynchMode(_KIV_DOMAIN_SYNCH_MODE_INFO* info)
{
    return ReadRecord(IOCTL_KIV_GET_DOMAIN_SYNCH_MODE, nullptr, 0, info);
}

win::DWORD CKiv1394Driver::SetDomainSynchMode(const _KIV_DOMAIN_SYNCH_MODE_INFO* info)
{
    // sizeof does not dereference info, so a null info still reaches SendRequest with a non-zero
    // size and is refused there.
    return SendRequest(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE, info, sizeof(*info), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetSampleRateMode(win::DWORD* mode)
{
    // Checked here because ReadRecord only sees the local record, never mode.
    if (mode == nullptr)
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    _KIV_SAMPLE_RATE_MODE record{};
    win::DWORD result = ReadRecord(IOCTL_KIV_GET_SAMPLE_RATE_MODE, nullptr, 0, &record);
    if (result == 0)
    {
        *mode = record.SampleRateMode;
    }
    return result;
}

win::DWORD CKiv1394Driver::SetSampleRateMode(win::DWORD mode)
{
    // The first member is sent as 0 and mode fills the second.
    _KIV_SAMPLE_RATE_MODE record{0, mode};
    return SendRequest(IOCTL_KIV_SET_SAMPLE_RATE_MODE, &record, sizeof(record), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetSampleRateInfo(_KIV_SAMPLE_RATE_INFO* info)
{
    return ReadRecord(IOCTL_KIV_GET_SAMPLE_RATE_INFO, nullptr, 0, info);
}

win::DWORD CKiv1394Driver::SetSampleRate(win::DWORD rate)
{
    // As with the mode request, the first member goes as 0 and rate fills the second.
    _KIV_SAMPLE_RATE record{0, rate};
    return SendRequest(IOCTL_KIV_SET_SAMPLE_RATE, &record, sizeof(record), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetDeviceSynchModeInfo(const win::DWORD* deviceId, _KIV_DEVICE_SYNCH_MODE_INFO* info)
{
    // The id goes in as a 4-byte input and the reply comes back in the same call; a null deviceId
    // is refused before the driver is asked.
    return ReadRecord(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, deviceId, sizeof(win::DWORD), info);
}

win::DWORD CKiv1394Driver::SetDeviceSynchMode(const _KIV_DEVICE_SYNCH_MODE* mode)
{
    return SendRequest(IOCTL_KIV_SET_DEVICE_SYNCH_MODE, mode, sizeof(*mode), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetDeviceProperties(const win::DWORD* deviceId, _KIV_DEVICE_PROPERTIES* properties)
{
    return ReadRecord(IOCTL_KIV_GET_DEVICE_PROPERTIES, deviceId, sizeof(win::DWORD), properties);
}

win::DWORD CKiv1394Driver::SetDeviceProperties(const _KIV_DEVICE_PROPERTIES* properties)
{
    return SendRequest(IOCTL_KIV_SET_DEVICE_PROPERTIES, properties, sizeof(*properties), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetStreamStatus(const win::DWORD* deviceId, _KIV_STREAM_STATUS* status)
{
    return ReadRecord(IOCTL_KIV_GET_STREAM_STATUS, deviceId, sizeof(win::DWORD), status);
}

win::DWORD CKiv1394Driver::GetChannelProperties(const win::DWORD* channelId, _KIV_CHANNEL_PROPERTIES* properties)
{
    return ReadRecord(IOCTL_KIV_GET_CHANNEL_PROPERTIES, channelId, sizeof(win::DWORD), properties);
}

win::DWORD CKiv1394Driver::SetChannelProperties(const _KIV_CHANNEL_PROPERTIES* properties)
{
    return SendRequest(IOCTL_KIV_SET_CHANNEL_PROPERTIES, properties, sizeof(*properties), nullptr, 0);
}

// Neither this request nor BeginConfigChange carries a buffer in either direction.
win::DWORD CKiv1394Driver::EndConfigChange() { return SendRequest(IOCTL_KIV_END_CONFIG_CHANGE, nullptr, 0, nullptr, 0); }

win::DWORD CKiv1394Driver::BeginConfigChange()
{
    return SendRequest(IOCTL_KIV_BEGIN_CONFIG_CHANGE, nullptr, 0, nullptr, 0);
}

win::DWORD CKiv1394Driver::GetStreamBufferDepth(_KIV_STREAM_BUFFER_DEPTH* depth)
{
    return ReadRecord(IOCTL_KIV_GET_STREAM_BUFFER_DEPTH, nullptr, 0, depth);
}

win::DWORD CKiv1394Driver::SetStreamBufferDepth(const _KIV_STREAM_BUFFER_DEPTH* depth)
{
    return SendRequest(IOCTL_KIV_SET_STREAM_BUFFER_DEPTH, depth, sizeof(*depth), nullptr, 0);
}

// The ASIO and WDM depths share _KIV_BUFFER_DEPTH, while the stream depth has a record of its own.
win::DWORD CKiv1394Driver::GetAsioBufferDepth(_KIV_BUFFER_DEPTH* depth)
{
    return ReadRecord(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, nullptr, 0, depth);
}

win::DWORD CKiv1394Driver::SetAsioBufferDepth(const _KIV_BUFFER_DEPTH* depth)
{
    return SendRequest(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, depth, sizeof(*depth), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetWdmBufferDepth(_KIV_BUFFER_DEPTH* depth)
{
    return ReadRecord(IOCTL_KIV_GET_WDM_BUFFER_DEPTH, nullptr, 0, depth);
}

win::DWORD CKiv1394Driver::SetWdmBufferDepth(const _KIV_BUFFER_DEPTH* depth)
{
    return SendRequest(IOCTL_KIV_SET_WDM_BUFFER_DEPTH, depth, sizeof(*depth), nullptr, 0);
}

win::DWORD CKiv1394Driver::GetAsioStatistics(_KIV_ASIO_STATISTICS* statistics)
{
    // Read-only: no request here sets the statistics.
    return ReadRecord(IOCTL_KIV_GET_ASIO_STATISTICS, nullptr, 0, statistics);
}
