/*
 * Simulates one mixer device from a tree of line and control specs. The constructor flattens
 * destination and source lines into one list and numbers the controls from 1 in line order; Line
 * and Control records point into m_spec, so the spec must not change afterwards. Each mixer call
 * takes the device mutex, advances virtual time by the call time, checks the injected faults,
 * fills the caller's structures and adds one log entry. Each fault counts down once per call it
 * fails, and a negative count never runs out.
 */
#include "sim/pci_card/SimMixerDevice.h"

#include <cstring>

#include "platform/time/Clock.h"
#include "platform/time/Waiting.h"

namespace sim
{

using namespace win;

namespace
{

// Destination d gets line ID d; a source puts its source index in the high 16 bits and its
// destination in the low ones, so source 2 of destination 1 is 0x00020001.
constexpr DWORD DESTINATION_LINE_ID_BASE = 0;

// Zero-fills the field and copies at most width - 1 bytes, so the text always ends in a null; with
// width 16 a 20-character name keeps its first 15. The width must be at least 1.
void CopyName(CHAR* field, std::size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(field, text.data(), n);
}

// A control with item names is a list (multiple-item) control.
bool IsList(const SimControlSpec& spec)
{
    return !spec.items.empty();
}
// A nonzero custom size marks a control that exchanges raw custom data instead of a value.
bool IsCustom(const SimControlSpec& spec)
{
    return spec.customSize != 0;
}

} // namespace

void PassVirtualTime(Micros micros)
{
    Clock& clock = GetClock();
    // Nothing happens for a zero call time or when the clock is not virtual.
    if (micros == 0 || !clock.IsVirtual())
    {
        return;
    }
    // Moved without running scheduled actions: the caller may hold the device layer's locks.
    // They run at the caller's next wait, as the work of a thread that was busy in the driver.
    clock.AdvanceTo(clock.Now() + micros);
    NotifySignal();
}

SimMixerDevice::SimMixerDevice(SimMixerDeviceSpec spec, std::shared_ptr<RequestLog> log)
    : m_spec(std::move(spec)), m_log(std::move(log))
{
    for (std::size_t d = 0; d < m_spec.destinations.size(); ++d)
    {
        const SimLineSpec& dst = m_spec.destinations[d];
        // Destinations go in first, so m_lines[d] is destination d, which the DESTINATION query in
        // GetLineInfo relies on; each destination's connection count is its number of sources.
        m_lines.push_back(Line{&dst, static_cast<DWORD>(d), 0, false,
                               DESTINATION_LINE_ID_BASE | static_cast<DWORD>(d),
                               static_cast<DWORD>(dst.sources.size())});
    }
    for (std::size_t d = 0; d < m_spec.destinations.size(); ++d)
    {
        const SimLineSpec& dst = m_spec.destinations[d];
        for (std::size_t s = 0; s < dst.sources.size(); ++s)
        {
            m_lines.push_back(Line{&dst.sources[s], static_cast<DWORD>(d), static_cast<DWORD>(s), true,
                                   (static_cast<DWORD>(s) << 16) | static_cast<DWORD>(d), 0});
        }
    }
    // IDs start at 1 so that 0 can mean no control and FindControl can map ID n to m_controls[n -
    // 1]; two controls on destination 0 and one on its source get 1, 2 and 3.
    DWORD nextId = 1;
    for (std::size_t l = 0; l < m_lines.size(); ++l)
    {
        for (const SimControlSpec& control : m_lines[l].spec->controls)
        {
            m_controls.push_back(Control{&control, l, nextId++});
        }
    }
}

void SimMixerDevice::FailDevCaps(MMRESULT code, int times)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier fault of this kind; the fault carries no line restriction.
    m_devCapsFault = Fault{times, code, ""};
}

void SimMixerDevice::FailOpen(MMRESULT code, int times)
{
    std::lock_guard lock(m_mutex);
    m_openFault = Fault{times, code, ""};
}

void SimMixerDevice::FailLineControls(MMRESULT code, int times)
{
    std::lock_guard lock(m_mutex);
    m_lineControlsFault = Fault{times, code, ""};
}

void SimMixerDevice::FailControlReads(const std::string& control, MMRESULT code, int times,
                                      const std::string& lineShortName)
{
    std::lock_guard lock(m_mutex);
    // Keyed by the control's short name, so a second call replaces the first; an empty line name
    // matches that control on every line.
    m_readFaults[control] = Fault{times, code, lineShortName};
}

void SimMixerDevice::FailControlWrites(const std::string& control, MMRESULT code, int times,
                                       const std::string& lineShortName)
{
    std::lock_guard lock(m_mutex);
    m_writeFaults[control] = Fault{times, code, lineShortName};
}

void SimMixerDevice::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_devCapsFault = {};
    m_openFault = {};
    m_lineControlsFault = {};
    m_readFaults.clear();
    m_writeFaults.clear();
}

int SimMixerDevice::OpenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount;
}

// Returns the first match in line order, or 0 when no control has that name on that line.
DWORD SimMixerDevice::ControlId(const std::string& lineShortName, const std::string& control) const
{
    for (const Control& c : m_controls)
    {
        if (c.spec->shortName == control && m_lines[c.line].spec->shortName == lineShortName)
        {
            return c.id;
        }
    }
    return 0;
}

// A count of 0 means no fault; a positive count falls by one per failed call, and a negative one
// fails every call. The code is written only when the result is true.
bool SimMixerDevice::Take(Fault& fault, MMRESULT& code)
{
    if (fault.remaining == 0)
    {
        return false;
    }
    if (fault.remaining > 0)
    {
        --fault.remaining;
    }
    code = fault.code;
    return true;
}

bool SimMixerDevice::TakeControlFault(std::map<std::string, Fault>& faults, const Control& control,
                                      MMRESULT& code)
{
    auto it = faults.find(control.spec->shortName);
    if (it == faults.end())
    {
        return false;
    }
    // A fault tied to a line only applies to the control of that name on that line.
    if (!it->second.line.empty() && it->second.line != m_lines[control.line].spec->shortName)
    {
        return false;
    }
    return Take(it->second, code);
}

void SimMixerDevice::Log(UINT device, const std::string& operation, const std::string& control,
                         std::vector<DWORD> values, MMRESULT result)
{
    // Without a log the call still runs; only the entry is skipped.
    if (!m_log)
    {
        return;
    }
    CardLogEntry entry;
    entry.time = GetClock().Now();
    entry.kind = CardRequestKind::MixerCall;
    entry.source = "mixer " + std::to_string(device);
    entry.operation = operation;
    entry.control = control;
    entry.device = device;
    entry.values = std::move(values);
    entry.result = result;
    m_log->Add(std::move(entry));
}

// Called with the device mutex held, which is why PassVirtualTime moves the clock without running
// scheduled actions.
void SimMixerDevice::PassCallTime() const
{
    PassVirtualTime(m_callTime);
}

const SimMixerDevice::Line* SimMixerDevice::FindLine(DWORD lineId) const
{
    for (const Line& line : m_lines)
    {
        if (line.lineId == lineId)
        {
            return &line;
        }
    }
    return nullptr;
}

const SimMixerDevice::Control* SimMixerDevice::FindControl(DWORD controlId) const
{
    if (controlId == 0 || controlId > m_controls.size())
    {
        return nullptr;
    }
    return &m_controls[controlId - 1];
}

void SimMixerDevice::FillLine(const Line& line, MIXERLINEA& out) const
{
    // The caller's cbStruct survives; every other field is cleared before filling.
    DWORD cbStruct = out.cbStruct;
    std::memset(&out, 0, sizeof(out));
    out.cbStruct = cbStruct;
    out.dwDestination = line.destination;
    out.dwSource = line.source;
    out.dwLineID = line.lineId;
    // Every line reports itself active; source lines also carry the source flag.
    out.fdwLine = MIXERLINE_LINEF_ACTIVE | (line.isSource ? MIXERLINE_LINEF_SOURCE : 0);
    out.dwComponentType = line.spec->componentType;
    out.cChannels = line.spec->channels;
    out.cConnections = line.connections;
    out.cControls = static_cast<DWORD>(line.spec->controls.size());
    CopyName(out.szShortName, sizeof(out.szShortName), line.spec->shortName);
    CopyName(out.szName, sizeof(out.szName), line.spec->name);
    out.Target.dwType = line.spec->targetType;
    out.Target.wMid = m_spec.manufacturerId;
    out.Target.wPid = m_spec.productId;
    out.Target.vDriverVersion = m_spec.driverVersion;
    CopyName(out.Target.szPname, sizeof(out.Target.szPname), m_spec.name);
}

void SimMixerDevice::FillControl(const Control& control, MIXERCONTROLA& out) const
{
    const SimControlSpec& spec = *control.spec;
    std::memset(&out, 0, sizeof(out));
    out.cbStruct = sizeof(MIXERCONTROLA);
    out.dwControlID = control.id;
    out.dwControlType = spec.type;
    // A list control gets the multiple flag and its item count.
    out.fdwControl = spec.flags | (IsList(spec) ? MIXERCONTROL_CONTROLF_MULTIPLE : 0);
    out.cMultipleItems = static_cast<DWORD>(spec.items.size());
    CopyName(out.szShortName, sizeof(out.szShortName), spec.shortName);
    CopyName(out.szName, sizeof(out.szName), spec.name);
    if (IsList(spec))
    {
        out.Bounds.dwMinimum = 0;
        // A list's bounds run over item indices, so three items give 0 to 2.
        out.Bounds.dwMaximum = static_cast<DWORD>(spec.items.size() - 1);
    }
    else
    {
        out.Bounds.dwMinimum = spec.minimum;
        out.Bounds.dwMaximum = spec.maximum;
    }
    // Custom size and step count share the Metrics union, so only one of them is set.
    if (IsCustom(spec))
    {
        out.Metrics.cbCustomData = spec.customSize;
    }
    else
    {
        out.Metrics.cSteps = spec.steps;
    }
}

MMRESULT SimMixerDevice::GetDevCaps(UINT device, MIXERCAPSA& caps)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    MMRESULT result = MMSYSERR_NOERROR;
    // On an injected fault the caller's caps are left untouched.
    if (!Take(m_devCapsFault, result))
    {
        std::memset(&caps, 0, sizeof(caps));
        caps.wMid = m_spec.manufacturerId;
        caps.wPid = m_spec.productId;
        caps.vDriverVersion = m_spec.driverVersion;
        CopyName(caps.szPname, sizeof(caps.szPname), m_spec.name);
        caps.cDestinations = static_cast<DWORD>(m_spec.destinations.size());
    }
    Log(device, "GetDevCaps", "", {}, result);
    return result;
}

MMRESULT SimMixerDevice::Open(UINT device)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    MMRESULT result = MMSYSERR_NOERROR;
    if (!Take(m_openFault, result))
    {
        // A failed open is not counted.
        ++m_openCount;
    }
    Log(device, "Open", "", {}, result);
    return result;
}

void SimMixerDevice::Close(UINT device)
{
    std::lock_guard lock(m_mutex);
    // Close never fails and no call time passes; extra closes leave the count at 0.
    if (m_openCount > 0)
    {
        --m_openCount;
    }
    Log(device, "Close", "", {}, MMSYSERR_NOERROR);
}

MMRESULT SimMixerDevice::GetLineInfo(UINT device, MIXERLINEA& line, DWORD query)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    const Line* found = nullptr;
    switch (query)
    {
    case MIXER_GETLINEINFOF_DESTINATION:
        // An index past the destinations finds nothing and the call returns MIXERR_INVALLINE.
        if (line.dwDestination < m_spec.destinations.size())
        {
            found = &m_lines[line.dwDestination];
        }
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        for (const Line& l : m_lines)
        {
            // Only source lines match, by both destination and source index.
            if (l.isSource && l.destination == line.dwDestination && l.source == line.dwSource)
            {
                found = &l;
                break;
            }
        }
        break;
    case MIXER_GETLINEINFOF_LINEID:
        found = FindLine(line.dwLineID);
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        // The first line in order with that component type wins, so a destination is found before
        // any source.
        for (const Line& l : m_lines)
        {
            if (l.spec->componentType == line.dwComponentType)
            {
                found = &l;
                break;
            }
        }
        break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
        for (const Line& l : m_lines)
        {
            // An undefined target type never matches, even on lines whose own target type is
            // undefined.
            if (line.Target.dwType != MIXERLINE_TARGETTYPE_UNDEFINED &&
                l.spec->targetType == line.Target.dwType)
            {
                found = &l;
                break;
            }
        }
        break;
    default:
        break;
    }
    // An unknown query finds nothing and returns MIXERR_INVALLINE.
    MMRESULT result = found ? MMSYSERR_NOERROR : MIXERR_INVALLINE;
    std::string name = found ? found->spec->shortName : "";
    if (found)
    {
        FillLine(*found, line);
    }
    Log(device, "GetLineInfo", name, {query}, result);
    return result;
}

MMRESULT SimMixerDevice::GetLineControls(UINT device, MIXERLINECONTROLSA& request, DWORD query)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    MMRESULT result = MMSYSERR_NOERROR;
    std::string lineName;
    auto fillAt = [&](DWORD index, const Control& control)
    {
        // Records are stepped by the caller's cbmxctrl, not by sizeof(MIXERCONTROLA).
        auto* record = reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(request.pamxctrl) +
                                                        static_cast<std::size_t>(index) * request.cbmxctrl);
        FillControl(control, *record);
    };
    // The injected fault is checked before any lookup, so it fails even for unknown IDs.
    if (Take(m_lineControlsFault, result))
    {
        // Injected failure: nothing is filled.
    }
    else if (query == MIXER_GETLINECONTROLSF_ONEBYID)
    {
        const Control* control = FindControl(request.dwControlID);
        if (!control)
        {
            result = MIXERR_INVALCONTROL;
        }
        else
        {
            request.dwLineID = m_lines[control->line].lineId;
            lineName = m_lines[control->line].spec->shortName;
            fillAt(0, *control);
        }
    }
    else
    {
        const Line* line = FindLine(request.dwLineID);
        if (!line)
        {
            result = MIXERR_INVALLINE;
        }
        else
        {
            lineName = line->spec->shortName;
            std::size_t lineIndex = static_cast<std::size_t>(line - m_lines.data());
            if (query == MIXER_GETLINECONTROLSF_ALL)
            {
                // The caller must ask for exactly the line's control count; for a line with 3
                // controls a cControls of 2 gives MMSYSERR_INVALPARAM and nothing is filled.
                if (request.cControls != line->spec->controls.size())
                {
                    result = MMSYSERR_INVALPARAM;
                }
                else
                {
                    DWORD n = 0;
                    for (const Control& control : m_controls)
                    {
                        if (control.line == lineIndex)
                        {
                            fillAt(n++, control);
                        }
                    }
                }
            }
            else
            {
                // Every query other than ONEBYID and ALL is treated as by type: the first control
                // of that type on the line, or MIXERR_INVALCONTROL.
                result = MIXERR_INVALCONTROL;
                for (const Control& control : m_controls)
                {
                    if (control.line == lineIndex && control.spec->type == request.dwControlType)
                    {
                        request.dwControlID = control.id;
                        fillAt(0, control);
                        result = MMSYSERR_NOERROR;
                        break;
                    }
                }
            }
        }
    }
    Log(device, "GetLineControls", lineName, {query}, result);
    return result;
}

MMRESULT SimMixerDevice::GetControlDetails(UINT device, MIXERCONTROLDETAILS& details, DWORD query)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    const Control* control = FindControl(details.dwControlID);
    if (!control)
    {
        Log(device, "GetControlDetails", "", {}, MIXERR_INVALCONTROL);
        return MIXERR_INVALCONTROL;
    }
    const SimControlSpec& spec = *control->spec;
    const SimLineSpec& line = *m_lines[control->line].spec;
    MMRESULT result = MMSYSERR_NOERROR;
    std::vector<DWORD> logged;
    auto* base = static_cast<BYTE*>(details.paDetails);
    DWORD channels = details.cChannels;
    DWORD items = static_cast<DWORD>(spec.items.size());

    // Asking for more channels than the line has, or for none, is refused.
    if (channels == 0 || channels > line.channels)
    {
        result = MMSYSERR_INVALPARAM;
    }
    else if (IsList(spec) && details.cMultipleItems != items)
    {
        result = MMSYSERR_INVALPARAM;
    }
    else if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT)
    {
        if (!IsList(spec) || details.cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA))
        {
            result = MMSYSERR_INVALPARAM;
        }
        else
        {
            // Records are laid out channel by channel with stride cbDetails; with 2 channels and 3
            // items, channel 1 item 0 is record 3, and each channel gets the same names.
            for (DWORD ch = 0; ch < channels; ++ch)
            {
                for (DWORD i = 0; i < items; ++i)
                {
                    auto* text = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(
                        base + static_cast<std::size_t>(ch * items + i) * details.cbDetails);
                    text->dwParam1 = i;
                    text->dwParam2 = 0;
                    CopyName(text->szName, sizeof(text->szName), spec.items[i]);
                }
            }
        }
    }
    else if (TakeControlFault(m_readFaults, *control, result))
    {
        // Injected failure: the caller's buffer is left as it was.
    }
    else if (IsCustom(spec))
    {
        if (details.cbDetails < spec.customSize || !spec.readCustom)
        {
            result = details.cbDetails < spec.customSize ? MMSYSERR_INVALPARAM : MMSYSERR_NOTSUPPORTED;
        }
        else
        {
            std::vector<BYTE> data(spec.customSize);
            result = spec.readCustom(data.data(), spec.customSize);
            if (result == MMSYSERR_NOERROR)
            {
                // The one custom block read from the spec is copied into each channel.
                for (DWORD ch = 0; ch < channels; ++ch)
                {
                    std::memcpy(base + static_cast<std::size_t>(ch) * details.cbDetails, data.data(),
                                data.size());
                }
            }
        }
    }
    else if (details.cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || !spec.read)
    {
        result = details.cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ? MMSYSERR_INVALPARAM
                                                                          : MMSYSERR_NOTSUPPORTED;
    }
    else
    {
        DWORD value = 0;
        result = spec.read(value);
        if (result == MMSYSERR_NOERROR)
        {
            logged.push_back(value);
            for (DWORD ch = 0; ch < channels; ++ch)
            {
                // A list value becomes one record per item with 1 at the selected index; value 2
                // of 3 items gives 0, 0, 1.
                if (IsList(spec))
                {
                    for (DWORD i = 0; i < items; ++i)
                    {
                        DWORD selected = i == value ? 1 : 0;
                        std::memcpy(base + static_cast<std::size_t>(ch * items + i) * details.cbDetails,
                                    &selected, sizeof(selected));
                    }
                }
                else
                {
                    std::memcpy(base + static_cast<std::size_t>(ch) * details.cbDetails, &value,
                                sizeof(value));
                }
            }
        }
    }
    // List-text queries are logged under their own operation name and with no values.
    Log(device, query == MIXER_GETCONTROLDETAILSF_LISTTEXT ? "GetControlListText" : "GetControlDetails",
        spec.shortName, std::move(logged), result);
    return result;
}

MMRESULT SimMixerDevice::SetControlDetails(UINT device, const MIXERCONTROLDETAILS& details, DWORD query)
{
    std::lock_guard lock(m_mutex);
    PassCallTime();
    const Control* control = FindControl(details.dwControlID);
    if (!control)
    {
        Log(device, "SetControlDetails", "", {}, MIXERR_INVALCONTROL);
        return MIXERR_INVALCONTROL;
    }
    const SimControlSpec& spec = *control->spec;
    const SimLineSpec& line = *m_lines[control->line].spec;
    const auto* base = static_cast<const BYTE*>(details.paDetails);
    DWORD items = static_cast<DWORD>(spec.items.size());
    MMRESULT result = MMSYSERR_NOERROR;
    DWORD value = 0;
    bool haveValue = false;

    // Custom data, read-only controls and controls without a write callback are refused before any
    // parameter is checked.
    if (query == MIXER_SETCONTROLDETAILSF_CUSTOM || spec.readOnly || IsCustom(spec) || !spec.write)
    {
        result = MMSYSERR_NOTSUPPORTED;
    }
    else if (details.cChannels == 0 || details.cChannels > line.channels ||
             details.cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
             (IsList(spec) && details.cMultipleItems != items))
    {
        result = MMSYSERR_INVALPARAM;
    }
    else if (IsList(spec))
    {
        // A single-select list takes the first item set in the first channel; a list with no
        // item set selects nothing, which the driver refuses.
        for (DWORD i = 0; i < items && !haveValue; ++i)
        {
            DWORD entry = 0;
            std::memcpy(&entry, base + static_cast<std::size_t>(i) * details.cbDetails, sizeof(entry));
            // Only the first channel is scanned, and the first nonzero entry wins; later set items
            // are ignored.
            if (entry != 0)
            {
                value = i;
                haveValue = true;
            }
        }
        if (!haveValue)
        {
            result = MIXERR_INVALVALUE;
        }
    }
    else
    {
        std::memcpy(&value, base, sizeof(value));
        haveValue = true;
        // A boolean control takes any nonzero as 1 and skips the range check.
        if ((spec.type & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_BOOLEAN)
        {
            value = value != 0 ? 1 : 0;
        }
        else if (value < spec.minimum || value > spec.maximum)
        {
            result = MIXERR_INVALVALUE;
        }
    }
    // Write faults are checked only after validation passes, and an injected fault keeps the write
    // callback from running.
    if (result == MMSYSERR_NOERROR && !TakeControlFault(m_writeFaults, *control, result))
    {
        result = spec.write(value);
    }
    std::vector<DWORD> logged;
    // The parsed value is logged whether or not the write succeeded; a refused non-list write logs
    // the raw first DWORD, and a list with no item set logs nothing.
    if (haveValue)
    {
        logged.push_back(value);
    }
    else if (!IsList(spec) && details.cbDetails >= sizeof(DWORD))
    {
        DWORD raw = 0;
        std::memcpy(&raw, base, sizeof(raw));
        logged.push_back(raw);
    }
    Log(device, "SetControlDetails", spec.shortName, std::move(logged), result);
    return result;
}

} // namespace sim
