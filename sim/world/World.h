#pragma once

// One simulated world put into the platform: it owns the simulators (converters, the FireWire
// driver, the PCI cards, the infrared devices) and has registered them with the platform's
// registries (MIDI ports, IrDA devices in range, the device namespace, the mixer backend and the
// library table). Destroying it takes all of that out again, so the next world starts from an
// empty platform. One world is installed at a time; WorldBuilder::Build makes one.
//
// The MIDI port table has no way to take single ports out, so a world owns the whole table:
// it must be empty when the world is built, and it is cleared when the world goes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/SimMidiPorts.h"
#include "sim/converter/SimConverter.h"
#include "sim/firewire/FireWireDriver.h"
#include "sim/irda/IrdaConverterDevice.h"
#include "sim/pci_card/PciCardSystem.h"
#include "sim/world/WorldBuilder.h"

namespace sim
{

class World
{
public:
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The installed world; null when none.
    static World* Current();

    // What a process holds of a world another process serves (simhw): the backends that reach
    // it. Such a world simulates nothing here; its accessors answer empty (Mixers() is for
    // worlds built in this process only).
    class ServedLink
    {
    public:
        virtual ~ServedLink() = default;
    };
    // Installs a served world; a null link gives a world with no devices at all.
    static std::unique_ptr<World> Served(std::unique_ptr<ServedLink> link);
    bool IsServed() const { return m_served; }

    // Converters in the order they were described.
    std::size_t ConverterCount() const { return m_converters.size(); }
    std::vector<std::string> ConverterNames() const;
    // Null for an unknown name or index.
    std::shared_ptr<SimConverter> Converter(const std::string& name) const;
    std::shared_ptr<SimConverter> Converter(std::size_t index) const;
    ConverterLink LinkOf(const std::string& converter) const;
    // The port pair a MIDI converter is plugged into.
    std::optional<win::SimMidiPorts::Pair> MidiPairOf(const std::string& converter) const;
    // The infrared device of an infrared converter; null otherwise.
    std::shared_ptr<IrdaConverterDevice> IrdaDeviceOf(const std::string& converter) const;

    // Null in a world without the FireWire driver.
    const std::shared_ptr<sim::FireWireDriver>& FireWire() const { return m_fireWire; }
    // The mixer side: the PCI cards, other mixer devices and the two libraries.
    PciCardSystem& Mixers() const { return *m_mixers; }

private:
    friend class WorldBuilder;
    World();

    struct ConverterSlot
    {
        std::string name;
        ConverterLink link = ConverterLink::None;
        std::shared_ptr<SimConverter> converter;
        std::optional<win::SimMidiPorts::Pair> midi;
        std::shared_ptr<IrdaConverterDevice> irda;
    };
    const ConverterSlot* Find(const std::string& name) const;

    std::vector<ConverterSlot> m_converters;
    std::shared_ptr<sim::FireWireDriver> m_fireWire;
    std::unique_ptr<PciCardSystem> m_mixers;
    std::unique_ptr<ServedLink> m_link;
    bool m_served = false;
};

} // namespace sim
