#pragma once

// The converter on the far side of a PCI card's link, as the card driver sees it: identity,
// clock, rate, trims, routing, the monitor mixer, meters that move, the link's response counter
// and lock, and the two configuration banks that programming writes.
//
// The model is lazy: nothing is scheduled. Writes wait in a queue until the converter has had
// time to take them, and counters, meters and locks are worked out from the virtual time of
// each read, so a test that never reads costs nothing and a busy poll sees time pass.

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"
#include "sim/pci_card/CardProtocol.h"

namespace sim
{

using MixerCells = std::array<std::array<BYTE, CARD_MIXER_INPUTS>, CARD_MIXER_OUTPUTS>;

// Out of the box every output hears its own input on A and its neighbour, muted, on B.
constexpr MixerCells DefaultMixerSources()
{
    MixerCells cells{};
    for (int o = 0; o < CARD_MIXER_OUTPUTS; ++o)
    {
        cells[static_cast<std::size_t>(o)] = {static_cast<BYTE>(o), static_cast<BYTE>(o ^ 1)};
    }
    return cells;
}

constexpr MixerCells DefaultMixerMutes()
{
    MixerCells cells{};
    for (auto& cell : cells)
    {
        cell = {0, 1};
    }
    return cells;
}

// Signal on the inputs: analog inputs 1-16 between level 6 and 15 (input 10 touches full scale),
// digital inputs a little lower, nothing on the expansion slot.
constexpr std::array<BYTE, 64> DefaultSourceSignals()
{
    std::array<BYTE, 64> signal{};
    for (int n = 0; n < 16; ++n)
    {
        signal[static_cast<std::size_t>(n)] = static_cast<BYTE>(6 + n % 10);
        signal[static_cast<std::size_t>(16 + n)] = static_cast<BYTE>(4 + n % 8);
    }
    return signal;
}

struct CardConverterState
{
    BYTE model = CARD_DEVICE_ID_ONDINE_16;
    bool editionXR = false;
    bool editionQS = false;
    DWORD serialNumber = (static_cast<DWORD>(CARD_DEVICE_ID_ONDINE_16) << 24) | 0x001234;
    BYTE pcbRev = 3;
    BYTE firmwareRev = 21;
    BYTE vslotDeviceId = 25; // the VX-FW card
    BYTE vslotPcbRev = 2;
    BYTE vslotFirmwareRev = 9;

    std::array<DWORD, CARD_TRIM_GROUPS> trims{}; // 0 = +4 dBu
    DWORD clockSource = CARD_CLOCK_INTERNAL;
    DWORD phaseHold = 0;
    DWORD sampleRate = 48000;
    DWORD analogOutSource = 3; // the monitor mixer
    DWORD digitalOutSource = 3;
    DWORD dualWireIn = 0;
    DWORD dualWireOut = 0;
    DWORD meterSource = 0;
    DWORD vslotOutSource = 0;
    DWORD trimOrigin = 0;
    DWORD frontPanelTrim = 0;
    DWORD digitalInputLock = 0x01;
    BYTE register5 = 0;

    // Monitor mixer, [output][input].
    MixerCells mixerSource = DefaultMixerSources();
    MixerCells mixerAttenuation{};
    MixerCells mixerMute = DefaultMixerMutes();

    // Peak signal level (0-15) on each mixer source: analog inputs 0-15, digital inputs 16-31,
    // expansion-slot inputs 32-63. Meters swing between silence and this level.
    std::array<BYTE, 64> sourceSignal = DefaultSourceSignals();
};

class CardConverter
{
public:
    explicit CardConverter(const CardConverterState& initial);

    // Direct access for tests and world set-up; changes show at the next read.
    CardConverterState State() const;
    void Modify(const std::function<void(CardConverterState&)>& change);

    // ---- Writes from the card's controls ----
    // The converter takes a write `applyDelay` after it was sent (0: at once).
    void SetApplyDelay(win::Micros micros);
    // Writes to a control in this set are accepted by the driver but never taken.
    void IgnoreWrites(const std::string& control, bool ignore = true);
    void Write(const std::string& control, win::Micros now, std::function<void(CardConverterState&)> apply);
    // Identity and value reads see what the converter holds after every due write.
    CardConverterState Settled(win::Micros now);

    // ---- Link ----
    // The converter answers the card every `period` (0: it never answers); the response
    // counter counts the answers.
    void SetResponsePeriod(win::Micros period, win::Micros now);
    // The counter moves at most n more times, then stops (-1: no limit).
    void LimitResponses(int n, win::Micros now);
    BYTE ResponseCounter(win::Micros now);
    // The card's digital input 1 takes `lockTime` to lock after a clock change.
    void SetLockTime(win::Micros micros);
    void NeverLock(bool never);
    void Relock(win::Micros now);
    bool InputLocked(win::Micros now);

    // ---- Blocks ----
    void BuildBlock(BYTE* block, win::Micros now);

    // ---- Programming; each returns 0 or a system error code ----
    DWORD SelectAlternateBank(win::Micros now);
    DWORD EraseFirmware(win::Micros now);
    DWORD WriteFirmwareBlock(const BYTE* data, DWORD size, win::Micros now);
    DWORD RequestReadBack(win::Micros now);
    DWORD ReadBackBlock(BYTE* out, DWORD size, win::Micros now);
    DWORD ActivateAlternateBank(win::Micros now);
    DWORD AbortFirmwareUpdate(win::Micros now);
    DWORD StoreSerialNumber(DWORD serial, win::Micros now);
    DWORD SetRegister5Bit4(bool on, win::Micros now);
    BYTE ProgrammingStatus(win::Micros now);

    int ActiveBank() const;                         // 1 or 2
    std::vector<BYTE> BankContents(int bank) const; // 1 or 2
    DWORD StoredSerialNumber() const;
    void SetProgrammingTimes(win::Micros erase, win::Micros block, win::Micros readBack);

private:
    struct PendingWrite
    {
        win::Micros due = 0;
        std::function<void(CardConverterState&)> apply;
    };

    void SettleLocked(win::Micros now);
    DWORD CounterLocked(win::Micros now) const;
    void RebaseCounterLocked(win::Micros now);
    bool LockedLocked(win::Micros now) const;
    BYTE MeterLevelLocked(int meter, win::Micros now) const;
    BYTE SourceLevelLocked(int source, win::Micros now) const;
    bool BusyLocked(win::Micros now) const { return now < m_busyUntil; }

    mutable std::recursive_mutex m_mutex;
    CardConverterState m_state;
    std::deque<PendingWrite> m_pending;
    std::vector<std::string> m_ignored;
    win::Micros m_applyDelay = 4000;

    win::Micros m_responsePeriod = 5000;
    win::Micros m_counterEpoch = 0;
    DWORD m_counterBase = 0;
    bool m_counterLimited = false;
    DWORD m_counterLimit = 0;

    win::Micros m_lockTime = 20000;
    win::Micros m_unlockedUntil = 0;
    bool m_neverLock = false;

    std::array<win::Micros, CARD_METER_COUNT> m_overloadUntil{};
    DWORD m_blockCount = 0;

    // Programming.
    std::array<std::vector<BYTE>, 2> m_banks;
    int m_activeBank = 1;
    int m_selectedBank = 0; // 0: none selected
    bool m_erased = false;
    DWORD m_writeOffset = 0;
    bool m_readBackRequested = false;
    win::Micros m_readBackReadyAt = 0;
    DWORD m_readOffset = 0;
    win::Micros m_busyUntil = 0;
    DWORD m_storedSerial = 0;
    win::Micros m_eraseTime = 50000;
    win::Micros m_blockTime = 2000;
    win::Micros m_readBackTime = 10000;
};

} // namespace sim
