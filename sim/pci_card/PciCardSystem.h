#pragma once

// The maker's PCI cards of a world, put into the platform: the mixer backend with every mixer
// device (cards and other makers' devices) in the system's numbering, one card device
// "\\.\Q2Mixer%u" per card, and the two mixer libraries in the library table. One system is
// installed at a time; its destructor takes everything out again.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/pci_card/MixerLibraries.h"
#include "sim/pci_card/PciCard.h"
#include "sim/pci_card/RequestLog.h"
#include "sim/pci_card/SimMixerBackend.h"

namespace sim
{

class PciCardSystem
{
public:
    PciCardSystem();
    ~PciCardSystem();
    PciCardSystem(const PciCardSystem&) = delete;
    PciCardSystem& operator=(const PciCardSystem&) = delete;

    // Adds a card as the next mixer device and registers its card device (unless the
    // configuration leaves it out).
    std::shared_ptr<PciCard> AddCard(PciCardConfig config = {});
    // Adds another maker's sound device: a speaker line with volume and mute.
    std::shared_ptr<SimMixerDevice> AddOtherMixerDevice(WORD manufacturerId = 1,
                                                        std::string name = "Onboard Audio Mixer");

    void SetMakerLibrary(MixerLibraryConfig config);
    void SetSystemLibrary(MixerLibraryConfig config);
    MixerLibraryConfig MakerLibrary() const;
    MixerLibraryConfig SystemLibrary() const;

    // Virtual time each mixer call and card request takes, on every card added so far.
    void SetCallTime(win::Micros micros);

    const std::shared_ptr<RequestLog>& Log() const { return m_log; }
    const std::shared_ptr<SimMixerBackend>& Backend() const { return m_backend; }
    std::shared_ptr<PciCard> Card(std::size_t index) const;
    std::size_t CardCount() const;

    // The installed system, for the libraries' entry points; null when none.
    static PciCardSystem* Current();

private:
    void RegisterLibraries();

    std::shared_ptr<RequestLog> m_log = std::make_shared<RequestLog>();
    std::shared_ptr<SimMixerBackend> m_backend = std::make_shared<SimMixerBackend>();
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<PciCard>> m_cards;
    std::vector<std::string> m_cardDeviceNames;
    MixerLibraryConfig m_makerLibrary;
    MixerLibraryConfig m_systemLibrary;
};

} // namespace sim
