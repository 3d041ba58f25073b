#pragma once

// The control panel's cached driver model: the driver's control-device client plus the records
// the settings pages show and edit. A page refreshes the part it shows, edits the cached records
// in place and writes them back when the user applies; the model itself decides nothing about
// when. Everything here runs on the user-interface thread; requests are serialised by the
// client's own lock.
//
// Records keep the driver's order: the device and synch-mode arrays follow the driver's device
// list, the channel arrays its channel lists. Each array owns its records; a refresh frees the
// previous ones, so indices and pointers into an array are valid only until its next refresh.
// Records are kept exactly as the driver sent them, so a record written back carries every
// field the panel does not change; their counts and texts are read through the bounded readers
// (KivRecordReaders.h) and the span helpers below, never raw.

#include <span>

#include "control_panel/TypedRecordArray.h"
#include "driver_client/Kiv1394Driver.h"
#include "driver_client/KivRecordReaders.h"

using CDeviceArray = CTypedRecordArray<_KIV_DEVICE_PROPERTIES>;
using CSynchModeArray = CTypedRecordArray<_KIV_DEVICE_SYNCH_MODE_INFO>;
using CChannelArray = CTypedRecordArray<_KIV_CHANNEL_PROPERTIES>;

class CDrv : public CKiv1394Driver
{
public:
    CDrv();
    ~CDrv() override;

    // Rebuild m_Devices / m_SynchModes from the driver's device list, in its order. A record
    // that cannot be read is left out; the result is the first failure's code, or 0.
    win::DWORD RefreshDevices();
    win::DWORD RefreshSynchModes();
    // Rebuild the given channel array from the input (output 0) or output half of the
    // driver's channel lists.
    win::DWORD RefreshChannels(CChannelArray& channels, int output);
    CChannelArray& GetChannelArray(int output) { return output != 0 ? m_OutputChannels : m_InputChannels; }

    // Send every cached record back, changed or not; a failure does not stop the loop. The
    // result is the first failure's code, or 0.
    win::DWORD WriteAllDeviceProperties();
    win::DWORD WriteAllSynchModes();

    // Each one request between the driver and the member it names.
    win::DWORD GetIncludeDeviceNameFlag();
    win::DWORD SetIncludeDeviceNameFlag();
    win::DWORD GetDomainSynchMode();
    win::DWORD SetDomainSynchMode();
    win::DWORD GetSampleRateMode();
    win::DWORD SetSampleRateMode();
    win::DWORD GetSampleRateInfo();
    // Sends m_SampleRateInfo's CurrentSampleRate.
    win::DWORD SetSampleRate();
    win::DWORD GetCurrentSampleRate() const { return m_SampleRateInfo.CurrentSampleRate; }

    // The client's own forms of the requests above stay reachable.
    using CKiv1394Driver::GetDomainSynchMode;
    using CKiv1394Driver::GetIncludeDeviceNameFlag;
    using CKiv1394Driver::GetSampleRateInfo;
    using CKiv1394Driver::GetSampleRateMode;
    using CKiv1394Driver::SetDomainSynchMode;
    using CKiv1394Driver::SetIncludeDeviceNameFlag;
    using CKiv1394Driver::SetSampleRate;
    using CKiv1394Driver::SetSampleRateMode;

    // --- reading the cache safely

    // The index of the cached device / synch-mode record with this DeviceID, or -1. Pages that
    // write a record back after a dialog or a list edit find it again by its device, since a
    // refresh in between may have reordered or dropped it.
    int FindDevice(win::DWORD deviceId) const;
    int FindSynchModes(win::DWORD deviceId) const;

    // Whether m_Devices and m_SynchModes describe the same devices in the same order, so that
    // device record k and synch-mode record k may be shown as one row. The two come from two
    // reads of the device list; a device arriving or leaving between them breaks the pairing.
    bool SynchModesMatchDevices() const;

    // A record's modes and rates, bounded by the record's capacity whatever count the driver
    // reported.
    static std::span<const _KIV_SYNCH_MODE> Modes(const _KIV_DEVICE_SYNCH_MODE_INFO& info)
    {
        return {info.Modes, SynchModeCount(info)};
    }
    static std::span<const win::DWORD> Rates(const _KIV_SAMPLE_RATE_INFO& info)
    {
        return {info.SampleRates, SampleRateCount(info)};
    }

    // --- the cache, in the order the pages know it
    win::DWORD m_uIncludeDeviceNameFlag = 0;
    _KIV_DOMAIN_SYNCH_MODE_INFO m_DomainSynchModeInfo{};
    CDeviceArray m_Devices;
    CSynchModeArray m_SynchModes;
    CChannelArray m_InputChannels;
    CChannelArray m_OutputChannels;
    win::DWORD m_uSampleRateMode = 0;
    _KIV_SAMPLE_RATE_INFO m_SampleRateInfo{};

private:
    // Fills `array` with one record per id of the driver's device list, read by `read`.
    template <class Record, class Read>
    win::DWORD RefreshPerDevice(CTypedRecordArray<Record>& array, Read read);
};

// The program's one model, defined beside the application object so that it is built after it
// and destroyed before it.
extern CDrv g_Drv;
