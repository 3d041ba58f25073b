/*
 * Drives converters that sit on a sound card through the system mixer API. Open creates the
 * CMixerAPI and Close closes it. GetNumConnections scans the card maker's mixer devices, keeps the
 * index of each one whose "Device ID" control names a converter model, and caches the count.
 * SelectConnection opens one of those devices and binds the member controls by short name on its
 * converter line, monitor-mixer source lines and adapter line. Service then refreshes the slow or
 * fast value block on each call, while GetConnectionDescription asks the card driver directly for
 * model and slot data.
 */
#include "converter_link/OndineMixer.h"

#include <cstdio>
#include <cstring>

#include "platform/base/Handles.h"
#include "platform/base/StringBounded.h"
#include "platform/time/Clock.h"
#include "platform/ui/MessageBox.h"

using namespace win;

namespace
{

// The "Device ID" control is read into a DWORD, so exactly four bytes are asked for.
constexpr DWORD DEVICE_ID_CONTROL_SIZE = sizeof(DWORD);

// Any other id, including the 0 left when the control is missing or unreadable, means the line is
// not a converter.
bool IsConverterModel(DWORD deviceId)
{
    return deviceId == DEVICE_ID_ONDINE_16 || deviceId == DEVICE_ID_ONDINE_8;
}

struct CardModelText
{
    WORD code;
    const char* text;
};

// Maps the card-model code from the driver's adapter info to display text; codes not listed here
// come out as "Unknown!".
constexpr CardModelText CARD_MODEL_TEXTS[] = {
    {CARD_MODEL_POLLUX_A, "Pollux-A"},    {CARD_MODEL_POLLUX_B, "Pollux-B"},
    {CARD_MODEL_POLLUX_C, "Pollux-C"},    {CARD_MODEL_CASTOR, "Tern Castor"},
    {CARD_MODEL_VEGA, "Tern Vega"},       {CARD_MODEL_VEGA_SRC, "Tern Vega-SRC"},
    {CARD_MODEL_VEGAE, "Tern VegaE"},     {CARD_MODEL_VEGAE_SRC, "Tern VegaE-SRC"},
    {CARD_MODEL_VEGAE_50, "Tern VegaE-50"},
};

const char* CardModelName(WORD code)
{
    for (const CardModelText& model : CARD_MODEL_TEXTS)
    {
        if (model.code == code)
        {
            return model.text;
        }
    }
    return "Unknown!";
}

// Receives the byte GetConnectionDescription takes from bits 24-31 of the converter identity.
const char* ConverterModelName(BYTE model)
{
    switch (model)
    {
    case DEVICE_ID_ONDINE_16:
        return "Ondine 16";
    case DEVICE_ID_ONDINE_8:
        return "Ondine 8";
    default:
        return "Unknown!";
    }
}

} // namespace

COndineMixer::COndineMixer() = default;

// Close only closes the mixer interface, so the interface object and the card handle are released
// here, after it.
COndineMixer::~COndineMixer()
{
    Close();
    delete m_pMixer;
    m_pMixer = nullptr;
    if (m_hCardDevice != nullptr)
    {
        CloseHandle(m_hCardDevice);
        m_hCardDevice = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The named controls

void COndineMixer::ConverterControls(NamedControl (&controls)[CONVERTER_CONTROL_COUNT])
{
    // Order matters: SelectConnection binds the first entry alone to check the model before
    // binding the rest, so "Device ID" must stay first. The entries point into this object and are
    // valid only while it lives.
    NamedControl table[CONVERTER_CONTROL_COUNT] = {
        {"Device ID", &m_DeviceID},
        {"Serial Number", &m_SerialNumber},
        {"PCB Rev", &m_PCBRev},
        {"Firmware Rev", &m_FirmwareRev},
        {"VS1 Device ID", &m_VSlotDeviceID},
        {"VS1 PCB Rev", &m_VSlotPCBRev},
        {"VS1 FW Rev", &m_VSlotFirmwareRev},
        {"TrimAIn14", &m_Trim[0]},
        {"TrimAIn58", &m_Trim[1]},
        {"TrimAIn912", &m_Trim[2]},
        {"TrimAIn1316", &m_Trim[3]},
        {"TrimAOut14", &m_Trim[4]},
        {"TrimAOut58", &m_Trim[5]},
        {"TrimAOut912", &m_Trim[6]},
        {"TrimAOut1316", &m_Trim[7]},
        {"Current Source", &m_CurrentSource},
        {"PHEnable", &m_PhaseHold},
        {"Rate Select", &m_RateSelect},
        {"FPAOutSource", &m_AnalogOutSource},
        {"FPDOutSource", &m_DigitalOutSource},
        {"WideWireIn", &m_DualWireIn},
        {"WideWireOut", &m_DualWireOut},
        {"FPMeterSource", &m_MeterSource},
        {"VSlotOutSource", &m_VSlotOutSource},
        {"Fast Controls", &m_FastControlsControl},
        {"Slow Controls", &m_SlowControlsControl},
    };
    std::memcpy(controls, table, sizeof(table));
}

void COndineMixer::OutputControls(std::size_t output, NamedControl (&controls)[OUTPUT_CONTROL_COUNT])
{
    // output selects the element of each per-output array; callers pass 0 to MIXER_OUTPUT_COUNT -
    // 1.
    NamedControl table[OUTPUT_CONTROL_COUNT] = {
        {"SourceA", &m_SourceA[output]}, {"SourceB", &m_SourceB[output]}, {"VolumeA", &m_VolumeA[output]},
        {"VolumeB", &m_VolumeB[output]}, {"MuteA", &m_MuteA[output]},     {"MuteB", &m_MuteB[output]},
    };
    std::memcpy(controls, table, sizeof(table));
}

void COndineMixer::AdapterControls(NamedControl (&controls)[ADAPTER_CONTROL_COUNT])
{
    NamedControl table[ADAPTER_CONTROL_COUNT] = {
        {"PreferredSource", &m_AdapterPreferredSource}, {"WideWireIn", &m_AdapterWideWireIn},
        {"WideWireOut", &m_AdapterWideWireOut},         {"PHEnable", &m_AdapterPhaseHold},
        {"DigIn1Status", &m_AdapterDigIn1Status},
    };
    std::memcpy(controls, table, sizeof(table));
}

// Walks the same three tables that binding uses, so every listed control is unbound whether or not
// it was bound before.
void COndineMixer::UnbindControls()
{
    NamedControl converter[CONVERTER_CONTROL_COUNT];
    ConverterControls(converter);
    for (NamedControl& named : converter)
    {
        named.control->Unbind();
    }
    for (std::size_t output = 0; output < MIXER_OUTPUT_COUNT; ++output)
    {
        NamedControl controls[OUTPUT_CONTROL_COUNT];
        OutputControls(output, controls);
        for (NamedControl& named : controls)
        {
            named.control->Unbind();
        }
    }
    NamedControl adapter[ADAPTER_CONTROL_COUNT];
    AdapterControls(adapter);
    for (NamedControl& named : adapter)
    {
        named.control->Unbind();
    }
}

// Each control whose short name is found among the line controls loaded last is bound to line. A
// name not found leaves its control untouched, which after UnbindControls means unbound. Every
// shown call sits between LoadLineControls and FreeLineControls.
void COndineMixer::BindLineControls(const MIXERLINEA& line, const NamedControl* controls, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        MIXERCONTROLA record{};
        if (m_pMixer->FindControl(controls[i].shortName, &record))
        {
            controls[i].control->Bind(m_pMixer, &line, &record);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Link

WORD COndineMixer::Open()
{
    if (m_pMixer != nullptr)
    {
        // Opening again starts from a fresh mixer interface; the old one must not leak.
        Close();
        UnbindControls();
        delete m_pMixer;
        m_pMixer = nullptr;
    }
    // With no mixer device at all, Open fails and leaves m_pMixer null, which GetNumConnections
    // and SelectConnection then refuse.
    m_pMixer = new CMixerAPI;
    if (m_pMixer->GetNumDevs() == 0)
    {
        delete m_pMixer;
        m_pMixer = nullptr;
        return RESULT_FAILED;
    }
    m_ucConnectionStatus = CONNECTION_STATUS_CONNECTED;
    return RESULT_OK;
}

WORD COndineMixer::Close()
{
    if (m_pMixer != nullptr)
    {
        m_pMixer->Close();
    }
    // The status drops to disconnected even when no mixer interface exists.
    m_ucConnectionStatus = CONNECTION_STATUS_DISCONNECTED;
    return RESULT_OK;
}

WORD COndineMixer::GetConnectionStatus(BYTE* status)
{
    *status = m_ucConnectionStatus;
    return RESULT_OK;
}

WORD COndineMixer::GetNumConnections(WORD* count)
{
    *count = 0;
    // Only a nonzero count is cached, so a scan that found no converter runs again on the next
    // call.
    if (m_pMixer == nullptr)
    {
        return RESULT_FAILED;
    }
    // The scan opens every mixer device of the system, so a count once found is kept.
    if (m_wNumConnections != 0)
    {
        *count = m_wNumConnections;
        return RESULT_OK;
    }

    WORD listed = 0;
    const UINT devices = m_pMixer->GetNumDevs();
    for (UINT device = 0; device < devices; ++device)
    {
        MIXERCAPSA caps{};
        // Only devices reporting the card's manufacturer id are opened.
        if (m_pMixer->GetDevCaps(device, &caps, sizeof(MIXERCAPSA)) != MMSYSERR_NOERROR ||
            caps.wMid != CARD_MANUFACTURER_ID)
        {
            continue;
        }
        if (m_pMixer->Open(device, 0, 0, 0) != MMSYSERR_NOERROR)
        {
            continue;
        }
        MIXERLINEA line{};
        if (m_pMixer->GetLineIDByType(MIXERLINE_COMPONENTTYPE_DST_LINE, &line))
        {
            DWORD deviceId = 0;
            m_pMixer->LoadLineControls(&line);
            MIXERCONTROLA record{};
            if (m_pMixer->FindControl("Device ID", &record))
            {
                CMixerControl control;
                control.Bind(m_pMixer, &line, &record);
                // If the read fails, deviceId stays 0 and IsConverterModel rejects the device.
                control.GetValue(&deviceId, DEVICE_ID_CONTROL_SIZE);
            }
            // Converters beyond CARD_MAX_CONNECTIONS are skipped, so the index list never
            // overflows.
            if (IsConverterModel(deviceId) && listed < CARD_MAX_CONNECTIONS)
            {
                m_dwMixerDeviceIndex[listed++] = device;
            }
            m_pMixer->FreeLineControls();
        }
        // Each scanned device is closed again, leaving the mixer free for SelectConnection.
        m_pMixer->Close();
    }
    m_wNumConnections = listed;
    *count = listed;
    return RESULT_OK;
}

WORD COndineMixer::SelectConnection(WORD index)
{
    if (m_pMixer == nullptr)
    {
        return RESULT_FAILED;
    }
    // Only a listed connection has a mixer device index; another index would read past the
    // list, so it is refused before the current connection is given up.
    if (index >= m_wNumConnections)
    {
        return RESULT_OUT_OF_RANGE;
    }
    Close();
    // A control the new connection lacks must not keep the record of the old one.
    UnbindControls();
    // The index is recorded before the open, so GetSelectedConnection reports it even if a step
    // below fails.
    m_wSelectedConnection = index;

    if (m_pMixer->Open(m_dwMixerDeviceIndex[index], 0, 0, 0) != MMSYSERR_NOERROR)
    {
        return RESULT_FAILED;
    }
    MIXERLINEA converter{};
    if (!m_pMixer->GetLineIDByType(MIXERLINE_COMPONENTTYPE_DST_LINE, &converter))
    {
        m_pMixer->Close();
        return RESULT_FAILED;
    }

    m_pMixer->LoadLineControls(&converter);
    NamedControl controls[CONVERTER_CONTROL_COUNT];
    ConverterControls(controls);
    DWORD deviceId = 0;
    // Only "Device ID" is bound here. If it reads a value other than the two converter models, the
    // device is closed and the call fails before any other control is bound.
    BindLineControls(converter, controls, 1);
    m_DeviceID.GetValue(&deviceId, DEVICE_ID_CONTROL_SIZE);
    if (!IsConverterModel(deviceId))
    {
        m_pMixer->Close();
        return RESULT_FAILED;
    }
    BindLineControls(converter, controls + 1, CONVERTER_CONTROL_COUNT - 1);
    m_pMixer->FreeLineControls();

    // Source lines 32-63 carry the monitor mixer of outputs 0-31.
    for (DWORD source = MIXER_OUTPUT_COUNT;
         source < 2u * MIXER_OUTPUT_COUNT && source < converter.cConnections; ++source)
    {
        MIXERLINEA line{};
        line.cbStruct = sizeof(MIXERLINEA);
        line.dwDestination = converter.dwLineID;
        line.dwSource = source;
        if (m_pMixer->GetLineInfo(&line, MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
        {
            continue;
        }
        if (m_pMixer->LoadLineControls(&line))
        {
            NamedControl outputs[OUTPUT_CONTROL_COUNT];
            OutputControls(source - MIXER_OUTPUT_COUNT, outputs);
            // Bound with the converter line's channel count, as the driver expects.
            BindLineControls(converter, outputs, OUTPUT_CONTROL_COUNT);
        }
        // Runs whether or not loading succeeded, so each source line starts from a freed control
        // list.
        m_pMixer->FreeLineControls();
    }

    MIXERLINEA adapter{};
    // The adapter is the destination line of undefined type. If it is missing, the user is told in
    // a message box.
    if (!m_pMixer->GetLineIDByType(MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, &adapter))
    {
        MixerMessageBox("m_pMixer->GetLineIDByType 'Adapter' Failed!", "COndineMixer",
                        MB_OK | MB_ICONWARNING);
        return RESULT_FAILED;
    }
    m_pMixer->LoadLineControls(&adapter);
    NamedControl adapterControls[ADAPTER_CONTROL_COUNT];
    AdapterControls(adapterControls);
    BindLineControls(adapter, adapterControls, ADAPTER_CONTROL_COUNT);
    m_pMixer->FreeLineControls();

    m_ucConnectionStatus = CONNECTION_STATUS_CONNECTED;
    return RESULT_OK;
}

WORD COndineMixer::GetSelectedConnection(WORD* index)
{
    *index = m_wSelectedConnection;
    return RESULT_OK;
}

WORD COndineMixer::GetConnectionType(WORD* type)
{
    *type = CONNECTION_TYPE_CARD;
    return RESULT_OK;
}

WORD COndineMixer::Service()
{
    // Each call does exactly one of two reads. The slow block is read once the period has passed
    // since the last slow read, otherwise the fast block. For example, with a 500 ms period and
    // the last slow read at 1000, a call at 1500 reads the slow block and moves the mark to 1500.
    const long now = ProcessClock();
    if (now - m_lLastSlowRead >= CARD_SLOW_READ_PERIOD_MS)
    {
        m_lLastSlowRead = static_cast<LONG>(now);
        // Not cleared first: a failed read keeps the last values the driver gave.
        m_SlowControlsControl.GetValue(&m_SlowControls, sizeof(m_SlowControls));
    }
    else
    {
        // Cleared first: a failed read lets the meters fall to 0.
        std::memset(&m_FastControls, 0, sizeof(m_FastControls));
        m_FastControlsControl.GetValue(&m_FastControls, sizeof(m_FastControls));
    }
    return RESULT_OK;
}

WORD COndineMixer::GetConnectionDescription(WORD index, char* text, int size)
{
    if (text == nullptr || size <= 0)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // Cleared before the range check, so the caller gets an empty string from every failure below.
    std::memset(text, 0, static_cast<std::size_t>(size));
    if (index >= m_wNumConnections)
    {
        return RESULT_OUT_OF_RANGE;
    }
    const DWORD deviceIndex = m_dwMixerDeviceIndex[index];
    // Opened for this call only and closed on both paths below; m_hCardDevice is not used here.
    HANDLE device = OpenCardDevice(deviceIndex);
    if (device == nullptr)
    {
        return RESULT_FAILED;
    }
    CARD_ADAPTER_INFO info{};
    info.dwDeviceIndex = deviceIndex;
    DWORD bytes = 0;
    if (!DeviceIoControl(device, IOCTL_CARD_GET_ADAPTER_INFO, &info, sizeof(info), &info, sizeof(info),
                         &bytes, nullptr))
    {
        MixerMessageBox("Unable to retrieve the Ondine information!",
                        "COndineMixer::GetConnectionDescription", MB_OK | MB_ICONWARNING);
        CloseHandle(device);
        return RESULT_FAILED;
    }
    CloseHandle(device);

    const char* card = CardModelName(info.wCardModel);
    // The converter model is carried in the top byte of the identity.
    const char* converter = ConverterModelName(static_cast<BYTE>(info.dwConverterIdentity >> 24));
    // The edition comes from the selected connection's slow block, whichever index is asked.
    BYTE flag = 0;
    const char* edition = "";
    // XR wins when both flags report 1, and any other flag value or a failed query gives no
    // suffix.
    if (IsXR(&flag) == RESULT_OK && flag == 1)
    {
        edition = "/XR";
    }
    else if (IsQS(&flag) == RESULT_OK && flag == 1)
    {
        edition = "/QS";
    }

    char name[64];
    FormatBounded(name, sizeof(name), "%s%s", converter, edition);
    char place[64];
    // Slot 0 is taken as no slot number, so bus and device are given instead, e.g. "Ondine 8/QS on
    // Tern Vega at Bus 2, Device 5".
    if (info.dwPciSlot != 0)
    {
        FormatBounded(place, sizeof(place), " in PCI Slot %d", static_cast<int>(info.dwPciSlot));
    }
    else
    {
        FormatBounded(place, sizeof(place), " at Bus %d, Device %d", static_cast<int>(info.wPciBus),
                      static_cast<int>(info.wPciDevice));
    }
    FormatBounded(text, static_cast<std::size_t>(size), "%s on %s%s", name, card, place);
    return RESULT_OK;
}

// Always false for the card transport.
bool COndineMixer::HasExtendedMixer()
{
    return false;
}
