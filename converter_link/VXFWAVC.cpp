/*
 * Opens and drives the VX-FW card through two driver objects. Open builds a device-information
 * list, opens the interface at the given index with m_KivCtrl, opens m_KivDriver, and stores the
 * device id found at the same index in the driver's device list. It also renames every listed
 * device. The rate and sync-source calls go through m_KivDriver. The sync-source calls depend on
 * m_uDeviceID, so Open has to succeed before they are used. Sync-mode changes are bracketed by
 * BeginConfigChange and EndConfigChange. A refusal caused by active devices is shown to the user
 * in a message box.
 */
#include "converter_link/VXFWAVC.h"

#include <string>

#include "driver_client/CopyStringBounded.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/devices/SetupApi.h"
#include "platform/ui/MessageBox.h"

bool CVXFWAVC::Open(win::DWORD index)
{
    win::HDEVINFO deviceList = CKivCtrl::CreateDeviceList(&KIV_DRIVER_GUID);
    if (deviceList == nullptr)
    {
        LINK_TRACE("CKivCtrl::CreateDeviceList FAILED!\n");
        return false;
    }
    // The index selects an interface within deviceList, and any nonzero result counts as failure.
    win::DWORD result = m_KivCtrl.Open(index, deviceList, &KIV_DRIVER_GUID);
    // Nothing uses the list once the interface is open.
    win::SetupDiDestroyDeviceInfoList(deviceList);
    if (result != 0)
    {
        LINK_TRACE("m_KivCtrl.Open FAILED!\n");
        return false;
    }
    if (m_KivDriver.Open() != 0)
    {
        LINK_TRACE("m_KivDriver.Open FAILED!\n");
        return false;
    }
    // The returns below leave both m_KivCtrl and m_KivDriver open; they are closed when the object
    // is destroyed.
    m_uDeviceIndex = index;

    _KIV_DEVICE_ID_LIST list{};
    if (m_KivDriver.GetDeviceList(&list) != 0)
    {
        return false;
    }
    win::DWORD count = DeviceIdCount(list);
    // If the driver lists fewer devices than the interfaces suggest, for example two devices and
    // index 2, Open fails here.
    if (count == 0 || index >= count)
    {
        return false;
    }
    m_uDeviceID = list.DeviceIDs[index];

    // Every device on the driver's list is named, not only the card.
    for (win::DWORD i = 0; i < count; ++i)
    {
        _KIV_DEVICE_PROPERTIES properties{};
        win::DWORD id = list.DeviceIDs[i];
        // The id is passed in through a local copy. A device whose properties cannot be read keeps
        // its name and is skipped.
        if (m_KivDriver.GetDeviceProperties(&id, &properties) != 0)
        {
            continue;
        }
        CopyStringBounded(properties.Name, VXFW_DEVICE_NAME, sizeof properties.Name);
        // A failed rename is only traced; Open still returns true.
        if (m_KivDriver.SetDeviceProperties(&properties) != 0)
        {
            LINK_TRACE("Unable to SetDeviceProperties\n");
        }
    }
    return true;
}

bool CVXFWAVC::Close()
{
    LINK_TRACE("CVXFWAVC::Close\n");
    m_KivCtrl.Close();
    m_KivDriver.Close();
    return true;
}

bool CVXFWAVC::GetSampleRate(win::DWORD* rate)
{
    _KIV_SAMPLE_RATE_INFO info{};
    // On failure *rate is left untouched.
    if (m_KivDriver.GetSampleRateInfo(&info) != 0)
    {
        return false;
    }
    *rate = info.CurrentSampleRate;
    return true;
}

bool CVXFWAVC::SetSampleRate(win::DWORD rate)
{
    win::DWORD result = m_KivDriver.SetSampleRate(rate);
    if (result == 0)
    {
        return true;
    }
    // Only the device-in-use code shows a warning box. Every other error returns false silently.
    if (result == KIV_ERR_DEVICE_IN_USE)
    {
        win::MessageBox(nullptr, "Cannot change Sample Rate with Active Devices!", VXFW_MESSAGE_CAPTION,
                        win::MB_ICONWARNING | win::MB_OK);
    }
    return false;
}

bool CVXFWAVC::GetSyncSource(win::BYTE* type)
{
    _KIV_DEVICE_SYNCH_MODE_INFO info{};
    win::DWORD id = m_uDeviceID;
    if (m_KivDriver.GetDeviceSynchModeInfo(&id, &info) != 0)
    {
        return false;
    }
    *type = static_cast<win::BYTE>(info.CurrentMode.Type & 0xFF);
    return true;
}

bool CVXFWAVC::SetSyncSource(win::BYTE type)
{
    _KIV_ACTIVE_DEVICE_COUNTS counts{};
    if (m_KivDriver.GetActiveDeviceCounts(&counts) != 0)
    {
        return false;
    }
    // Either of the first two active counts being nonzero refuses the change before any
    // configuration change is started.
    if (counts.ActiveCounts[0] != 0 || counts.ActiveCounts[1] != 0)
    {
        LINK_TRACE("Cannot change Sync Source with Active Devices\n");
        win::MessageBox(nullptr, "Cannot change Sync Source with Active Devices!", VXFW_MESSAGE_CAPTION,
                        win::MB_ICONERROR | win::MB_OK);
        return false;
    }

    _KIV_DOMAIN_SYNCH_MODE_INFO domain{};
    if (m_KivDriver.GetDomainSynchMode(&domain) != 0)
    {
        return false;
    }
    LINK_TRACE("DomainSyncModeInfo: DomainSynchMode [%lu] ClockMasterDeviceID [%lu]\n",
               static_cast<unsigned long>(domain.DomainSynchMode), static_cast<unsigned long>(domain.ClockMasterDeviceID));
    if (domain.DomainSynchMode != DomainSynch_External)
    {
        // The card becomes the clock master. A domain that is already external is left alone,
        // whichever device masters it.
        _KIV_DOMAIN_SYNCH_MODE_INFO external{};
        external.DomainSynchMode = DomainSynch_External;
        external.ClockMasterDeviceID = m_uDeviceID;
        // A failed domain change is only traced, and the device mode is still attempted after it.
        m_KivDriver.BeginConfigChange();
        if (m_KivDriver.SetDomainSynchMode(&external) != 0)
        {
            LINK_TRACE("Unable to SetDomainSynchMode\n");
        }
        m_KivDriver.EndConfigChange();
    }

    // The mode table is read after the domain change, so it reflects the domain as it now stands.
    _KIV_DEVICE_SYNCH_MODE_INFO info{};
    win::DWORD id = m_uDeviceID;
    if (m_KivDriver.GetDeviceSynchModeInfo(&id, &info) != 0)
    {
        return false;
    }
    win::DWORD modeCount = SynchModeCount(info);
    for (win::DWORD i = 0; i < modeCount; ++i)
    {
        const _KIV_SYNCH_MODE& mode = info.Modes[i];
        // Several modes can share a type. Each one is tried in table order until a set succeeds.
        if (mode.Type != type)
        {
            continue;
        }
        // Only types are compared. If the current mode already has this type, true is returned
        // without any request, even when its ID differs.
        if (mode.Type == info.CurrentMode.Type)
        {
            return true;
        }
        LINK_TRACE("Set Sync Source to %d %s\n", static_cast<int>(mode.Type), FieldString(mode.Name).c_str());
        _KIV_DEVICE_SYNCH_MODE request{};
        request.DeviceID = info.DeviceID;
        request.Type = mode.Type;
        request.ID = mode.ID;
        m_KivDriver.BeginConfigChange();
        win::DWORD result = m_KivDriver.SetDeviceSynchMode(&request);
        // The bracket is closed whatever the set returned. A refused set moves on to the next mode
        // of the same type.
        m_KivDriver.EndConfigChange();
        if (result == 0)
        {
            return true;
        }
    }
    // Reached when no mode has the type or every attempt was refused.
    return false;
}
