#include "sim/world/World.h"

#include <algorithm>
#include <atomic>

namespace sim
{

namespace
{

std::atomic<World*> g_current{nullptr};

} // namespace

World* World::Current()
{
    return g_current.load();
}

World::World()
{
    g_current.store(this);
}

std::unique_ptr<World> World::Served(std::unique_ptr<ServedLink> link)
{
    if (Current() != nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<World> world(new World);
    world->m_served = true;
    world->m_link = std::move(link);
    return world;
}

World::~World()
{
    // A served world's backends leave first, as the link to simhw closes.
    m_link.reset();
    // The driver first: its device interfaces leave with removal notices while the rest of the
    // world still stands, as when a card is unplugged before the machine shuts down.
    if (m_fireWire)
    {
        m_fireWire->Uninstall();
    }
    for (ConverterSlot& slot : m_converters)
    {
        if (slot.irda)
        {
            slot.irda->LeaveRange();
        }
    }
    win::SimMidiPorts::Instance().Clear();
    // Takes the card devices, the mixer backend and both libraries out.
    m_mixers.reset();
    World* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

const World::ConverterSlot* World::Find(const std::string& name) const
{
    auto it =
        std::find_if(m_converters.begin(), m_converters.end(), [&](const auto& s) { return s.name == name; });
    return it == m_converters.end() ? nullptr : &*it;
}

std::vector<std::string> World::ConverterNames() const
{
    std::vector<std::string> names;
    for (const ConverterSlot& slot : m_converters)
    {
        names.push_back(slot.name);
    }
    return names;
}

std::shared_ptr<SimConverter> World::Converter(const std::string& name) const
{
    const ConverterSlot* slot = Find(name);
    return slot != nullptr ? slot->converter : nullptr;
}

std::shared_ptr<SimConverter> World::Converter(std::size_t index) const
{
    return index < m_converters.size() ? m_converters[index].converter : nullptr;
}

ConverterLink World::LinkOf(const std::string& converter) const
{
    const ConverterSlot* slot = Find(converter);
    return slot != nullptr ? slot->link : ConverterLink::None;
}

std::optional<win::SimMidiPorts::Pair> World::MidiPairOf(const std::string& converter) const
{
    const ConverterSlot* slot = Find(converter);
    return slot != nullptr ? slot->midi : std::nullopt;
}

std::shared_ptr<IrdaConverterDevice> World::IrdaDeviceOf(const std::string& converter) const
{
    const ConverterSlot* slot = Find(converter);
    return slot != nullptr ? slot->irda : nullptr;
}

} // namespace sim
