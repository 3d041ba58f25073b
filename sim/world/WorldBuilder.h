#pragma once

// Describes a simulated world and builds it: the converters and how each is reached (a MIDI
// port pair, the infrared link, or nothing), further MIDI ports, the FireWire audio driver with
// a device for every VX-FW card, the maker's PCI cards, other mixer devices, the two mixer
// libraries, and the faults present from the start. Tests describe their worlds with it and the
// world-file loader translates each line into one of its calls, so a file and code make the same
// world.
//
// Order matters where the platform numbers things: MIDI ports get their ids in the order of the
// MidiPair/MidiInput/MidiOutput calls, followed by the default pairs of MIDI converters that no
// MidiPair names; FireWire devices follow the order of the VX-FW converters.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/converter/ConverterConfig.h"
#include "sim/converter/ConverterFaults.h"
#include "sim/firewire/FireWireConfig.h"
#include "sim/irda/IrdaConverterDevice.h"
#include "sim/pci_card/MixerLibraries.h"
#include "sim/pci_card/PciCard.h"

namespace sim
{

class World;

enum class ConverterLink
{
    Midi,
    Irda,
    None,
};

struct FireWireOptions
{
    win::BYTE majorVersion = 2;
    win::BYTE minorVersion = 14;
    // Devices on the driver's list; unset: one per converter with a VX-FW card. Fewer leaves the
    // later cards off the bus; more adds VX-FW devices of converters the world does not simulate.
    std::optional<win::DWORD> deviceCount;
    win::DWORD sampleRate = 48000;
};

struct FireWireRequestFault
{
    win::DWORD code = 0;
    win::DWORD error = 0;
    int times = -1;
    win::DWORD bytes = 0;
};

class WorldBuilder
{
public:
    // A converter the world simulates, known by name to the other calls. A MIDI converter that
    // no MidiPair names gets a pair of its own ("Ondine MIDI In"/"Ondine MIDI Out", numbered from
    // the second on); an infrared one that no Irda call names comes into range as "Ondine".
    WorldBuilder& Converter(std::string name, ConverterConfig config,
                            ConverterLink link = ConverterLink::Midi);
    WorldBuilder& ConverterFaults(const std::string& converter, const sim::ConverterFaults& faults);
    // The converter's link is down from the start (it hears nothing and sends nothing).
    WorldBuilder& ConverterLinkDown(const std::string& converter);

    // An input/output pair; with a converter the pair is its MIDI link, without one the ports
    // are plugged into nothing (a MIDI interface with nothing on it).
    WorldBuilder& MidiPair(std::string inputName, std::string outputName, std::string converter = {});
    WorldBuilder& MidiInput(std::string name);
    WorldBuilder& MidiOutput(std::string name);

    // The infrared device of an infrared converter.
    WorldBuilder& Irda(const std::string& converter, win::DWORD deviceId = 0x4F4E4431,
                       std::string name = "Ondine");
    WorldBuilder& IrdaFaults(const std::string& converter, const IrdaDeviceFaults& faults);
    WorldBuilder& IrdaOutOfRange(const std::string& converter);

    // The FireWire audio driver, its devices made from the world's VX-FW cards...
    WorldBuilder& FireWire(FireWireOptions options = {});
    // ...or exactly as given.
    WorldBuilder& FireWireDriver(FireWireConfig config);
    WorldBuilder& FireWireFault(const FireWireRequestFault& fault);
    WorldBuilder& FireWireRefuseOpens(win::DWORD error);
    // Per-device interface requests complete after ms (the driver's default: 2 ms).
    WorldBuilder& FireWireInterfaceDelay(win::DWORD ms);
    WorldBuilder& FireWireInterfaceNeverCompletes();

    // The maker's PCI cards and other makers' mixer devices, in mixer-device order.
    WorldBuilder& PciCard(PciCardConfig config = {});
    WorldBuilder& OtherMixerDevice(win::WORD manufacturerId = 1, std::string name = "Onboard Audio Mixer");
    // The maker's library is installed with a PCI card (present when the world has one); the
    // system's is always there unless set otherwise.
    WorldBuilder& MakerLibrary(MixerLibraryConfig config);
    WorldBuilder& SystemLibrary(MixerLibraryConfig config);

    // What is wrong with the description (a name used twice, a converter named but not
    // described, a link that does not match); empty when it can be built.
    std::string Check() const;
    // Puts the world into the platform. Null, with the reason in error, when the description is
    // wrong or another world is installed.
    std::unique_ptr<World> Build(std::string* error = nullptr) const;

private:
    friend class World;

    struct ConverterEntry
    {
        std::string name;
        ConverterConfig config;
        ConverterLink link = ConverterLink::Midi;
        sim::ConverterFaults faults;
        bool linkDown = false;
    };
    struct MidiEntry
    {
        std::optional<std::string> input;
        std::optional<std::string> output;
        std::string converter;
    };
    struct IrdaEntry
    {
        std::string converter;
        win::DWORD deviceId = 0x4F4E4431;
        std::string name = "Ondine";
        IrdaDeviceFaults faults;
        bool outOfRange = false;
    };
    enum class MixerEntryKind
    {
        Card,
        Other,
    };
    struct MixerEntry
    {
        MixerEntryKind kind = MixerEntryKind::Card;
        PciCardConfig card;
        win::WORD manufacturerId = 1;
        std::string name;
    };

    ConverterEntry* FindConverter(const std::string& name);
    const ConverterEntry* FindConverter(const std::string& name) const;
    IrdaEntry& IrdaFor(const std::string& converter);
    // The FireWire configuration the description comes to; nullopt without a driver.
    std::optional<FireWireConfig> FireWireConfiguration() const;

    std::vector<ConverterEntry> m_converters;
    // Converter names used by calls that came before the converter was described.
    std::vector<std::string> m_unknownConverters;
    std::vector<MidiEntry> m_midi;
    std::vector<IrdaEntry> m_irda;
    std::optional<FireWireOptions> m_fireWire;
    std::optional<FireWireConfig> m_fireWireConfig;
    std::vector<FireWireRequestFault> m_fireWireFaults;
    win::DWORD m_fireWireRefuseOpens = 0;
    std::optional<win::DWORD> m_fireWireInterfaceDelay;
    bool m_fireWireInterfaceNeverCompletes = false;
    std::vector<MixerEntry> m_mixer;
    std::optional<MixerLibraryConfig> m_makerLibrary;
    MixerLibraryConfig m_systemLibrary;
};

// A VX-FW card's device on the FireWire driver, with the channels of the converter it sits in.
FireWireDevice VxFwDeviceFor(const ConverterConfig& converter, win::DWORD deviceId,
                             const std::string& serialNumber);

} // namespace sim
