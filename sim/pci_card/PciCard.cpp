/*
 * Models one PCI card: the mixer device its driver presents, the control requests of its card
 * device, and the converter behind its link. Each mixer control is a lambda holding a weak pointer
 * to the card, so a control that outlives its card answers MMSYSERR_NODRIVER. Converter controls
 * read the converter's settled state at the clock's current time and queue their writes on the
 * converter under the control's short name. Adapter settings live on the card under its mutex, and
 * changing one makes the converter's input relock. Each card request passes the call time, may be
 * failed by an injected fault, and is logged with its values and result.
 */
#include "sim/pci_card/PciCard.h"

#include <cstdio>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/time/Clock.h"
#include "sim/pci_card/CardDevice.h"

namespace sim
{

using namespace win;

namespace
{

Micros Now()
{
    return GetClock().Now();
}

// The names appear in the request log; the "unknown request" text is also how HandleRequest tells
// known codes from unknown ones.
const char* RequestName(DWORD code)
{
    switch (code)
    {
    case IOCTL_CARD_GET_ADAPTER_INFO:
        return "IOCTL_CARD_GET_ADAPTER_INFO";
    case IOCTL_CARD_SELECT_ALTERNATE_BANK:
        return "IOCTL_CARD_SELECT_ALTERNATE_BANK";
    case IOCTL_CARD_ERASE_FIRMWARE:
        return "IOCTL_CARD_ERASE_FIRMWARE";
    case IOCTL_CARD_GET_RESPONSE_COUNTER:
        return "IOCTL_CARD_GET_RESPONSE_COUNTER";
    case IOCTL_CARD_GET_PROGRAMMING_STATUS:
        return "IOCTL_CARD_GET_PROGRAMMING_STATUS";
    case IOCTL_CARD_WRITE_FIRMWARE_BLOCK:
        return "IOCTL_CARD_WRITE_FIRMWARE_BLOCK";
    case IOCTL_CARD_REQUEST_READ_BACK:
        return "IOCTL_CARD_REQUEST_READ_BACK";
    case IOCTL_CARD_READ_BACK_BLOCK:
        return "IOCTL_CARD_READ_BACK_BLOCK";
    case IOCTL_CARD_ACTIVATE_ALTERNATE_BANK:
        return "IOCTL_CARD_ACTIVATE_ALTERNATE_BANK";
    case IOCTL_CARD_ABORT_FIRMWARE_UPDATE:
        return "IOCTL_CARD_ABORT_FIRMWARE_UPDATE";
    case IOCTL_CARD_WRITE_SERIAL_NUMBER:
        return "IOCTL_CARD_WRITE_SERIAL_NUMBER";
    case IOCTL_CARD_SET_REGISTER5_BIT4:
        return "IOCTL_CARD_SET_REGISTER5_BIT4";
    default:
        return "unknown request";
    }
}

bool IsSupportedRate(DWORD hz)
{
    switch (hz)
    {
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 176400:
    case 192000:
        return true;
    default:
        return false;
    }
}

std::vector<std::string> ClockSourceItems()
{
    // In driver code order.
    return {"Internal", "External", "External/2", "AES A", "AES B", "VSlot", "External/4"};
}

std::vector<std::string> PreferredSourceItems()
{
    return {"Internal", "Word Clock", "S/PDIF", "AES", "Converter Link"};
}

// Sixty-four items, matching the sixty-four source indices a mixer cell holds: analog 0-15,
// digital 16-31, expansion slot 32-63.
std::vector<std::string> MixerSourceItems()
{
    std::vector<std::string> items;
    for (int i = 1; i <= 16; ++i)
    {
        items.push_back("Analog In " + std::to_string(i));
    }
    for (int i = 1; i <= 16; ++i)
    {
        items.push_back("Digital In " + std::to_string(i));
    }
    for (int i = 1; i <= 32; ++i)
    {
        items.push_back("VSlot In " + std::to_string(i));
    }
    return items;
}

enum MixerKind
{
    MIXER_SOURCE,
    MIXER_VOLUME,
    MIXER_MUTE,
};

} // namespace

// Construction is split in two because BuildSpec takes weak_from_this, which is empty until the
// card is owned by a shared_ptr; building the mixer device inside the constructor would leave
// every control unable to reach its card.
std::shared_ptr<PciCard> PciCard::Create(PciCardConfig config, std::shared_ptr<RequestLog> log)
{
    std::shared_ptr<PciCard> card(new PciCard(std::move(config), std::move(log)));
    card->m_mixerDevice = std::make_shared<SimMixerDevice>(card->BuildSpec(), card->m_log);
    card->m_mixerDevice->SetCallTime(card->m_callTime);
    return card;
}

PciCard::PciCard(PciCardConfig config, std::shared_ptr<RequestLog> log)
    : m_config(std::move(config)), m_log(std::move(log)),
      m_converter(std::make_shared<CardConverter>(m_config.converter))
{
    // Without a converter the response counter never moves and digital input 1 never locks,
    // whatever the converter's state says.
    if (!m_config.converterPresent)
    {
        // Nothing answers on the link.
        m_converter->SetResponsePeriod(0, 0);
        m_converter->NeverLock(true);
    }
}

CardAdapterSettings PciCard::Adapter() const
{
    std::lock_guard lock(m_mutex);
    return m_adapter;
}

std::string PciCard::CardDeviceName() const
{
    char name[32];
    // The index is formatted into the device name, so a request log entry names the device the
    // request came through.
    std::snprintf(name, sizeof(name), CARD_DEVICE_NAME_FORMAT, m_deviceIndex);
    return name;
}

void PciCard::SetCallTime(Micros micros)
{
    // The same cost is charged by the mixer device for mixer calls and by HandleRequest for card
    // requests.
    m_callTime = micros;
    m_mixerDevice->SetCallTime(micros);
}

DWORD PciCard::Flags() const
{
    return m_config.uniformControls ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
}

// One builder serves every DWORD field of the converter state through a pointer to member; a
// read-only control gets no write handler.
SimControlSpec PciCard::ConverterValue(const std::string& name, DWORD CardConverterState::*field,
                                       bool readOnly, DWORD type, DWORD minimum, DWORD maximum)
{
    std::weak_ptr<PciCard> weak = weak_from_this();
    SimControlSpec control;
    control.shortName = name;
    control.name = name;
    control.type = type;
    control.flags = Flags();
    control.minimum = minimum;
    control.maximum = maximum;
    control.readOnly = readOnly;
    control.read = [weak, field](DWORD& value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        // Settled applies every queued write that is due by now before the value is copied out.
        value = card->m_converter->Settled(Now()).*field;
        return MMSYSERR_NOERROR;
    };
    if (!readOnly)
    {
        control.write = [weak, field, name](DWORD value) -> MMRESULT
        {
            auto card = weak.lock();
            if (!card)
            {
                return MMSYSERR_NODRIVER;
            }
            // The write is queued under the control's name, so IgnoreWrites with that name makes
            // the converter drop it, and a read before the apply delay passes still shows the old
            // value.
            card->m_converter->Write(name, Now(),
                                     [field, value](CardConverterState& s) { s.*field = value; });
            return MMSYSERR_NOERROR;
        };
    }
    return control;
}

// Unlike converter values, adapter settings change at once and are not queued.
SimControlSpec PciCard::AdapterValue(const std::string& name, DWORD CardAdapterSettings::*field, DWORD type,
                                     std::vector<std::string> items)
{
    std::weak_ptr<PciCard> weak = weak_from_this();
    SimControlSpec control;
    control.shortName = name;
    control.name = name;
    control.type = type;
    control.flags = Flags();
    control.items = std::move(items);
    control.minimum = 0;
    control.maximum = 1;
    control.read = [weak, field](DWORD& value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        std::lock_guard lock(card->m_mutex);
        value = card->m_adapter.*field;
        return MMSYSERR_NOERROR;
    };
    control.write = [weak, field](DWORD value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        bool changed = false;
        {
            std::lock_guard lock(card->m_mutex);
            // Writing the value already held does not count as a change and so does not restart
            // the lock.
            changed = card->m_adapter.*field != value;
            card->m_adapter.*field = value;
        }
        // Relock is called after the card's mutex is released, so the card's lock and the
        // converter's lock are never held together here.
        if (changed)
        {
            // The card's own clock moved: its digital input locks again from scratch.
            card->m_converter->Relock(Now());
        }
        return MMSYSERR_NOERROR;
    };
    return control;
}

// Output and input select the mixer cell; kind picks which of the three per-cell arrays the
// control reads and writes. For output 4 the name becomes "SourceA 5" while writes are queued as
// "SourceA", so ignoring "SourceA" covers that control on every output.
SimControlSpec PciCard::MixerControl(const std::string& name, int output, int input, int kind)
{
    std::weak_ptr<PciCard> weak = weak_from_this();
    const auto o = static_cast<std::size_t>(output);
    const auto i = static_cast<std::size_t>(input);
    SimControlSpec control;
    control.shortName = name;
    control.name = name + " " + std::to_string(output + 1);
    control.flags = Flags();
    switch (kind)
    {
    case MIXER_SOURCE:
        control.type = MIXERCONTROL_CONTROLTYPE_MUX;
        control.items = MixerSourceItems();
        break;
    case MIXER_VOLUME:
        control.type = MIXERCONTROL_CONTROLTYPE_UNSIGNED;
        control.minimum = 0;
        control.maximum = 255;
        control.steps = 256;
        break;
    default:
        control.type = MIXERCONTROL_CONTROLTYPE_MUTE;
        control.minimum = 0;
        control.maximum = 1;
        break;
    }
    // Returns a reference into whichever state copy it is given, so the same lambda serves both
    // the read of a settled copy and the queued write.
    auto cell = [kind, o, i](CardConverterState& s) -> BYTE&
    {
        if (kind == MIXER_SOURCE)
        {
            return s.mixerSource[o][i];
        }
        if (kind == MIXER_VOLUME)
        {
            return s.mixerAttenuation[o][i];
        }
        return s.mixerMute[o][i];
    };
    control.read = [weak, cell](DWORD& value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        CardConverterState s = card->m_converter->Settled(Now());
        value = cell(s);
        return MMSYSERR_NOERROR;
    };
    control.write = [weak, cell, name](DWORD value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        card->m_converter->Write(
            name, Now(), [cell, value](CardConverterState& s) { cell(s) = static_cast<BYTE>(value); });
        return MMSYSERR_NOERROR;
    };
    return control;
}

SimMixerDeviceSpec PciCard::BuildSpec()
{
    std::weak_ptr<PciCard> weak = weak_from_this();
    SimMixerDeviceSpec spec;
    spec.manufacturerId = m_config.manufacturerId;
    spec.productId = m_config.productId;
    spec.driverVersion = 0x0302;
    spec.name = m_config.mixerName;

    using S = CardConverterState;
    constexpr DWORD UNSIGNED = MIXERCONTROL_CONTROLTYPE_UNSIGNED;
    constexpr DWORD BOOLEAN = MIXERCONTROL_CONTROLTYPE_BOOLEAN;
    constexpr DWORD ANY = 0xFFFFFFFF;
    // Captured at build time: identity controls built for a card without a converter read 0 for
    // its whole life.
    bool present = m_config.converterPresent;

    SimLineSpec converter;
    converter.shortName = "Ondine";
    converter.name = "Ondine Converter";
    converter.componentType = MIXERLINE_COMPONENTTYPE_DST_LINE;
    converter.channels = m_config.lineChannels;
    std::vector<SimControlSpec>& c = converter.controls;

    // Identity values: the byte fields of the state read as 32-bit values.
    auto identity = [&](const std::string& name, std::function<DWORD(const S&)> get)
    {
        SimControlSpec control;
        control.shortName = name;
        control.name = name;
        control.type = UNSIGNED;
        control.flags = Flags();
        control.readOnly = true;
        control.read = [weak, get, present](DWORD& value) -> MMRESULT
        {
            auto card = weak.lock();
            if (!card)
            {
                return MMSYSERR_NODRIVER;
            }
            value = present ? get(card->m_converter->Settled(Now())) : 0;
            return MMSYSERR_NOERROR;
        };
        c.push_back(std::move(control));
    };
    identity("Device ID", [](const S& s) { return static_cast<DWORD>(s.model); });
    // Serial Number is the only identity value with a write handler; the others are built
    // read-only by the lambda above.
    c.push_back(ConverterValue("Serial Number", &S::serialNumber, false, UNSIGNED, 0, ANY));
    identity("PCB Rev", [](const S& s) { return static_cast<DWORD>(s.pcbRev); });
    identity("Firmware Rev", [](const S& s) { return static_cast<DWORD>(s.firmwareRev); });
    identity("VS1 Device ID", [](const S& s) { return static_cast<DWORD>(s.vslotDeviceId); });
    identity("VS1 PCB Rev", [](const S& s) { return static_cast<DWORD>(s.vslotPcbRev); });
    identity("VS1 FW Rev", [](const S& s) { return static_cast<DWORD>(s.vslotFirmwareRev); });

    // The /QS edition has no trims, so its driver offers none.
    if (!m_config.converter.editionQS)
    {
        const char* trimNames[CARD_TRIM_GROUPS] = {"TrimAIn14",  "TrimAIn58",  "TrimAIn912",  "TrimAIn1316",
                                                   "TrimAOut14", "TrimAOut58", "TrimAOut912", "TrimAOut1316"};
        for (int g = 0; g < CARD_TRIM_GROUPS; ++g)
        {
            SimControlSpec trim;
            trim.shortName = trimNames[g];
            trim.name = trimNames[g];
            trim.type = BOOLEAN;
            trim.flags = Flags();
            trim.maximum = 1;
            const auto group = static_cast<std::size_t>(g);
            trim.read = [weak, group](DWORD& value) -> MMRESULT
            {
                auto card = weak.lock();
                if (!card)
                {
                    return MMSYSERR_NODRIVER;
                }
                value = card->m_converter->Settled(Now()).trims[group];
                return MMSYSERR_NOERROR;
            };
            std::string name = trimNames[g];
            trim.write = [weak, group, name](DWORD value) -> MMRESULT
            {
                auto card = weak.lock();
                if (!card)
                {
                    return MMSYSERR_NODRIVER;
                }
                // A trim set from the host hands the trims to the remote side.
                card->m_converter->Write(name, Now(),
                                         [group, value](S& s)
                                         {
                                             s.trims[group] = value;
                                             s.trimOrigin = 1;
                                         });
                return MMSYSERR_NOERROR;
            };
            c.push_back(std::move(trim));
        }
    }

    // Writes are queued as "Current Source", the short name, even though the control is shown as
    // "Clock Source".
    SimControlSpec clock = ConverterValue("Current Source", &S::clockSource, false,
                                          MIXERCONTROL_CONTROLTYPE_MUX, 0, CARD_CLOCK_COUNT - 1);
    clock.name = "Clock Source";
    clock.items = ClockSourceItems();
    c.push_back(std::move(clock));
    c.push_back(ConverterValue("PHEnable", &S::phaseHold, false, BOOLEAN, 0, 1));
    SimControlSpec rate = ConverterValue("Rate Select", &S::sampleRate, false, UNSIGNED, 32000, 192000);
    rate.name = "Sample Rate";
    auto writeRate = rate.write;
    // Unsupported rates are refused before anything is queued, so 50000 returns MIXERR_INVALVALUE
    // and leaves the queue untouched; a supported rate goes through the original queued write.
    rate.write = [writeRate](DWORD hz) -> MMRESULT
    { return IsSupportedRate(hz) ? writeRate(hz) : MIXERR_INVALVALUE; };
    c.push_back(std::move(rate));
    c.push_back(ConverterValue("FPAOutSource", &S::analogOutSource, false, UNSIGNED, 0, 3));
    c.push_back(ConverterValue("FPDOutSource", &S::digitalOutSource, false, UNSIGNED, 0, 3));
    c.push_back(ConverterValue("WideWireIn", &S::dualWireIn, false, BOOLEAN, 0, 1));
    c.push_back(ConverterValue("WideWireOut", &S::dualWireOut, false, BOOLEAN, 0, 1));
    c.push_back(ConverterValue("FPMeterSource", &S::meterSource, false, UNSIGNED, 0, 1));
    c.push_back(ConverterValue("VSlotOutSource", &S::vslotOutSource, false, UNSIGNED, 0, 1));

    for (const char* blockName : {"Fast Controls", "Slow Controls"})
    {
        SimControlSpec block;
        block.shortName = blockName;
        block.name = blockName;
        block.type = MIXERCONTROL_CONTROLTYPE_CUSTOM;
        block.flags = Flags();
        block.customSize = CARD_CONTROLS_BLOCK_SIZE;
        block.readOnly = true;
        // Both blocks are built by the same BuildBlock call; the buffer must hold a whole block,
        // and a card without a converter returns a block of zeros.
        block.readCustom = [weak](BYTE* data, DWORD size) -> MMRESULT
        {
            auto card = weak.lock();
            if (!card)
            {
                return MMSYSERR_NODRIVER;
            }
            if (size < CARD_CONTROLS_BLOCK_SIZE)
            {
                return MMSYSERR_INVALPARAM;
            }
            if (card->m_config.converterPresent)
            {
                card->m_converter->BuildBlock(data, Now());
            }
            else
            {
                std::memset(data, 0, CARD_CONTROLS_BLOCK_SIZE);
            }
            return MMSYSERR_NOERROR;
        };
        c.push_back(std::move(block));
    }

    // Drop the controls the world asked to leave out.
    std::erase_if(c, [&](const SimControlSpec& control)
                  { return m_config.missingControls.count(control.shortName); });

    // Source lines: the converter's inputs (no controls), then one line per mixer output.
    for (int s = 0; s < 64; ++s)
    {
        SimLineSpec source;
        source.channels = m_config.lineChannels;
        if (s < 32)
        {
            bool analog = s < 16;
            source.componentType =
                analog ? MIXERLINE_COMPONENTTYPE_SRC_ANALOG : MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
            source.shortName = (analog ? "AIn " : "DIn ") + std::to_string(s % 16 + 1);
            source.name = (analog ? "Analog In " : "Digital In ") + std::to_string(s % 16 + 1);
        }
        else
        {
            int output = s - 32;
            bool analog = output < 16;
            source.componentType = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
            source.shortName = (analog ? "AOut " : "DOut ") + std::to_string(output % 16 + 1);
            source.name = (analog ? "Analog Out " : "Digital Out ") + std::to_string(output % 16 + 1);
            // Each output line holds six controls: source, volume and mute for cell A (input index
            // 0) and cell B (input index 1).
            source.controls.push_back(MixerControl("SourceA", output, 0, MIXER_SOURCE));
            source.controls.push_back(MixerControl("SourceB", output, 1, MIXER_SOURCE));
            source.controls.push_back(MixerControl("VolumeA", output, 0, MIXER_VOLUME));
            source.controls.push_back(MixerControl("VolumeB", output, 1, MIXER_VOLUME));
            source.controls.push_back(MixerControl("MuteA", output, 0, MIXER_MUTE));
            source.controls.push_back(MixerControl("MuteB", output, 1, MIXER_MUTE));
        }
        converter.sources.push_back(std::move(source));
    }

    SimLineSpec adapter;
    adapter.shortName = "Adapter";
    adapter.name = "Adapter Settings";
    adapter.componentType = MIXERLINE_COMPONENTTYPE_DST_UNDEFINED;
    adapter.channels = 1;
    adapter.controls.push_back(AdapterValue("PreferredSource", &CardAdapterSettings::preferredSource,
                                            MIXERCONTROL_CONTROLTYPE_MUX, PreferredSourceItems()));
    adapter.controls.push_back(AdapterValue("WideWireIn", &CardAdapterSettings::wideWireIn, BOOLEAN, {}));
    adapter.controls.push_back(AdapterValue("WideWireOut", &CardAdapterSettings::wideWireOut, BOOLEAN, {}));
    adapter.controls.push_back(AdapterValue("PHEnable", &CardAdapterSettings::phaseHold, BOOLEAN, {}));
    SimControlSpec status;
    status.shortName = "DigIn1Status";
    status.name = "Digital In 1 Status";
    status.type = UNSIGNED;
    // Uses the uniform flag regardless of the card's configuration, unlike the other controls,
    // which take Flags().
    status.flags = MIXERCONTROL_CONTROLF_UNIFORM;
    status.readOnly = true;
    status.read = [weak](DWORD& value) -> MMRESULT
    {
        auto card = weak.lock();
        if (!card)
        {
            return MMSYSERR_NODRIVER;
        }
        // Bit 0: no lock on the input the converter feeds.
        value = card->m_converter->InputLocked(Now()) ? 0 : 1;
        return MMSYSERR_NOERROR;
    };
    adapter.controls.push_back(std::move(status));

    // Destinations are added in this order, so when both are present the converter line comes
    // first and the adapter line second.
    if (m_config.hasConverterLine)
    {
        spec.destinations.push_back(std::move(converter));
    }
    if (m_config.hasAdapterLine)
    {
        spec.destinations.push_back(std::move(adapter));
    }
    return spec;
}

// ---- Card device ----

std::shared_ptr<DeviceDriver> PciCard::CardDeviceDriver()
{
    return std::make_shared<sim::CardDeviceDriver>(weak_from_this());
}

// A times value above 0 fails that many requests and then stops; a negative value is never counted
// down and fails every request. Code 0 matches any request not faulted under its own code.
void PciCard::FailRequests(DWORD code, DWORD error, int times)
{
    std::lock_guard lock(m_mutex);
    m_requestFaults[code] = RequestFault{times, error};
}

void PciCard::RefuseOpen(DWORD error)
{
    std::lock_guard lock(m_mutex);
    m_refuseOpen = error;
}

void PciCard::ClearFaults()
{
    {
        std::lock_guard lock(m_mutex);
        m_requestFaults.clear();
        m_refuseOpen = 0;
    }
    m_mixerDevice->ClearFaults();
}

int PciCard::OpenCardFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_openFiles;
}

DWORD PciCard::OpenFile()
{
    std::lock_guard lock(m_mutex);
    // A refused open is not counted as open, so no matching CloseFile is expected.
    if (m_refuseOpen != 0)
    {
        return m_refuseOpen;
    }
    ++m_openFiles;
    return 0;
}

void PciCard::CloseFile()
{
    std::lock_guard lock(m_mutex);
    // Keeps the count from going below zero if a close arrives with nothing open.
    if (m_openFiles > 0)
    {
        --m_openFiles;
    }
}

bool PciCard::TakeRequestFault(DWORD code, DWORD& error)
{
    std::lock_guard lock(m_mutex);
    // The request's own code is tried before the wildcard 0, so a fault set for a specific code
    // wins. With a fault of 2 on code 0, the next two requests of any other code fail and the
    // third goes through.
    for (DWORD key : {code, DWORD{0}})
    {
        auto it = m_requestFaults.find(key);
        if (it == m_requestFaults.end() || it->second.remaining == 0)
        {
            continue;
        }
        if (it->second.remaining > 0)
        {
            --it->second.remaining;
        }
        error = it->second.error;
        return true;
    }
    return false;
}

DWORD PciCard::HandleRequest(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD& bytes)
{
    // Virtual time moves before the clock is read, so each card request costs the call time and a
    // busy poll of the response counter or the programming status sees time pass.
    PassVirtualTime(m_callTime);
    Micros now = Now();
    bytes = 0;
    DWORD error = 0;
    std::vector<DWORD> logged;
    // Each 32-bit answer is also recorded for the log; a buffer under four bytes fails with
    // nothing written.
    auto put32 = [&](DWORD value)
    {
        if (outSize < 4)
        {
            return static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(out, &value, 4);
        bytes = 4;
        logged.push_back(value);
        return static_cast<DWORD>(0);
    };
    auto in32 = [&](DWORD& value)
    {
        if (in == nullptr || inSize < 4)
        {
            return false;
        }
        std::memcpy(&value, in, 4);
        return true;
    };

    bool linked = m_config.converterPresent;
    // An injected fault takes precedence over both the link check and the request itself; the
    // request's handler is not reached.
    if (TakeRequestFault(code, error))
    {
        // Injected failure.
    }
    else if (code != IOCTL_CARD_GET_ADAPTER_INFO && RequestName(code) != std::string("unknown request") &&
             !linked)
    {
        // Known requests other than adapter info need the converter; unknown codes still fall
        // through to ERROR_INVALID_FUNCTION.
        error = ERROR_DEVICE_NOT_CONNECTED;
    }
    else
    {
        switch (code)
        {
        case IOCTL_CARD_GET_ADAPTER_INFO:
        {
            CARD_ADAPTER_INFO info{};
            // The input must hold a whole CARD_ADAPTER_INFO even though only the device index is
            // read from it.
            if (in == nullptr || inSize < sizeof(info))
            {
                error = ERROR_INVALID_PARAMETER;
                break;
            }
            if (outSize < sizeof(info))
            {
                error = ERROR_INSUFFICIENT_BUFFER;
                break;
            }
            std::memcpy(&info.dwDeviceIndex, in, sizeof(info.dwDeviceIndex));
            if (info.dwDeviceIndex != m_deviceIndex)
            {
                // Each card device answers for its own mixer device only.
                error = ERROR_INVALID_PARAMETER;
                break;
            }
            info.wCardModel = m_config.cardModel;
            info.wPciBus = m_config.pciBus;
            info.wPciDevice = m_config.pciDevice;
            info.dwPciSlot = m_config.pciSlot;
            if (linked)
            {
                CardConverterState s = m_converter->Settled(now);
                // The model goes in the top byte and the low 24 bits of the serial number below
                // it: a serial of 0x12345678 contributes 0x345678. Without a link the identity
                // stays 0 from the zeroed struct.
                info.dwConverterIdentity =
                    (static_cast<DWORD>(s.model) << 24) | (s.serialNumber & 0x00FFFFFF);
            }
            info.ucRevisionBits = m_config.revisionBits;
            std::memcpy(out, &info, sizeof(info));
            bytes = sizeof(info);
            logged.push_back(info.dwConverterIdentity);
            break;
        }
        case IOCTL_CARD_GET_RESPONSE_COUNTER:
            error = put32(m_converter->ResponseCounter(now));
            break;
        case IOCTL_CARD_GET_PROGRAMMING_STATUS:
            error = put32(m_converter->ProgrammingStatus(now));
            break;
        case IOCTL_CARD_SELECT_ALTERNATE_BANK:
            error = m_converter->SelectAlternateBank(now);
            break;
        case IOCTL_CARD_ERASE_FIRMWARE:
            error = m_converter->EraseFirmware(now);
            break;
        case IOCTL_CARD_WRITE_FIRMWARE_BLOCK:
            // A missing input buffer is passed as a block of size 0.
            error = m_converter->WriteFirmwareBlock(in, in == nullptr ? 0 : inSize, now);
            break;
        case IOCTL_CARD_REQUEST_READ_BACK:
            error = m_converter->RequestReadBack(now);
            break;
        case IOCTL_CARD_READ_BACK_BLOCK:
            // The caller's buffer goes in and comes back filled, with the same length.
            if (outSize < inSize)
            {
                error = ERROR_INSUFFICIENT_BUFFER;
                break;
            }
            error = m_converter->ReadBackBlock(out, inSize, now);
            if (error == 0)
            {
                bytes = inSize;
            }
            break;
        case IOCTL_CARD_ACTIVATE_ALTERNATE_BANK:
            error = m_converter->ActivateAlternateBank(now);
            break;
        case IOCTL_CARD_ABORT_FIRMWARE_UPDATE:
            error = m_converter->AbortFirmwareUpdate(now);
            break;
        case IOCTL_CARD_WRITE_SERIAL_NUMBER:
        {
            DWORD serial = 0;
            error = in32(serial) ? m_converter->StoreSerialNumber(serial, now) : ERROR_INVALID_PARAMETER;
            break;
        }
        case IOCTL_CARD_SET_REGISTER5_BIT4:
        {
            DWORD flag = 0;
            error = in32(flag) ? m_converter->SetRegister5Bit4(flag != 0, now) : ERROR_INVALID_PARAMETER;
            break;
        }
        default:
            error = ERROR_INVALID_FUNCTION;
            break;
        }
    }
    // A failed request reports no bytes and no values, whatever a handler wrote before it failed.
    if (error != 0)
    {
        bytes = 0;
        logged.clear();
    }
    if (m_log)
    {
        CardLogEntry entry;
        entry.time = now;
        entry.kind = CardRequestKind::CardRequest;
        entry.source = CardDeviceName();
        entry.operation = RequestName(code);
        entry.device = m_deviceIndex;
        entry.code = code;
        entry.values = std::move(logged);
        // The input bytes are logged whenever an input buffer was given, including for failed
        // requests.
        if (in != nullptr)
        {
            entry.input.assign(in, in + inSize);
        }
        entry.result = error;
        m_log->Add(std::move(entry));
    }
    return error;
}

} // namespace sim
