/*
 * Simulates the converter behind a PCI audio card as a driver sees it. Control writes are queued
 * with an apply delay and take effect lazily when a caller passes a later time, and a change to
 * the clock settings opens a window in which the card's input is unlocked. A response counter
 * grows with time at a set period and can be capped. BuildBlock renders the state, animated meters
 * and overload holds into the controls block. Firmware programming runs select, erase, write, read
 * back and activate over two banks, with busy times. Every public method takes m_mutex, and the
 * Locked helpers assume it is held.
 */
#include "sim/pci_card/CardConverter.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LastError.h"

namespace sim
{

using win::Micros;

namespace
{

// Stores value little-endian: the low byte goes at offset and the high byte at offset + 3.
void Put32(BYTE* block, std::size_t offset, DWORD value)
{
    // Each meter phase advances one step per METER_STEP, so a full rise and fall takes 32 steps,
    // or 320 ms.
    block[offset + 0] = static_cast<BYTE>(value);
    block[offset + 1] = static_cast<BYTE>(value >> 8);
    block[offset + 2] = static_cast<BYTE>(value >> 16);
    block[offset + 3] = static_cast<BYTE>(value >> 24);
}

// A meter's swing: a triangle from 0 to 15 and back, one step every 10 ms.
constexpr Micros METER_STEP = 10000;
// How long the driver holds an overload flag after the level last touched full scale.
constexpr Micros OVERLOAD_HOLD = 1000000;

} // namespace

CardConverter::CardConverter(const CardConverterState& initial) : m_state(initial)
{
    // Bank 1 starts with a fixed filler and bank 2 starts as all 0xFF, the same value
    // EraseFirmware writes.
    m_banks[0].assign(CARD_BANK_SIZE, 0xA5);
    m_banks[1].assign(CARD_BANK_SIZE, 0xFF);
    m_storedSerial = initial.serialNumber;
}

CardConverterState CardConverter::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void CardConverter::Modify(const std::function<void(CardConverterState&)>& change)
{
    std::lock_guard lock(m_mutex);
    // Applied at once, bypassing the pending queue, the ignore list and the lock window that
    // Write's settling opens.
    change(m_state);
}

void CardConverter::SetApplyDelay(Micros micros)
{
    std::lock_guard lock(m_mutex);
    m_applyDelay = micros;
}

void CardConverter::IgnoreWrites(const std::string& control, bool ignore)
{
    std::lock_guard lock(m_mutex);
    // The control is removed first so it is never listed twice; ignored controls drop their writes
    // entirely rather than queueing them.
    m_ignored.erase(std::remove(m_ignored.begin(), m_ignored.end(), control), m_ignored.end());
    if (ignore)
    {
        m_ignored.push_back(control);
    }
}

void CardConverter::Write(const std::string& control, Micros now,
                          std::function<void(CardConverterState&)> apply)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_ignored.begin(), m_ignored.end(), control) != m_ignored.end())
    {
        return;
    }
    // Due time is now plus the apply delay. With a zero delay the settle below applies the write
    // before Write returns.
    m_pending.push_back(PendingWrite{now + m_applyDelay, std::move(apply)});
    SettleLocked(now);
}

CardConverterState CardConverter::Settled(Micros now)
{
    std::lock_guard lock(m_mutex);
    SettleLocked(now);
    return m_state;
}

void CardConverter::SettleLocked(Micros now)
{
    // Only the front of the queue is checked. After the delay is lowered, a newer write that is
    // already due still waits behind an older one that is not.
    while (!m_pending.empty() && m_pending.front().due <= now)
    {
        PendingWrite write = std::move(m_pending.front());
        m_pending.pop_front();
        CardConverterState before = m_state;
        write.apply(m_state);
        // Only the clock-related fields count. The unlock window is measured from the write's due
        // time rather than from now, and max keeps the longer of two overlapping windows.
        bool clockChanged =
            before.clockSource != m_state.clockSource || before.sampleRate != m_state.sampleRate ||
            before.phaseHold != m_state.phaseHold || before.dualWireIn != m_state.dualWireIn ||
            before.dualWireOut != m_state.dualWireOut;
        if (clockChanged)
        {
            // The converter's output clock moved: the card's input loses lock until it follows.
            m_unlockedUntil = std::max(m_unlockedUntil, write.due + m_lockTime);
        }
    }
}

// ---- Link ----

DWORD CardConverter::CounterLocked(Micros now) const
{
    DWORD raw = m_counterBase;
    if (m_responsePeriod != 0 && now > m_counterEpoch)
    {
        // Elapsed responses are counted from the epoch. For example, base 3, epoch 1000, period
        // 250 and now 2000 give 3 + 1000/250 = 7. A zero period freezes the counter.
        raw += static_cast<DWORD>((now - m_counterEpoch) / m_responsePeriod);
    }
    if (m_counterLimited)
    {
        raw = std::min(raw, m_counterLimit);
    }
    return raw;
}

void CardConverter::RebaseCounterLocked(Micros now)
{
    // The count up to now is folded into the base, so a new period or limit applies only from now
    // on.
    m_counterBase = CounterLocked(now);
    m_counterEpoch = now;
}

void CardConverter::SetResponsePeriod(Micros period, Micros now)
{
    std::lock_guard lock(m_mutex);
    RebaseCounterLocked(now);
    m_responsePeriod = period;
}

void CardConverter::LimitResponses(int n, Micros now)
{
    std::lock_guard lock(m_mutex);
    RebaseCounterLocked(now);
    m_counterLimited = n >= 0;
    // A negative n removes the cap; otherwise n more responses are allowed. For example, a count
    // of 7 with n = 2 stops at 9.
    m_counterLimit = m_counterBase + static_cast<DWORD>(n < 0 ? 0 : n);
}

BYTE CardConverter::ResponseCounter(Micros now)
{
    std::lock_guard lock(m_mutex);
    SettleLocked(now);
    // Truncated to a byte, so a count of 256 reads as 0.
    return static_cast<BYTE>(CounterLocked(now));
}

void CardConverter::SetLockTime(Micros micros)
{
    std::lock_guard lock(m_mutex);
    m_lockTime = micros;
}

void CardConverter::NeverLock(bool never)
{
    std::lock_guard lock(m_mutex);
    m_neverLock = never;
}

void CardConverter::Relock(Micros now)
{
    std::lock_guard lock(m_mutex);
    // The lock window is measured from now, and max keeps a longer window that is already running.
    m_unlockedUntil = std::max(m_unlockedUntil, now + m_lockTime);
}

bool CardConverter::LockedLocked(Micros now) const
{
    // NeverLock overrides any window.
    return !m_neverLock && now >= m_unlockedUntil;
}

bool CardConverter::InputLocked(Micros now)
{
    std::lock_guard lock(m_mutex);
    SettleLocked(now);
    return LockedLocked(now);
}

// ---- Meters and blocks ----

BYTE CardConverter::SourceLevelLocked(int source, Micros now) const
{
    // Sources outside sourceSignal read 0.
    if (source < 0 || source >= static_cast<int>(m_state.sourceSignal.size()))
    {
        return 0;
    }
    // Each source is offset by five steps. The triangle rises on phases 0 to 15 and falls on 16 to
    // 31. For example, source 0 at now = 200000 is at phase 20, giving a swing of 11, and a signal
    // of 15 then reads 11.
    DWORD phase = static_cast<DWORD>((now / METER_STEP + static_cast<Micros>(source) * 5) % 32);
    DWORD swing = phase < 16 ? phase : 31 - phase;
    return static_cast<BYTE>(m_state.sourceSignal[static_cast<std::size_t>(source)] * swing / 15);
}

BYTE CardConverter::MeterLevelLocked(int meter, Micros now) const
{
    auto outputLevel = [&](int output, DWORD outSource) -> BYTE
    {
        int group = output % 16;
        switch (outSource)
        {
        case 0:
            return SourceLevelLocked(group, now);
        case 1:
            return SourceLevelLocked(16 + group, now);
        case 2:
            return SourceLevelLocked(32 + output % 32, now);
        case 3:
        {
            // The monitor mixer: the louder of the two inputs, 0.5 dB steps against the
            // meter's 3 dB steps.
            int level = 0;
            for (int i = 0; i < CARD_MIXER_INPUTS; ++i)
            {
                const auto o = static_cast<std::size_t>(output);
                const auto in = static_cast<std::size_t>(i);
                BYTE attenuation = m_state.mixerAttenuation[o][in];
                if (m_state.mixerMute[o][in] != 0 || attenuation == 255)
                {
                    continue;
                }
                int contribution =
                    SourceLevelLocked(m_state.mixerSource[o][in] & 0x3F, now) - attenuation / 6;
                level = std::max(level, contribution);
            }
            return static_cast<BYTE>(level);
        }
        default:
            return 0;
        }
    };
    // Meters 0 to 15 are sources 0 to 15, 16 to 31 are outputs 0 to 15 through analogOutSource, 32
    // to 47 are sources 16 to 31, and the rest are outputs from 16 through digitalOutSource.
    if (meter < 16)
    {
        return SourceLevelLocked(meter, now);
    }
    if (meter < 32)
    {
        return outputLevel(meter - 16, m_state.analogOutSource);
    }
    if (meter < 48)
    {
        return SourceLevelLocked(16 + meter - 32, now);
    }
    return outputLevel(16 + meter - 48, m_state.digitalOutSource);
}

void CardConverter::BuildBlock(BYTE* block, Micros now)
{
    std::lock_guard lock(m_mutex);
    SettleLocked(now);
    // The whole block is cleared first, so every byte this method does not write reads 0.
    std::memset(block, 0, CARD_CONTROLS_BLOCK_SIZE);
    const CardConverterState& s = m_state;
    // Bytes 0-11 are the driver's own bookkeeping: a block sequence and the response count.
    Put32(block, 0, ++m_blockCount);
    Put32(block, 4, CounterLocked(now));
    for (int n = 0; n < CARD_METER_COUNT; ++n)
    {
        BYTE level = MeterLevelLocked(n, now);
        // Reaching 15 restarts the one-second hold. A meter at full scale at time t shows its
        // overload flag until t + 1000000, even after the level falls.
        if (level >= 15)
        {
            m_overloadUntil[static_cast<std::size_t>(n)] = now + OVERLOAD_HOLD;
        }
        block[CARD_BLOCK_METERS + static_cast<std::size_t>(n)] = level;
        block[CARD_BLOCK_OVERLOADS + static_cast<std::size_t>(n)] =
            now < m_overloadUntil[static_cast<std::size_t>(n)] ? 1 : 0;
    }
    for (int g = 0; g < CARD_TRIM_GROUPS; ++g)
    {
        Put32(block, CARD_BLOCK_TRIMS + 4 * static_cast<std::size_t>(g),
              s.trims[static_cast<std::size_t>(g)]);
    }
    Put32(block, CARD_BLOCK_CLOCK_SOURCE, s.clockSource);
    Put32(block, CARD_BLOCK_PHASEHOLD, s.phaseHold);
    Put32(block, CARD_BLOCK_SAMPLE_RATE, s.sampleRate);
    Put32(block, CARD_BLOCK_ANALOG_OUT_SOURCE, s.analogOutSource);
    Put32(block, CARD_BLOCK_DIGITAL_OUT_SOURCE, s.digitalOutSource);
    Put32(block, CARD_BLOCK_DUAL_WIRE_IN, s.dualWireIn);
    Put32(block, CARD_BLOCK_DUAL_WIRE_OUT, s.dualWireOut);
    Put32(block, CARD_BLOCK_METER_SOURCE, s.meterSource);
    Put32(block, CARD_BLOCK_VSLOT_OUT_SOURCE, s.vslotOutSource);
    Put32(block, CARD_BLOCK_TRIM_ORIGIN, s.trimOrigin);
    Put32(block, CARD_BLOCK_FRONT_PANEL_TRIM, s.frontPanelTrim);
    Put32(block, CARD_BLOCK_DIGITAL_INPUT_LOCK, s.digitalInputLock);

    // The low four bits of digitalInputLock go to bits 2 to 5. Bits 0 and 1 are set only when
    // phase hold is on and the input is locked at this time.
    DWORD phaseHoldStatus = (s.digitalInputLock & 0x0F) << 2;
    if (s.phaseHold != 0 && LockedLocked(now))
    {
        phaseHoldStatus |= 0x03; // locked and in range
    }
    if (s.editionXR)
    {
        phaseHoldStatus |= CARD_PHASEHOLD_STATUS_XR;
    }
    if (s.editionQS)
    {
        phaseHoldStatus |= CARD_PHASEHOLD_STATUS_QS;
    }
    Put32(block, CARD_BLOCK_PHASEHOLD_STATUS, phaseHoldStatus);

    for (std::size_t o = 0; o < CARD_MIXER_OUTPUTS; ++o)
    {
        for (std::size_t i = 0; i < CARD_MIXER_INPUTS; ++i)
        {
            // The mixer tables are laid out two bytes per output, with the input index added.
            block[CARD_BLOCK_MIXER_SOURCES + 2 * o + i] = s.mixerSource[o][i];
            block[CARD_BLOCK_MIXER_ATTENUATIONS + 2 * o + i] = s.mixerAttenuation[o][i];
            block[CARD_BLOCK_MIXER_MUTES + 2 * o + i] = s.mixerMute[o][i];
        }
    }
}

// ---- Programming ----

DWORD CardConverter::SelectAlternateBank(Micros now)
{
    // m_selectedBank 0 means no selection. 3 - active picks the other bank: 1 gives 2 and 2 gives
    // 1. A new selection must be erased again before it can be written.
    std::lock_guard lock(m_mutex);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    m_selectedBank = 3 - m_activeBank;
    m_erased = false;
    m_writeOffset = 0;
    m_readBackRequested = false;
    return 0;
}

DWORD CardConverter::EraseFirmware(Micros now)
{
    std::lock_guard lock(m_mutex);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    if (m_selectedBank == 0)
    {
        // Never the active bank: without a selection there is nothing to erase.
        return win::ERROR_INVALID_FUNCTION;
    }
    // Bank numbers are 1 and 2, so the vector index is one less. The write offset restarts and
    // m_busyUntil is set to the end of the erase.
    std::fill(m_banks[static_cast<std::size_t>(m_selectedBank - 1)].begin(),
              m_banks[static_cast<std::size_t>(m_selectedBank - 1)].end(), 0xFF);
    m_erased = true;
    m_writeOffset = 0;
    m_busyUntil = now + m_eraseTime;
    return 0;
}

DWORD CardConverter::WriteFirmwareBlock(const BYTE* data, DWORD size, Micros now)
{
    std::lock_guard lock(m_mutex);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    if (m_selectedBank == 0 || !m_erased)
    {
        return win::ERROR_INVALID_FUNCTION;
    }
    // Writes go on sequentially from m_writeOffset. A block that would run past the bank, or that
    // is larger than one block, is refused whole. A zero-size block with null data is accepted and
    // still sets the busy time.
    if (size > CARD_MAX_FIRMWARE_BLOCK || m_writeOffset + size > CARD_BANK_SIZE ||
        (size > 0 && data == nullptr))
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    std::vector<BYTE>& bank = m_banks[static_cast<std::size_t>(m_selectedBank - 1)];
    std::copy(data, data + size, bank.begin() + m_writeOffset);
    m_writeOffset += size;
    m_busyUntil = now + m_blockTime;
    return 0;
}

DWORD CardConverter::RequestReadBack(Micros now)
{
    std::lock_guard lock(m_mutex);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    if (m_selectedBank == 0)
    {
        return win::ERROR_INVALID_FUNCTION;
    }
    m_readBackRequested = true;
    // Read back becomes available only after the read-back time, and reading starts again from the
    // beginning of the bank.
    m_readBackReadyAt = now + m_readBackTime;
    m_readOffset = 0;
    return 0;
}

DWORD CardConverter::ReadBackBlock(BYTE* out, DWORD size, Micros now)
{
    std::lock_guard lock(m_mutex);
    if (!m_readBackRequested || m_selectedBank == 0)
    {
        return win::ERROR_INVALID_FUNCTION;
    }
    // Readiness depends only on m_readBackReadyAt; the erase and write busy time is not checked
    // here.
    if (now < m_readBackReadyAt)
    {
        return win::ERROR_BUSY;
    }
    if (size > CARD_MAX_FIRMWARE_BLOCK || m_readOffset + size > CARD_BANK_SIZE)
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    const std::vector<BYTE>& bank = m_banks[static_cast<std::size_t>(m_selectedBank - 1)];
    std::copy(bank.begin() + m_readOffset, bank.begin() + m_readOffset + size, out);
    m_readOffset += size;
    return 0;
}

DWORD CardConverter::ActivateAlternateBank(Micros now)
{
    std::lock_guard lock(m_mutex);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    if (m_selectedBank == 0)
    {
        return win::ERROR_INVALID_FUNCTION;
    }
    // The selection becomes active and is cleared, so any further programming needs a new
    // SelectAlternateBank. Neither erase nor written data is checked first.
    m_activeBank = m_selectedBank;
    m_selectedBank = 0;
    m_erased = false;
    m_readBackRequested = false;
    return 0;
}

DWORD CardConverter::AbortFirmwareUpdate(Micros now)
{
    std::lock_guard lock(m_mutex);
    (void)now;
    // Clears the busy time immediately. The active bank and both banks' contents stay as they are.
    m_selectedBank = 0;
    m_erased = false;
    m_readBackRequested = false;
    m_busyUntil = 0;
    return 0;
}

DWORD CardConverter::StoreSerialNumber(DWORD serial, Micros now)
{
    std::lock_guard lock(m_mutex);
    // Settling first lets a pending write to the serial number count before the comparison.
    SettleLocked(now);
    if (BusyLocked(now))
    {
        return win::ERROR_BUSY;
    }
    // The card stores the number the converter reports; any other value is refused.
    if (serial != m_state.serialNumber)
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    m_storedSerial = serial;
    return 0;
}

DWORD CardConverter::SetRegister5Bit4(bool on, Micros now)
{
    std::lock_guard lock(m_mutex);
    (void)now;
    // Sets or clears bit 4 (0x10) alone, straight into the state without going through the write
    // queue.
    m_state.register5 = static_cast<BYTE>(on ? (m_state.register5 | 0x10) : (m_state.register5 & ~0x10));
    return 0;
}

BYTE CardConverter::ProgrammingStatus(Micros now)
{
    std::lock_guard lock(m_mutex);
    BYTE status = 0;
    // Pending writes are not settled here; the flags depend only on programming state and the time
    // passed in.
    if (BusyLocked(now))
    {
        status |= CARD_PROGRAMMING_BUSY;
    }
    if (m_readBackRequested && now >= m_readBackReadyAt)
    {
        status |= CARD_PROGRAMMING_READ_BACK_READY;
    }
    if (m_activeBank == 2)
    {
        status |= CARD_PROGRAMMING_BANK2_ACTIVE;
    }
    return status;
}

int CardConverter::ActiveBank() const
{
    std::lock_guard lock(m_mutex);
    return m_activeBank;
}

std::vector<BYTE> CardConverter::BankContents(int bank) const
{
    std::lock_guard lock(m_mutex);
    // Only banks 1 and 2 exist; any other number returns an empty vector.
    return bank == 1 || bank == 2 ? m_banks[static_cast<std::size_t>(bank - 1)] : std::vector<BYTE>{};
}

DWORD CardConverter::StoredSerialNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_storedSerial;
}

void CardConverter::SetProgrammingTimes(Micros erase, Micros block, Micros readBack)
{
    std::lock_guard lock(m_mutex);
    m_eraseTime = erase;
    m_blockTime = block;
    m_readBackTime = readBack;
}

} // namespace sim
