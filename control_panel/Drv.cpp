/*
 * CDrv keeps the control panel's caches of driver data: device properties, per-device synch modes,
 * channel properties, the domain's synch mode, the rate mode, the rate information and the
 * include-device-name flag. The Refresh methods empty an array, read the driver's id list, then
 * read one record per id. They keep the records that succeed and return the first error. Each Get
 * or Set pair moves one cached field to or from the driver through CKiv1394Driver, so callers edit
 * the field and then call Set. The Find methods map a device id to an array index.
 */
#include "control_panel/Drv.h"

#include <memory>

CDrv::CDrv() = default;

CDrv::~CDrv()
{
    m_InputChannels.RemoveAll();
    m_OutputChannels.RemoveAll();
    m_Devices.RemoveAll();
    m_SynchModes.RemoveAll();
    // The base destructor closes the device.
}

// Example: for ids A, B and C with B failing, the array holds A at 0 and C at 1, and B's code is
// returned. Indices then no longer match positions in the id list. If the id list itself fails,
// the array stays empty.
template <class Record, class Read>
win::DWORD CDrv::RefreshPerDevice(CTypedRecordArray<Record>& array, Read read)
{
    array.RemoveAll();

    _KIV_DEVICE_ID_LIST list{};
    win::DWORD result = GetDeviceList(&list);
    if (result != 0)
    {
        return result;
    }
    // The driver's count is clamped to the list's capacity: ids past it were never sent.
    win::DWORD firstFailure = 0;
    const win::DWORD count = DeviceIdCount(list);
    for (win::DWORD i = 0; i < count; ++i)
    {
        auto record = std::make_unique<Record>();
        win::DWORD code = read(&list.DeviceIDs[i], record.get());
        if (code == 0)
        {
            array.Add(std::move(record));
        }
        else if (firstFailure == 0)
        {
            firstFailure = code;
        }
    }
    return firstFailure;
}

win::DWORD CDrv::RefreshDevices()
{
    return RefreshPerDevice(m_Devices, [this](const win::DWORD* id, _KIV_DEVICE_PROPERTIES* record)
                            { return GetDeviceProperties(id, record); });
}

win::DWORD CDrv::RefreshSynchModes()
{
    return RefreshPerDevice(m_SynchModes, [this](const win::DWORD* id, _KIV_DEVICE_SYNCH_MODE_INFO* record)
                            { return GetDeviceSynchModeInfo(id, record); });
}

// A nonzero output reads the output channel list, and zero the input one. Failures are skipped as
// in RefreshPerDevice.
win::DWORD CDrv::RefreshChannels(CChannelArray& channels, int output)
{
    channels.RemoveAll();

    _KIV_CHANNEL_ID_LISTS lists{};
    win::DWORD result = GetChannelLists(&lists);
    if (result != 0)
    {
        return result;
    }
    const bool isOutput = output != 0;
    const win::DWORD count = ChannelIdCount(lists, isOutput);
    const win::DWORD* ids = ChannelIds(lists, isOutput);
    win::DWORD firstFailure = 0;
    for (win::DWORD i = 0; i < count; ++i)
    {
        auto record = std::make_unique<_KIV_CHANNEL_PROPERTIES>();
        win::DWORD code = GetChannelProperties(&ids[i], record.get());
        if (code == 0)
        {
            channels.Add(std::move(record));
        }
        else if (firstFailure == 0)
        {
            firstFailure = code;
        }
    }
    return firstFailure;
}

// Every record is written even after a failure, and the first failing code is returned.
win::DWORD CDrv::WriteAllDeviceProperties()
{
    win::DWORD firstFailure = 0;
    for (int i = 0; i < m_Devices.GetSize(); ++i)
    {
        win::DWORD code = SetDeviceProperties(m_Devices.GetAt(i));
        if (code != 0 && firstFailure == 0)
        {
            firstFailure = code;
        }
    }
    return firstFailure;
}

win::DWORD CDrv::WriteAllSynchModes()
{
    win::DWORD firstFailure = 0;
    for (int i = 0; i < m_SynchModes.GetSize(); ++i)
    {
        const _KIV_DEVICE_SYNCH_MODE_INFO& info = *m_SynchModes.GetAt(i);
        // Only the device id and the chosen mode's type and ID are sent, not the list of offered
        // modes.
        const _KIV_DEVICE_SYNCH_MODE mode = {info.DeviceID, info.CurrentMode.Type, info.CurrentMode.ID};
        win::DWORD code = SetDeviceSynchMode(&mode);
        if (code != 0 && firstFailure == 0)
        {
            firstFailure = code;
        }
    }
    return firstFailure;
}

win::DWORD CDrv::GetIncludeDeviceNameFlag()
{
    return CKiv1394Driver::GetIncludeDeviceNameFlag(&m_uIncludeDeviceNameFlag);
}

win::DWORD CDrv::SetIncludeDeviceNameFlag()
{
    return CKiv1394Driver::SetIncludeDeviceNameFlag(&m_uIncludeDeviceNameFlag);
}

win::DWORD CDrv::GetDomainSynchMode()
{
    return CKiv1394Driver::GetDomainSynchMode(&m_DomainSynchModeInfo);
}

win::DWORD CDrv::SetDomainSynchMode()
{
    return CKiv1394Driver::SetDomainSynchMode(&m_DomainSynchModeInfo);
}

win::DWORD CDrv::GetSampleRateMode()
{
    return CKiv1394Driver::GetSampleRateMode(&m_uSampleRateMode);
}

win::DWORD CDrv::SetSampleRateMode()
{
    return CKiv1394Driver::SetSampleRateMode(m_uSampleRateMode);
}

win::DWORD CDrv::GetSampleRateInfo()
{
    return CKiv1394Driver::GetSampleRateInfo(&m_SampleRateInfo);
}

win::DWORD CDrv::SetSampleRate()
{
    return CKiv1394Driver::SetSampleRate(m_SampleRateInfo.CurrentSampleRate);
}

int CDrv::FindDevice(win::DWORD deviceId) const
{
    for (int i = 0; i < m_Devices.GetSize(); ++i)
    {
        if (m_Devices.GetAt(i)->DeviceID == deviceId)
        {
            return i;
        }
    }
    return -1;
}

// The index matches m_SynchModes only, which can differ from m_Devices after a failed read.
int CDrv::FindSynchModes(win::DWORD deviceId) const
{
    for (int i = 0; i < m_SynchModes.GetSize(); ++i)
    {
        if (m_SynchModes.GetAt(i)->DeviceID == deviceId)
        {
            return i;
        }
    }
    return -1;
}

// Both arrays come from separate reads of the device list. This confirms they are the same length
// and hold the same ids in the same order before FillList pairs them by index.
bool CDrv::SynchModesMatchDevices() const
{
    if (m_Devices.GetSize() != m_SynchModes.GetSize())
    {
        return false;
    }
    for (int i = 0; i < m_Devices.GetSize(); ++i)
    {
        if (m_Devices.GetAt(i)->DeviceID != m_SynchModes.GetAt(i)->DeviceID)
        {
            return false;
        }
    }
    return true;
}
