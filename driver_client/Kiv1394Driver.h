#pragma once

// The client of the FireWire audio driver's control device: opens it by name with an
// interface-version check and sends each request as one synchronous device-control call with
// its fixed sizes, serialised by the object's own lock. Every operation returns 0 or an error
// code (a system error code or a KIV_ERR_ code); the client shows nothing and retries nothing.

#include "driver_client/KivDriverDefs.h"
#include "driver_client/LockSection.h"
#include "platform/base/LastError.h"

// Smallest accepted minor interface version: a setting of the library the program links
// (driver_client_kivcpl: 14, driver_client_ondine: 13).
#ifndef KIV_DRIVER_MIN_MINOR_VERSION
#error "link driver_client_kivcpl or driver_client_ondine: they set KIV_DRIVER_MIN_MINOR_VERSION"
#endif

class CKiv1394Driver
{
public:
    CKiv1394Driver();
    virtual ~CKiv1394Driver();
    CKiv1394Driver(const CKiv1394Driver&) = delete;
    CKiv1394Driver& operator=(const CKiv1394Driver&) = delete;

    // Opens "\\.\name" and checks the interface version. An open object returns 0 at once.
    win::DWORD Open(const char* name = KIV_DRIVER_GUID_TEXT);
    void Close();
    bool IsOpen() const { return m_hDevice != nullptr; }

    // One device-control call. A buffer is null with size 0 where a request has none. The byte
    // count is written on success and on failure, not when the object is closed.
    win::DWORD SendRequest(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                           win::DWORD* bytesReturned = nullptr);

    // The requests. A Get fills its record only when it succeeds; a keyed Get takes the id first.
    win::DWORD GetDriverVersion(_KIV_DRIVER_VERSION* version, win::DWORD* bytesReturned = nullptr);
    win::DWORD GetActiveDeviceCounts(_KIV_ACTIVE_DEVICE_COUNTS* counts);
    win::DWORD GetIncludeDeviceNameFlag(win::DWORD* flag);
    win::DWORD SetIncludeDeviceNameFlag(const win::DWORD* flag);
    win::DWORD RegisterNotificationEvent(win::HANDLE event);
    win::DWORD UnregisterNotificationEvent();
    win::DWORD GetNextEvent(_KIV_DRIVER_EVENT* event);
    win::DWORD GetDeviceList(_KIV_DEVICE_ID_LIST* list);
    win::DWORD GetChannelLists(_KIV_CHANNEL_ID_LISTS* lists);
    win::DWORD GetDomainSynchMode(_KIV_DOMAIN_SYNCH_MODE_INFO* info);
    win::DWORD SetDomainSynchMode(const _KIV_DOMAIN_SYNCH_MODE_INFO* info);
    // Hands only SampleRateMode to the caller; *mode is untouched when the request fails.
    win::DWORD GetSampleRateMode(win::DWORD* mode);
    win::DWORD SetSampleRateMode(win::DWORD mode);
    win::DWORD GetSampleRateInfo(_KIV_SAMPLE_RATE_INFO* info);
    win::DWORD SetSampleRate(win::DWORD rate);
    win::DWORD GetDeviceSynchModeInfo(const win::DWORD* deviceId, _KIV_DEVICE_SYNCH_MODE_INFO* info);
    win::DWORD SetDeviceSynchMode(const _KIV_DEVICE_SYNCH_MODE* mode);
    win::DWORD GetDeviceProperties(const win::DWORD* deviceId, _KIV_DEVICE_PROPERTIES* properties);
    win::DWORD SetDeviceProperties(const _KIV_DEVICE_PROPERTIES* properties);
    win::DWORD GetStreamStatus(const win::DWORD* deviceId, _KIV_STREAM_STATUS* status);
    win::DWORD GetChannelProperties(const win::DWORD* channelId, _KIV_CHANNEL_PROPERTIES* properties);
    win::DWORD SetChannelProperties(const _KIV_CHANNEL_PROPERTIES* properties);
    win::DWORD EndConfigChange();
    win::DWORD BeginConfigChange();
    win::DWORD GetStreamBufferDepth(_KIV_STREAM_BUFFER_DEPTH* depth);
    win::DWORD SetStreamBufferDepth(const _KIV_STREAM_BUFFER_DEPTH* depth);
    win::DWORD GetAsioBufferDepth(_KIV_BUFFER_DEPTH* depth);
    win::DWORD SetAsioBufferDepth(const _KIV_BUFFER_DEPTH* depth);
    win::DWORD GetWdmBufferDepth(_KIV_BUFFER_DEPTH* depth);
    win::DWORD SetWdmBufferDepth(const _KIV_BUFFER_DEPTH* depth);
    win::DWORD GetAsioStatistics(_KIV_ASIO_STATISTICS* statistics);

protected:
    // A record is read into a zeroed copy and handed over only on success: bytes a short reply
    // does not cover read 0 (never stale), and a failed request leaves the caller's record as
    // it was.
    template <class Record>
    win::DWORD ReadRecord(win::DWORD code, const void* in, win::DWORD inSize, Record* out,
                          win::DWORD* bytesReturned = nullptr)
    {
        if (out == nullptr)
        {
            return win::ERROR_INVALID_PARAMETER;
        }
        Record reply{};
        win::DWORD result = SendRequest(code, in, inSize, &reply, sizeof(Record), bytesReturned);
        if (result == 0)
        {
            *out = reply;
        }
        return result;
    }

    CLockSection m_Lock;
    win::HANDLE m_hDevice = nullptr;
};
