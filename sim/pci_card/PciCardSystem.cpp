/*
 * Installs the simulated cards into the platform. Construction publishes the instance as current,
 * hands the shared mixer backend to the platform and registers each of the two mixer libraries
 * whose configuration is marked present. AddCard numbers every card through the backend and puts
 * its card device into the device namespace, and the destructor takes these registrations out
 * again. The card list, the device names and both library configurations share one mutex, while
 * calls into the backend and the namespace happen outside it.
 */
#include "sim/pci_card/PciCardSystem.h"

#include "platform/devices/DeviceNamespace.h"
#include "platform/mixer/MixerExports.h"

namespace sim
{

using namespace win;

namespace
{

// Set by the most recently constructed system; only the destructor of that same instance clears
// it.
std::atomic<PciCardSystem*> g_current{nullptr};

} // namespace

PciCardSystem* PciCardSystem::Current()
{
    return g_current.load();
}

PciCardSystem::PciCardSystem()
{
    // Published before the libraries are registered, so entry points that ask Current() from then
    // on find this system.
    g_current.store(this);
    SetMixerBackend(m_backend);
    RegisterLibraries();
}

PciCardSystem::~PciCardSystem()
{
    UnregisterLibrary(MAKER_MIXER_LIBRARY);
    UnregisterLibrary(SYSTEM_MIXER_LIBRARY);
    for (const std::string& name : m_cardDeviceNames)
    {
        DeviceNamespace::Instance().UnregisterControlDevice(name);
    }
    // Cleared only while the platform still holds this system's backend, so a backend installed by
    // a later system stays in place.
    if (GetMixerBackend() == m_backend)
    {
        SetMixerBackend(nullptr);
    }
    PciCardSystem* self = this;
    // The compare-exchange leaves the pointer alone when another system has replaced this one
    // since.
    g_current.compare_exchange_strong(self, nullptr);
}

void PciCardSystem::RegisterLibraries()
{
    // Both configurations are copied under the lock, and registration then runs without it; a
    // library not marked present is unregistered, which removes an earlier registration when a
    // setter turns it off.
    MixerLibraryConfig maker = MakerLibrary();
    MixerLibraryConfig system = SystemLibrary();
    if (maker.present)
    {
        RegisterLibrary(MAKER_MIXER_LIBRARY, MixerLibraryExports(MixerLibraryKind::Maker, maker));
    }
    else
    {
        UnregisterLibrary(MAKER_MIXER_LIBRARY);
    }
    if (system.present)
    {
        RegisterLibrary(SYSTEM_MIXER_LIBRARY, MixerLibraryExports(MixerLibraryKind::System, system));
    }
    else
    {
        UnregisterLibrary(SYSTEM_MIXER_LIBRARY);
    }
}

std::shared_ptr<PciCard> PciCardSystem::AddCard(PciCardConfig config)
{
    // Read before the configuration is moved into Create.
    bool registerDevice = config.cardDevicePresent;
    std::shared_ptr<PciCard> card = PciCard::Create(std::move(config), m_log);
    // The index the backend returns becomes the card's mixer number, and the card device name
    // comes from it, so the index must be set before CardDeviceName is called; with one other
    // device added first, the first card gets index 1.
    card->SetDeviceIndex(m_backend->AddDevice(card->MixerDevice()));
    if (registerDevice)
    {
        DeviceNamespace::Instance().RegisterControlDevice(card->CardDeviceName(), card->CardDeviceDriver());
    }
    // The lock covers only the lists; the backend and the namespace were updated above without it.
    std::lock_guard lock(m_mutex);
    if (registerDevice)
    {
        m_cardDeviceNames.push_back(card->CardDeviceName());
    }
    m_cards.push_back(card);
    return card;
}

std::shared_ptr<SimMixerDevice> PciCardSystem::AddOtherMixerDevice(WORD manufacturerId, std::string name)
{
    // Values of the device's own controls, shared by their callbacks.
    auto values = std::make_shared<std::array<std::atomic<DWORD>, 4>>();
    (*values)[0] = 0xC000;
    // Builds a control whose read and write callbacks share one slot of the value array, so reads
    // return the last value written; slot 0 starts at 0xC000 and the others at 0.
    auto stored = [values](std::size_t slot, DWORD maximum)
    {
        SimControlSpec control;
        control.read = [values, slot](DWORD& value)
        {
            value = (*values)[slot].load();
            return MMSYSERR_NOERROR;
        };
        control.write = [values, slot](DWORD value)
        {
            (*values)[slot] = value;
            return MMSYSERR_NOERROR;
        };
        control.maximum = maximum;
        return control;
    };
    SimMixerDeviceSpec spec;
    spec.manufacturerId = manufacturerId;
    spec.productId = 0x0104;
    spec.name = std::move(name);
    SimLineSpec speakers;
    speakers.shortName = "Volume";
    speakers.name = "Master Volume";
    speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    speakers.channels = 2;
    speakers.targetType = MIXERLINE_TARGETTYPE_WAVEOUT;
    SimControlSpec volume = stored(0, 0xFFFF);
    volume.shortName = "Volume";
    volume.name = "Master Volume";
    volume.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    volume.steps = 0x10000;
    SimControlSpec mute = stored(1, 1);
    mute.shortName = "Mute";
    mute.name = "Master Mute";
    mute.type = MIXERCONTROL_CONTROLTYPE_MUTE;
    speakers.controls = {volume, mute};
    SimLineSpec wave;
    wave.shortName = "Wave";
    wave.name = "Wave";
    wave.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    wave.channels = 2;
    SimControlSpec waveVolume = stored(2, 0xFFFF);
    waveVolume.shortName = "Volume";
    waveVolume.name = "Wave Volume";
    waveVolume.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    wave.controls = {waveVolume};
    speakers.sources = {wave};
    spec.destinations = {speakers};

    auto device = std::make_shared<SimMixerDevice>(std::move(spec), m_log);
    // Not kept in m_cards, so SetCallTime and Card never reach this device.
    m_backend->AddDevice(device);
    return device;
}

void PciCardSystem::SetMakerLibrary(MixerLibraryConfig config)
{
    {
        std::lock_guard lock(m_mutex);
        m_makerLibrary = std::move(config);
    }
    // Called after the lock is released because RegisterLibraries locks the same non-recursive
    // mutex again through MakerLibrary and SystemLibrary.
    RegisterLibraries();
}

void PciCardSystem::SetSystemLibrary(MixerLibraryConfig config)
{
    {
        std::lock_guard lock(m_mutex);
        m_systemLibrary = std::move(config);
    }
    RegisterLibraries();
}

MixerLibraryConfig PciCardSystem::MakerLibrary() const
{
    std::lock_guard lock(m_mutex);
    return m_makerLibrary;
}

MixerLibraryConfig PciCardSystem::SystemLibrary() const
{
    std::lock_guard lock(m_mutex);
    return m_systemLibrary;
}

void PciCardSystem::SetCallTime(Micros micros)
{
    std::lock_guard lock(m_mutex);
    for (const auto& card : m_cards)
    {
        card->SetCallTime(micros);
    }
}

std::shared_ptr<PciCard> PciCardSystem::Card(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    // An index past the end gives null instead of throwing.
    return index < m_cards.size() ? m_cards[index] : nullptr;
}

std::size_t PciCardSystem::CardCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cards.size();
}

} // namespace sim
