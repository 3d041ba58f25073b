/*
 * Collects a world's description from chained calls into plain entry lists, and checks and acts on
 * it only in Build. Calls that name a converter before it is described are remembered and judged
 * by Check, which reports the first problem it finds. Build runs Check, then refuses when a world
 * is installed or the MIDI port table holds ports. It then makes the converters, plugs in MIDI
 * ports in call order, brings infrared devices into range, installs the FireWire driver that
 * FireWireConfiguration derives, and sets up the mixer side. The FireWire configuration is derived
 * afresh on every call, from either an explicit config or the options and the VX-FW converters.
 */
#include "sim/world/WorldBuilder.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "sim/converter/MidiConverterPort.h"
#include "sim/world/World.h"

namespace sim
{

namespace
{

constexpr win::DWORD FIRST_IRDA_DEVICE_ID = 0x4F4E4431;

// Default names of the n-th (from 0) MIDI converter's own pair; the first one's are the names
// the default world shows.
std::string DefaultPortName(const char* direction, std::size_t n)
{
    // Example: n = 0 gives "Ondine MIDI In" and n = 1 gives "Ondine MIDI In 2"; the suffix starts
    // at 2, so the unnumbered first name stays the default world's.
    std::string name = std::string("Ondine MIDI ") + direction;
    if (n > 0)
    {
        name += " " + std::to_string(n + 1);
    }
    return name;
}

// FireWire unique ids of the cards: the first is the default world's card.
std::string CardSerialNumber(win::DWORD n)
{
    // Twelve fixed characters plus four hex digits need 16 bytes and the terminator; n = 0 ends in
    // 5B71 and n = 1 in 5B72, and the mask keeps the sum to four digits.
    char text[17];
    std::snprintf(text, sizeof text, "0001F2000A3C%04X", static_cast<unsigned>((0x5B71 + n) & 0xFFFF));
    return text;
}

} // namespace

FireWireDevice VxFwDeviceFor(const ConverterConfig& converter, win::DWORD deviceId,
                             const std::string& serialNumber)
{
    // The default device's channel lists are only trimmed to the converter's channel count, never
    // padded, so a converter with more channels keeps the default's count.
    FireWireDevice device = DefaultVxFwDevice(deviceId, serialNumber);
    const auto channels = static_cast<std::size_t>(converter.Channels());
    if (device.inputs.size() > channels)
    {
        device.inputs.resize(channels);
    }
    if (device.outputs.size() > channels)
    {
        device.outputs.resize(channels);
    }
    // Any device id other than the Ondine 8's is named as an Ondine 16.
    device.name = converter.deviceId == DEVICE_ID_ONDINE_8 ? "Ondine 8" : "Ondine 16";
    return device;
}

// Empty and duplicate names are accepted here and rejected by Check; the new entry has default
// faults and its link up.
WorldBuilder& WorldBuilder::Converter(std::string name, ConverterConfig config, ConverterLink link)
{
    ConverterEntry entry;
    entry.name = std::move(name);
    entry.config = config;
    entry.link = link;
    m_converters.push_back(std::move(entry));
    return *this;
}

WorldBuilder::ConverterEntry* WorldBuilder::FindConverter(const std::string& name)
{
    // Returns the first entry with the name; Check rejects duplicates, so in a checked description
    // it is the only one.
    auto it =
        std::find_if(m_converters.begin(), m_converters.end(), [&](const auto& c) { return c.name == name; });
    return it == m_converters.end() ? nullptr : &*it;
}

const WorldBuilder::ConverterEntry* WorldBuilder::FindConverter(const std::string& name) const
{
    auto it =
        std::find_if(m_converters.begin(), m_converters.end(), [&](const auto& c) { return c.name == name; });
    return it == m_converters.end() ? nullptr : &*it;
}

WorldBuilder& WorldBuilder::ConverterFaults(const std::string& converter, const sim::ConverterFaults& faults)
{
    // A name not yet described is remembered instead of failing the chain; Check reports it only
    // if no converter of that name exists when it runs.
    if (ConverterEntry* entry = FindConverter(converter))
    {
        entry->faults = faults;
    }
    else
    {
        m_unknownConverters.push_back(converter);
    }
    return *this;
}

WorldBuilder& WorldBuilder::ConverterLinkDown(const std::string& converter)
{
    // The same rule as ConverterFaults applies to names not yet described.
    if (ConverterEntry* entry = FindConverter(converter))
    {
        entry->linkDown = true;
    }
    else
    {
        m_unknownConverters.push_back(converter);
    }
    return *this;
}

WorldBuilder& WorldBuilder::MidiPair(std::string inputName, std::string outputName, std::string converter)
{
    // Checked only in Check: the converter must exist, be linked by MIDI and sit on no other pair.
    m_midi.push_back({std::move(inputName), std::move(outputName), std::move(converter)});
    return *this;
}

WorldBuilder& WorldBuilder::MidiInput(std::string name)
{
    // An empty converter name marks the port as plugged into nothing, and Build adds it on its
    // own.
    m_midi.push_back({std::move(name), std::nullopt, {}});
    return *this;
}

WorldBuilder& WorldBuilder::MidiOutput(std::string name)
{
    m_midi.push_back({std::nullopt, std::move(name), {}});
    return *this;
}

WorldBuilder::IrdaEntry& WorldBuilder::IrdaFor(const std::string& converter)
{
    // There is at most one entry per converter name, so later Irda, IrdaFaults and IrdaOutOfRange
    // calls all edit the same one.
    for (IrdaEntry& entry : m_irda)
    {
        if (entry.converter == converter)
        {
            return entry;
        }
    }
    IrdaEntry entry;
    entry.converter = converter;
    // A new entry's default id counts up with the list: the first gets FIRST_IRDA_DEVICE_ID and
    // the second the id one above it. An Irda call may overwrite it, and Check rejects equal ids.
    entry.deviceId = FIRST_IRDA_DEVICE_ID + static_cast<win::DWORD>(m_irda.size());
    m_irda.push_back(std::move(entry));
    // The reference points into m_irda and goes stale on the next push_back, so callers use it at
    // once.
    return m_irda.back();
}

WorldBuilder& WorldBuilder::Irda(const std::string& converter, win::DWORD deviceId, std::string name)
{
    IrdaEntry& entry = IrdaFor(converter);
    entry.deviceId = deviceId;
    entry.name = std::move(name);
    return *this;
}

WorldBuilder& WorldBuilder::IrdaFaults(const std::string& converter, const IrdaDeviceFaults& faults)
{
    IrdaFor(converter).faults = faults;
    return *this;
}

WorldBuilder& WorldBuilder::IrdaOutOfRange(const std::string& converter)
{
    IrdaFor(converter).outOfRange = true;
    return *this;
}

WorldBuilder& WorldBuilder::FireWire(FireWireOptions options)
{
    // FireWire and FireWireDriver exclude each other: each clears the other's setting, so
    // whichever is called last decides.
    m_fireWire = options;
    m_fireWireConfig.reset();
    return *this;
}

WorldBuilder& WorldBuilder::FireWireDriver(FireWireConfig config)
{
    m_fireWireConfig = std::move(config);
    m_fireWire.reset();
    return *this;
}

WorldBuilder& WorldBuilder::FireWireFault(const FireWireRequestFault& fault)
{
    m_fireWireFaults.push_back(fault);
    return *this;
}

WorldBuilder& WorldBuilder::FireWireRefuseOpens(win::DWORD error)
{
    // Zero means no refusal: Check counts only a nonzero error as a FireWire fault.
    m_fireWireRefuseOpens = error;
    return *this;
}

WorldBuilder& WorldBuilder::FireWireInterfaceDelay(win::DWORD ms)
{
    m_fireWireInterfaceDelay = ms;
    return *this;
}

WorldBuilder& WorldBuilder::FireWireInterfaceNeverCompletes()
{
    m_fireWireInterfaceNeverCompletes = true;
    return *this;
}

WorldBuilder& WorldBuilder::PciCard(PciCardConfig config)
{
    MixerEntry entry;
    entry.kind = MixerEntryKind::Card;
    entry.card = std::move(config);
    // Cards and other devices share one list, so Build adds them in call order.
    m_mixer.push_back(std::move(entry));
    return *this;
}

WorldBuilder& WorldBuilder::OtherMixerDevice(win::WORD manufacturerId, std::string name)
{
    MixerEntry entry;
    entry.kind = MixerEntryKind::Other;
    entry.manufacturerId = manufacturerId;
    entry.name = std::move(name);
    m_mixer.push_back(std::move(entry));
    return *this;
}

WorldBuilder& WorldBuilder::MakerLibrary(MixerLibraryConfig config)
{
    // Replaces the default that Build uses, which is present exactly when a PCI card was
    // described.
    m_makerLibrary = std::move(config);
    return *this;
}

WorldBuilder& WorldBuilder::SystemLibrary(MixerLibraryConfig config)
{
    m_systemLibrary = std::move(config);
    return *this;
}

std::optional<FireWireConfig> WorldBuilder::FireWireConfiguration() const
{
    // An explicit configuration is returned unchanged; the options, the VX-FW devices and the
    // interface delay are not applied to it.
    if (m_fireWireConfig)
    {
        return m_fireWireConfig;
    }
    if (!m_fireWire)
    {
        return std::nullopt;
    }
    FireWireConfig config = DefaultFireWireConfig();
    config.majorVersion = m_fireWire->majorVersion;
    config.minorVersion = m_fireWire->minorVersion;
    config.sampleRate = m_fireWire->sampleRate;
    config.devices.clear();
    // Without a count the list is capped at KIV_MAX_DEVICES; with one, the count is both the cap
    // and the size the list is padded to.
    const win::DWORD wanted = m_fireWire->deviceCount.value_or(KIV_MAX_DEVICES);
    for (const ConverterEntry& converter : m_converters)
    {
        // Wanting fewer devices than there are VX-FW converters leaves the later converters' cards
        // off the list.
        if (config.devices.size() >= wanted)
        {
            break;
        }
        if (converter.config.HasVxfw())
        {
            // Device ids count from 1 and serials from n = 0 in list order, so the second VX-FW
            // converter gets id 2 and the serial for n = 1.
            const auto n = static_cast<win::DWORD>(config.devices.size());
            config.devices.push_back(VxFwDeviceFor(converter.config, n + 1, CardSerialNumber(n)));
        }
    }
    if (m_fireWire->deviceCount)
    {
        // Example: deviceCount 3 with one VX-FW converter adds two Ondine 16 devices, with ids 2
        // and 3 and the serials for n = 1 and 2.
        while (config.devices.size() < wanted)
        {
            const auto n = static_cast<win::DWORD>(config.devices.size());
            config.devices.push_back(VxFwDeviceFor(ConverterConfig::Ondine16(), n + 1, CardSerialNumber(n)));
        }
    }
    if (m_fireWireInterfaceDelay)
    {
        // Only the delay is written into the derived configuration; Build sets never-completes on
        // the driver itself.
        config.interfaceCompletionDelayMs = *m_fireWireInterfaceDelay;
    }
    return config;
}

std::string WorldBuilder::Check() const
{
    // Problems are checked in a fixed order, and only the first one found is reported.
    std::set<std::string> names;
    for (const ConverterEntry& converter : m_converters)
    {
        if (converter.name.empty())
        {
            return "a converter has no name";
        }
        if (!names.insert(converter.name).second)
        {
            return "converter \"" + converter.name + "\" is described twice";
        }
    }
    // A name from ConverterFaults or ConverterLinkDown passes if the converter was described later
    // in the chain.
    for (const std::string& name : m_unknownConverters)
    {
        if (FindConverter(name) == nullptr)
        {
            return "no converter \"" + name + "\"";
        }
    }
    std::set<std::string> onMidi;
    for (const MidiEntry& entry : m_midi)
    {
        if ((entry.input && entry.input->empty()) || (entry.output && entry.output->empty()))
        {
            return "a MIDI port has an empty name";
        }
        // Ports plugged into nothing only need names, so the converter rules below do not apply to
        // them.
        if (entry.converter.empty())
        {
            continue;
        }
        const ConverterEntry* converter = FindConverter(entry.converter);
        if (converter == nullptr)
        {
            return "no converter \"" + entry.converter + "\"";
        }
        if (converter->link != ConverterLink::Midi)
        {
            return "converter \"" + entry.converter + "\" is not linked by MIDI";
        }
        // Build dereferences both names of a linked entry, so both must be present.
        if (!entry.input || !entry.output)
        {
            return "converter \"" + entry.converter + "\" needs an input and an output port";
        }
        // Build plugs a converter in once for every pair that names it, so each converter may sit
        // on only one pair.
        if (!onMidi.insert(entry.converter).second)
        {
            return "converter \"" + entry.converter + "\" is on two MIDI port pairs";
        }
    }
    // Ids must differ only among described devices; Build picks ids for undescribed infrared
    // converters that avoid these.
    std::set<win::DWORD> irdaIds;
    for (const IrdaEntry& entry : m_irda)
    {
        const ConverterEntry* converter = FindConverter(entry.converter);
        if (converter == nullptr)
        {
            return "no converter \"" + entry.converter + "\"";
        }
        if (converter->link != ConverterLink::Irda)
        {
            return "converter \"" + entry.converter + "\" is not linked by infrared";
        }
        if (!irdaIds.insert(entry.deviceId).second)
        {
            return "two infrared devices have the same id";
        }
    }
    if (std::optional<FireWireConfig> config = FireWireConfiguration())
    {
        // This can only happen with an explicit configuration or a deviceCount above the cap,
        // because the derived list otherwise stops at KIV_MAX_DEVICES.
        if (config->devices.size() > KIV_MAX_DEVICES)
        {
            return "more FireWire devices than the driver can list";
        }
        // The sample rate is checked only for a derived configuration; an explicit one is taken as
        // given.
        if (m_fireWire && std::find(config->sampleRates.begin(), config->sampleRates.end(),
                                    config->sampleRate) == config->sampleRates.end())
        {
            return "the FireWire driver offers no sample rate of " + std::to_string(config->sampleRate);
        }
    }
    else if (!m_fireWireFaults.empty() || m_fireWireRefuseOpens != 0 || m_fireWireInterfaceDelay ||
             m_fireWireInterfaceNeverCompletes)
    {
        // Faults need a driver to go to; a m_fireWireRefuseOpens of zero does not count as a
        // fault.
        return "a FireWire fault in a world without the FireWire driver";
    }
    return {};
}

std::unique_ptr<World> WorldBuilder::Build(std::string* error) const
{
    // Writes the reason only when the caller passed somewhere to put it; the result is always
    // null.
    auto fail = [error](std::string why) -> std::unique_ptr<World>
    {
        if (error != nullptr)
        {
            *error = std::move(why);
        }
        return nullptr;
    };
    if (std::string why = Check(); !why.empty())
    {
        return fail(why);
    }
    // Every refusal comes before the World is made, because its constructor installs it as
    // current.
    if (World::Current() != nullptr)
    {
        return fail("another world is installed");
    }
    win::SimMidiPorts& ports = win::SimMidiPorts::Instance();
    // The world owns the whole table and clears it when it goes, so any port already there would
    // be cleared along with it.
    if (ports.InputCount() != 0 || ports.OutputCount() != 0)
    {
        return fail("the MIDI port table is not empty");
    }

    std::unique_ptr<World> world(new World);

    for (const ConverterEntry& entry : m_converters)
    {
        World::ConverterSlot slot;
        slot.name = entry.name;
        slot.link = entry.link;
        slot.converter = std::make_shared<SimConverter>(entry.config);
        const sim::ConverterFaults faults = entry.faults;
        // The faults are copied out and set through the converter's Faults callback before the
        // slot is stored.
        slot.converter->Faults([&faults](sim::ConverterFaults& f) { f = faults; });
        world->m_converters.push_back(std::move(slot));
    }
    // Dereferences find_if without an end check, so it is only given names that Check has matched
    // to a converter.
    auto slotOf = [&world](const std::string& name) -> World::ConverterSlot&
    {
        return *std::find_if(world->m_converters.begin(), world->m_converters.end(),
                             [&](const auto& s) { return s.name == name; });
    };

    // MIDI ports in the order described, then the own pairs of MIDI converters no pair named.
    for (const MidiEntry& entry : m_midi)
    {
        if (!entry.converter.empty())
        {
            World::ConverterSlot& slot = slotOf(entry.converter);
            // For any entry with a converter, Check has made sure both names exist and the link is
            // MIDI.
            slot.midi = PlugConverterIntoMidi(ports, slot.converter, *entry.input, *entry.output);
        }
        else if (entry.input && entry.output)
        {
            ports.AddPair(*entry.input, *entry.output, nullptr);
        }
        else if (entry.input)
        {
            ports.AddInput(*entry.input);
        }
        else
        {
            ports.AddOutput(*entry.output, nullptr);
        }
    }
    // Counts only converters that get their own pair, so numbering skips converters a MidiPair
    // names: if A is named and B and C are not, B gets "Ondine MIDI In" and C gets "Ondine MIDI In
    // 2".
    std::size_t ownPairs = 0;
    for (World::ConverterSlot& slot : world->m_converters)
    {
        if (slot.link == ConverterLink::Midi && !slot.midi)
        {
            slot.midi = PlugConverterIntoMidi(ports, slot.converter, DefaultPortName("In", ownPairs),
                                              DefaultPortName("Out", ownPairs));
            ++ownPairs;
        }
    }

    // Infrared converters come into range in the order described.
    for (World::ConverterSlot& slot : world->m_converters)
    {
        if (slot.link != ConverterLink::Irda)
        {
            continue;
        }
        auto it = std::find_if(m_irda.begin(), m_irda.end(),
                               [&](const auto& e) { return e.converter == slot.name; });
        // A converter without an Irda call gets a default entry named "Ondine", with no faults and
        // in range.
        IrdaEntry entry;
        if (it != m_irda.end())
        {
            entry = *it;
        }
        else
        {
            // An id no described device uses.
            entry.deviceId = FIRST_IRDA_DEVICE_ID;
            // Steps past the ids of described devices and of devices already made in this loop.
            // With one described device on FIRST_IRDA_DEVICE_ID, the first undescribed converter
            // gets the next id up.
            while (std::any_of(m_irda.begin(), m_irda.end(),
                               [&](const auto& e) { return e.deviceId == entry.deviceId; }) ||
                   std::any_of(world->m_converters.begin(), world->m_converters.end(),
                               [&](const auto& s) { return s.irda && s.irda->DeviceId() == entry.deviceId; }))
            {
                ++entry.deviceId;
            }
        }
        slot.irda = std::make_shared<IrdaConverterDevice>(slot.converter, entry.deviceId, entry.name);
        slot.irda->SetFaults(entry.faults);
        // An out-of-range device still exists with its faults, but it is not put into the
        // platform's IrDA range.
        if (!entry.outOfRange)
        {
            slot.irda->EnterRange(win::SimIrda::Instance());
        }
    }

    for (const ConverterEntry& entry : m_converters)
    {
        if (entry.linkDown)
        {
            // Links go down only after each converter is wired to its MIDI ports or infrared
            // device.
            slotOf(entry.name).converter->LoseLink();
        }
    }

    if (std::optional<FireWireConfig> config = FireWireConfiguration())
    {
        world->m_fireWire = FireWireDriver::Create(std::move(*config));
        for (const FireWireRequestFault& fault : m_fireWireFaults)
        {
            world->m_fireWire->FailRequest(fault.code, fault.error, fault.times, fault.bytes);
        }
        world->m_fireWire->RefuseOpens(m_fireWireRefuseOpens);
        world->m_fireWire->SetInterfaceNeverCompletes(m_fireWireInterfaceNeverCompletes);
        // Install comes after every fault and setting, so the driver already has them when it
        // enters the platform.
        world->m_fireWire->Install();
    }

    // The mixer side is made in every built world, even when no cards, devices or libraries were
    // described.
    world->m_mixers = std::make_unique<PciCardSystem>();
    bool hasCard = false;
    for (const MixerEntry& entry : m_mixer)
    {
        if (entry.kind == MixerEntryKind::Card)
        {
            world->m_mixers->AddCard(entry.card);
            hasCard = true;
        }
        else
        {
            world->m_mixers->AddOtherMixerDevice(entry.manufacturerId, entry.name);
        }
    }
    MixerLibraryConfig maker;
    // Without a MakerLibrary call, the maker's library is present exactly when a PCI card was
    // added.
    maker.present = hasCard;
    world->m_mixers->SetMakerLibrary(m_makerLibrary.value_or(maker));
    world->m_mixers->SetSystemLibrary(m_systemLibrary);
    // Everything registered here is taken out again by the World's destructor.
    return world;
}

} // namespace sim
