/*
 * Simulates the converter's end of the system-exclusive MIDI link. Incoming bytes are assembled
 * into frames, decoded, and applied to a register map, two flash banks and a stored serial number.
 * Answers are scheduled on the global clock, pass through the configured faults, and go out
 * through the sink only if the transmit room allows. All state sits behind m_mutex, and the Locked
 * methods expect it held. Each scheduled callback first checks a weak pointer to m_alive, and a
 * link generation counter drops answers that were queued before a link loss or reset.
 */
#include "sim/converter/SimConverter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "converter_link/CodedCommandCheck.h"
#include "platform/time/Clock.h"

namespace sim
{

namespace
{

// Longer than any frame the host sends (a 152-byte firmware frame); a longer run without its
// end byte is noise, not a frame.
constexpr std::size_t MAX_RECEIVED_FRAME = 160;

// Formats the low byte only, as two upper-case hex digits after 0x: 0x115 gives "0x15".
std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

} // namespace

SimConverter::SimConverter(const ConverterConfig& config) : m_config(config)
{
    std::lock_guard lock(m_mutex);
    m_banks[0].assign(m_config.bankSize, 0xFF);
    m_banks[1].assign(m_config.bankSize, 0xFF);
    // The factory image in bank 1: something other than erased flash, so a read-back of it
    // shows.
    for (std::size_t i = 0; i < m_banks[0].size(); ++i)
    {
        // Each byte of bank 1 becomes i*7+1 taken mod 256: byte 0 is 1, byte 1 is 8, and byte 37
        // is 260 mod 256, which is 4.
        m_banks[0][i] = static_cast<win::BYTE>(i * 7 + 1);
    }
    m_metersMoving = m_config.metersMoving;
    ResetRegisters();
    // The meter tick is scheduled only when the configuration asks for moving meters;
    // SetMetersMoving can start it later.
    if (m_metersMoving)
    {
        ScheduleMeterTickLocked();
    }
}

SimConverter::~SimConverter()
{
    std::lock_guard lock(m_mutex);
    // Resetting m_alive makes every pending callback's weak pointer fail, so any callback that
    // still runs does nothing.
    m_alive.reset();
    // The tick is cancelled only on the clock it was scheduled on; an id from an earlier clock
    // means nothing to a later one.
    if (m_meterTick != 0 && m_meterClock == &win::GetClock())
    {
        win::GetClock().Cancel(m_meterTick);
    }
}

// Rebuilds the whole register map from the configuration alone, so every reset starts from the
// same state.
void SimConverter::ResetRegisters()
{
    m_registers.fill(0);
    auto& r = m_registers;
    r[REG_DEVICE_ID] = m_config.deviceId;
    r[REG_TRIM] = 0xFF;
    r[REG_CLOCK] = static_cast<win::BYTE>(CLOCK_REGISTER_CODE[SYNC_SOURCE_INTERNAL] | SAMPLE_RATE_48000 << CLOCK_RATE_SHIFT);
    r[REG_ROUTING] = static_cast<win::BYTE>(OUT_SOURCE_REGISTER_CODE[OUT_SOURCE_ANALOG_IN] |
                                            OUT_SOURCE_REGISTER_CODE[OUT_SOURCE_AES_IN] << ROUTING_DIGITAL_OUT_SHIFT |
                                            ROUTING_VSLOT_OUT_ANALOG);
    r[REG_OPTIONS] = static_cast<win::BYTE>(OPTIONS_FRONT_PANEL_PLUS_4 | OPTIONS_POWER_UP_ON |
                                            (m_config.vslotWide ? OPTIONS_VSLOT_WIDE : 0));
    // The edition bits are negative flags: a standard unit sets both, XR keeps only the not-QS
    // bit, and QS keeps only the not-XR bit. Firmware below EDITION_MIN_FIRMWARE_REV always reads
    // as standard.
    win::BYTE edition = EDITION_NOT_XR | EDITION_NOT_QS;
    if (m_config.firmwareRev >= EDITION_MIN_FIRMWARE_REV)
    {
        if (m_config.edition == ConverterEdition::XR)
        {
            edition = EDITION_NOT_QS;
        }
        else if (m_config.edition == ConverterEdition::QS)
        {
            edition = EDITION_NOT_XR;
        }
    }
    r[REG_PHASEHOLD_STATUS] = edition;
    r[REG_PROGRAM_STATUS] = 0;
    // The six extra revision bits are split in two. With revisionBits 0x2D, 45 & 3 = 1 goes into
    // bits 6-7 of the firmware register, and 45 >> 2 = 0x0B goes into the low nibble of the PCB
    // register.
    r[REG_FIRMWARE_REV] = static_cast<win::BYTE>((m_config.firmwareRev & FIRMWARE_REV_MASK) | (m_config.revisionBits & 0x03) << 6);
    r[REG_PCB_REV] = static_cast<win::BYTE>(m_config.pcbRev << PCB_REV_SHIFT | (m_config.revisionBits >> 2 & 0x0F));
    const SerialNumberRegisters serial = SerialNumberToRegisters(m_config.serialLow24);
    r[REG_SERIAL_NUMBER] = serial.reg12;
    r[REG_SERIAL_NUMBER + 1] = serial.reg13;
    r[REG_SERIAL_NUMBER + 2] = serial.reg14;
    r[REG_SERIAL_NUMBER + 3] = serial.reg15;
    // The stored serial number starts as what the registers encode, so storing them unchanged
    // keeps it.
    m_storedSerial = SerialNumberFromRegisters(m_config.deviceId, serial);
    r[REG_VSLOT_DEVICE_ID] = m_config.vslotDeviceId;
    r[REG_VSLOT_FIRMWARE_REV] = m_config.vslotFirmwareRev;
    r[REG_VSLOT_PCB_REV] = m_config.vslotPcbRev;
    r[REG_E_COUNT] = m_config.eCount;
    r[REG_C_COUNT] = m_config.cCount;
    r[REG_S_COUNT] = static_cast<win::BYTE>(m_config.sCount & 0xFF);
    r[REG_S_COUNT + 1] = static_cast<win::BYTE>(m_config.sCount >> 8);
    r[REG_TEMPERATURE] = m_config.temperature;
    // Without a VX-FW card the register reads 0, so a host learns the mode once and stops asking.
    r[REG_OSTAT_VXFW_MODE] = m_config.HasVxfw() ? m_config.vxfwMode : 0;

    // Monitor mixer: input A of every output carries the input of the same number at 0 dB,
    // input B and the extended inputs are muted.
    for (win::BYTE output = 0; output < MIXER_OUTPUT_COUNT; ++output)
    {
        // Each output has four registers, in the order A volume, A source, B volume, B source;
        // output 2, for example, uses REG_MIXER+8 to +11.
        const win::WORD base = static_cast<win::WORD>(REG_MIXER + 4 * output);
        r[base] = 0;
        r[base + 1] = output;
        r[base + 2] = MIXER_VOLUME_MUTE;
        r[base + 3] = output;
    }
    if (m_config.HasExtendedMixer())
    {
        for (win::WORD reg = REG_EXT_MIXER; reg < REG_EXT_MIXER_END; reg += 2)
        {
            r[reg] = MIXER_VOLUME_MUTE;
            // The extended inputs are volume and source pairs; the sources run from
            // MIXER_SOURCE_VSLOT_IN through the next 15 and then repeat, so pair index 16 gets
            // MIXER_SOURCE_VSLOT_IN again.
            r[reg + 1] = static_cast<win::BYTE>(MIXER_SOURCE_VSLOT_IN + (reg - REG_EXT_MIXER) / 2 % 16);
        }
    }

    // The card in the slot clocks the converter when asked to.
    m_clockPresent.fill(false);
    // The presence table is indexed by clock register code, not by sync source; only the slot
    // source is present, and only when a card is fitted.
    m_clockPresent[CLOCK_REGISTER_CODE[SYNC_SOURCE_VSLOT]] = m_config.vslotDeviceId != 0;
    // Recomputes the fault bit and the phase-hold bits from the clock register that was just
    // written.
    UpdateClockStatusLocked();
}

// ---------------------------------------------------------------------------------------------
// The link

void SimConverter::SetSink(Sink sink, Room room)
{
    std::lock_guard lock(m_mutex);
    // An empty Sink means nothing is sent, and an empty Room skips the buffer check in
    // SendFrameLocked.
    m_sink = std::move(sink);
    m_room = std::move(room);
}

void SimConverter::ReceiveBytes(const win::BYTE* bytes, std::size_t size, win::Micros arrival)
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < size; ++i)
    {
        ReceiveByteLocked(bytes[i], arrival);
    }
}

void SimConverter::ReceiveByte(win::BYTE byte, win::Micros arrival)
{
    std::lock_guard lock(m_mutex);
    ReceiveByteLocked(byte, arrival);
}

void SimConverter::ReceiveByteLocked(win::BYTE byte, win::Micros arrival)
{
    // Real-time bytes 0xF8-0xFF are dropped without ending or disturbing a frame in progress.
    if (byte >= 0xF8)
    {
        return; // real-time bytes may fall anywhere, even inside a frame
    }
    if (byte == SYSEX_START)
    {
        // A start byte inside a frame means the previous frame never ended, so its bytes become
        // junk and are logged before the new frame begins.
        if (m_inFrame)
        {
            m_junk.insert(m_junk.end(), m_frame.begin(), m_frame.end());
            m_junkTime = arrival;
        }
        FlushJunkLocked(arrival);
        m_frame.assign(1, byte);
        m_inFrame = true;
        return;
    }
    if (!m_inFrame)
    {
        // Bytes outside any frame collect as junk until the next start byte or frame end flushes
        // them into one log entry.
        m_junk.push_back(byte);
        m_junkTime = arrival;
        return;
    }
    if (byte == SYSEX_END)
    {
        m_frame.push_back(byte);
        m_inFrame = false;
        std::vector<win::BYTE> frame;
        // The frame is swapped out before handling, so m_frame is empty even if handling resets
        // the receive state.
        frame.swap(m_frame);
        HandleFrameLocked(frame, arrival);
        return;
    }
    // Once 160 bytes (start byte included) have been collected, any further byte other than the
    // end byte turns the whole run into junk, so a complete frame holds at most 161 bytes.
    if (byte & 0x80 || m_frame.size() >= MAX_RECEIVED_FRAME)
    {
        // Another status byte ends a system-exclusive message; so does a run too long to be one.
        m_frame.push_back(byte);
        m_junk.insert(m_junk.end(), m_frame.begin(), m_frame.end());
        m_junkTime = arrival;
        m_frame.clear();
        m_inFrame = false;
        return;
    }
    m_frame.push_back(byte);
}

void SimConverter::FlushJunkLocked(win::Micros time)
{
    if (!m_junk.empty())
    {
        // Junk is stamped with the later of its last byte's arrival and the flush time.
        LogLocked(LogDirection::Received, std::max(m_junkTime, time), std::move(m_junk), "junk");
        m_junk.clear();
    }
}

void SimConverter::HandleFrameLocked(const std::vector<win::BYTE>& frame, win::Micros arrival)
{
    FlushJunkLocked(arrival);
    // The frame is logged ahead of what handling it logs; what the unit made of it is noted after.
    const std::size_t entry = LogLocked(LogDirection::Received, arrival, frame, "");
    std::string note;
    // While the link is lost or resetting, frames are still logged but change nothing.
    if (!IsLinkUp())
    {
        note = "not heard: link down";
    }
    else
    {
        HostFrame decoded;
        switch (DecodeHostFrame(frame.data(), frame.size(), decoded))
        {
        case HostFrameKind::Malformed:
            note = "malformed, ignored";
            break;
        case HostFrameKind::Foreign:
            note = "another maker's frame, ignored";
            break;
        case HostFrameKind::BadLength:
            note = "bad length, ignored";
            break;
        case HostFrameKind::Short:
            HandleShortFrameLocked(decoded.header, arrival, note);
            break;
        case HostFrameKind::FirmwareData:
            HandleFirmwareDataLocked(decoded, arrival, note);
            break;
        }
    }
    // The entry is looked up again by index instead of being held by pointer, because handling has
    // added entries in between; if the lookup finds nothing, the note is not recorded.
    if (FrameLogEntry* received = m_log.Find(entry))
    {
        received->note = note;
    }
}

void SimConverter::HandleShortFrameLocked(const SysExHeader& header, win::Micros arrival, std::string& note)
{
    // The note starts with the command name, and each branch appends what the unit did with the
    // command.
    note = CommandName(header.command);
    if (header.command == CMD_REGISTER_WRITE)
    {
        // Notes are appended piece by piece: GCC 12's -Wrestrict misreads chained operator+.
        note.append(" ").append(std::to_string(header.reg)).append(" = ").append(Hex(header.value));
        ApplyWriteLocked(header.reg, header.value, arrival, note);
    }
    else if (header.command == CMD_REQUEST_STATUS)
    {
        // Registers past the end of the map do not exist: the answer covers the ones that do.
        const win::WORD count = static_cast<win::WORD>(std::min<unsigned>(header.value + 1u, REGISTER_COUNT - header.reg));
        note.append(" ").append(std::to_string(header.reg)).append("-").append(std::to_string(header.reg + count - 1));
        // The answer is due replyLatency after the request's last byte arrived.
        ScheduleReplyLocked(header.reg, count, arrival + m_config.replyLatency, "status reply");
    }
    else if (IsCodedCommand(header.command))
    {
        // A coded command with a bad complement or check byte is refused before any state is
        // touched, even a pending write enable.
        if (!IsValidCodedCommand(header))
        {
            note += ": refused, bad complement or check byte";
            return;
        }
        HandleCodedCommandLocked(header.command, arrival, note);
    }
    else
    {
        note += ": not for the converter, ignored";
    }
}

void SimConverter::ApplyWriteLocked(win::WORD reg, win::BYTE value, win::Micros arrival, std::string& note)
{
    auto& r = m_registers;
    switch (reg)
    {
    case REG_TRIM:
        r[REG_TRIM] = value;
        // FrontPanelSetTrim clears OPTIONS_TRIM_REMOTE again.
        r[REG_OPTIONS] |= OPTIONS_TRIM_REMOTE; // the trims now follow the host, not the panel
        return;
    case REG_CLOCK:
        // The fault bit belongs to the unit: a write cannot change it, and UpdateClockStatusLocked
        // then recomputes it for the new source.
        r[REG_CLOCK] = static_cast<win::BYTE>((value & ~CLOCK_FAULT) | (r[REG_CLOCK] & CLOCK_FAULT));
        UpdateClockStatusLocked();
        return;
    case REG_ROUTING:
        r[REG_ROUTING] = value;
        return;
    case REG_OPTIONS:
    {
        // Only bits 4 and 7 of the options register can be written; the other bits keep their
        // values.
        constexpr win::BYTE writable = OPTIONS_BIT4 | OPTIONS_BIT7;
        r[REG_OPTIONS] = static_cast<win::BYTE>((r[REG_OPTIONS] & ~writable) | (value & writable));
        return;
    }
    case REG_SERIAL_NUMBER:
    case REG_SERIAL_NUMBER + 2:
        r[reg] = value;
        return;
    case REG_SERIAL_NUMBER + 1:
    case REG_SERIAL_NUMBER + 3:
        // The second and fourth serial registers keep only the low four bits of a write, so 0xAB
        // is stored as 0x0B.
        r[reg] = value & 0x0F;
        return;
    case REG_OSTAT_VXFW_MODE:
        if (!m_config.HasVxfw())
        {
            note += ": ignored, no VX-FW card";
            return;
        }
        if (value > VXFW_MODE_MAX)
        {
            note += ": ignored, no such channel mode";
            return;
        }
        r[REG_OSTAT_VXFW_MODE] = value;
        // The card re-enumerates in its new mode and takes the converter's link down with it.
        m_resetting = true;
        // Raising the generation makes every answer queued before the reset be dropped as lost;
        // the partial frame and any held reply are discarded with it.
        ++m_linkGeneration;
        m_inFrame = false;
        m_frame.clear();
        m_heldReply.reset();
        LogLocked(LogDirection::Event, arrival, {}, "VX-FW channel mode " + std::to_string(value) + ": link reset");
        // The link comes back vxfwResetTime after the write arrived: at the default of 800 000, a
        // write at 1 000 000 brings it back at 1 800 000.
        ScheduleLocked(arrival + m_config.vxfwResetTime, [this]
        {
            m_resetting = false;
            LogLocked(LogDirection::Event, win::GetClock().Now(), {}, "VX-FW link back");
        });
        return;
    default:
        break;
    }
    // Main mixer registers are always writable, extended ones only with firmware that has the
    // extended mixer, and every other register is read-only.
    if (reg >= REG_MIXER && reg < REG_EXT_MIXER)
    {
        r[reg] = value;
        return;
    }
    if (reg >= REG_EXT_MIXER && reg < REG_EXT_MIXER_END)
    {
        if (m_config.HasExtendedMixer())
        {
            r[reg] = value;
        }
        else
        {
            note += ": ignored, no extended mixer in this firmware";
        }
        return;
    }
    note += ": ignored, read-only";
}

void SimConverter::UpdateClockStatusLocked()
{
    auto& r = m_registers;
    const win::BYTE code = r[REG_CLOCK] & CLOCK_SOURCE_MASK;
    // The internal clock never faults; any other source faults unless it is marked present.
    const bool fault = code != CLOCK_REGISTER_CODE[SYNC_SOURCE_INTERNAL] && !m_clockPresent[code];
    r[REG_CLOCK] = static_cast<win::BYTE>((r[REG_CLOCK] & ~CLOCK_FAULT) | (fault ? CLOCK_FAULT : 0));
    win::BYTE status = 0;
    // Phase-hold reports locked and in range only when it is on and the source has no fault. Only
    // the low two bits of the status register change, so the edition bits set at reset stay.
    if (r[REG_CLOCK] & CLOCK_PHASEHOLD && !fault)
    {
        status = PHASEHOLD_STATUS_LOCKED | PHASEHOLD_STATUS_RANGE;
    }
    r[REG_PHASEHOLD_STATUS] = static_cast<win::BYTE>((r[REG_PHASEHOLD_STATUS] & ~0x03) | status);
}

// ---------------------------------------------------------------------------------------------
// Configuration banks and the serial number

void SimConverter::HandleCodedCommandLocked(win::BYTE command, win::Micros arrival, std::string& note)
{
    auto& r = m_registers;
    // The active bank can never be erased or programmed; it is read once, before the switch.
    const int active = ActiveBank();
    // A write enable is good for one command: it is used up whether or not the command then
    // succeeds. Because && stops early, the bank check and its note run only when the enable was
    // there.
    auto takeWriteEnable = [&]
    {
        const bool enabled = m_writeEnabled;
        m_writeEnabled = false;
        if (!enabled)
        {
            note += ": refused, not write-enabled";
        }
        return enabled;
    };
    auto writableBank = [&]
    {
        if (m_selectedBank == 0)
        {
            note += ": refused, no bank selected";
            return false;
        }
        if (m_selectedBank == active)
        {
            note += ": refused, bank " + std::to_string(active) + " is active";
            return false;
        }
        return true;
    };

    switch (command)
    {
    case CMD_WRITE_ENABLE:
        m_writeEnabled = true;
        return;
    case CMD_CFG_BANK1_SELECT:
    case CMD_CFG_BANK2_SELECT:
        // Selecting a bank restarts programming and read-back at offset 0 and disarms any pending
        // program.
        m_selectedBank = command == CMD_CFG_BANK1_SELECT ? 1 : 2;
        m_programOffset = 0;
        m_readBackOffset = 0;
        m_programArmed = false;
        return;
    case CMD_CFG_ERASE:
        if (takeWriteEnable() && writableBank())
        {
            const int bank = m_selectedBank;
            note += ": bank " + std::to_string(bank);
            // The erase empties the bank eraseTime later and resets both offsets at that moment,
            // not when it is asked for.
            BeginOperationLocked(arrival, m_config.eraseTime, [this, bank]
            {
                std::fill(m_banks[bank - 1].begin(), m_banks[bank - 1].end(), 0xFF);
                m_programOffset = 0;
                m_readBackOffset = 0;
            }, "erase done");
        }
        return;
    case CMD_CFG_PROGRAM:
        if (takeWriteEnable() && writableBank())
        {
            // Arming lets exactly one following firmware-data frame be written.
            m_programArmed = true;
        }
        return;
    case CMD_CFG_READBACK:
    {
        // Read-back needs a selected bank but no write enable, and it may read the active bank.
        if (m_selectedBank == 0)
        {
            note += ": refused, no bank selected";
            return;
        }
        const auto& bank = m_banks[m_selectedBank - 1];
        // Each read-back answers FIRMWARE_BLOCK_MAX bytes from the current offset; bytes past the
        // end of the bank read 0xFF, and the offset still advances by a full block.
        std::vector<win::BYTE> data(FIRMWARE_BLOCK_MAX, 0xFF);
        for (std::size_t i = 0; i < data.size() && m_readBackOffset + i < bank.size(); ++i)
        {
            data[i] = bank[m_readBackOffset + i];
        }
        note += ": bank " + std::to_string(m_selectedBank) + " from " + std::to_string(m_readBackOffset);
        m_readBackOffset += FIRMWARE_BLOCK_MAX;
        // The ready flag is cleared now and set when the data is sent, so a host polling the
        // status can tell when the data is there.
        r[REG_PROGRAM_STATUS] &= static_cast<win::BYTE>(~PROGRAM_STATUS_READBACK_READY);
        ScheduleReadBackLocked(arrival + m_config.replyLatency, std::move(data));
        return;
    }
    case CMD_SET_CFG_BANK1_ACTIVE:
    case CMD_SET_CFG_BANK2_ACTIVE:
    {
        const bool bank2 = command == CMD_SET_CFG_BANK2_ACTIVE;
        r[REG_PROGRAM_STATUS] = static_cast<win::BYTE>((r[REG_PROGRAM_STATUS] & ~PROGRAM_STATUS_BANK2_ACTIVE) |
                                                       (bank2 ? PROGRAM_STATUS_BANK2_ACTIVE : 0));
        // Switching the active bank clears the selection, the arming and the write enable, and the
        // unit answers with its program status.
        m_selectedBank = 0;
        m_programArmed = false;
        m_writeEnabled = false;
        ScheduleReplyLocked(REG_PROGRAM_STATUS, 1, arrival + m_config.replyLatency, "bank switched");
        return;
    }
    case CMD_STORE_SERIAL_NUMBER:
        if (takeWriteEnable())
        {
            BeginOperationLocked(arrival, m_config.storeSerialTime, [this]
            {
                // The serial number is read from the registers when the store finishes, so
                // register writes made during the store are included.
                const SerialNumberRegisters regs{m_registers[REG_SERIAL_NUMBER], m_registers[REG_SERIAL_NUMBER + 1],
                                                 m_registers[REG_SERIAL_NUMBER + 2], m_registers[REG_SERIAL_NUMBER + 3]};
                m_storedSerial = SerialNumberFromRegisters(m_registers[REG_DEVICE_ID], regs);
            }, "serial number stored");
        }
        return;
    case CMD_CFG_ABORT:
        m_writeEnabled = false;
        m_programArmed = false;
        m_selectedBank = 0;
        ++m_abortCount; // an erase or programming still under way never completes
        // Every pending operation is dropped, so the busy bit goes off at once.
        m_operationsUnderWay = 0;
        r[REG_PROGRAM_STATUS] &= static_cast<win::BYTE>(~PROGRAM_STATUS_BUSY);
        return;
    default:
        return;
    }
}

void SimConverter::HandleFirmwareDataLocked(const HostFrame& frame, win::Micros arrival, std::string& note)
{
    note = std::string(CommandName(CMD_FIRMWARE_DATA)) + " " + std::to_string(frame.dataLength) + " bytes";
    // Firmware data is written only straight after CMD_CFG_PROGRAM; each frame uses up the arming,
    // so each block needs its own program command and write enable.
    if (!m_programArmed || m_selectedBank == 0)
    {
        note += ": ignored, not armed by CMD_CFG_PROGRAM";
        return;
    }
    m_programArmed = false;
    const int bank = m_selectedBank;
    // A block that would run past the bank is refused whole, with the arming already used: with
    // 4096 bytes and 4000 already programmed, a 152-byte block is refused and the offset stays at
    // 4000.
    if (m_programOffset + frame.dataLength > m_banks[bank - 1].size())
    {
        note += ": refused, past the end of the bank";
        return;
    }
    const std::size_t offset = m_programOffset;
    m_programOffset += frame.dataLength;
    note += " at " + std::to_string(offset) + " of bank " + std::to_string(bank);
    // The data is copied into the completion, since the frame is gone before the operation ends.
    std::vector<win::BYTE> data(frame.data.begin(), frame.data.begin() + static_cast<long>(frame.dataLength));
    BeginOperationLocked(arrival, m_config.programTime, [this, bank, offset, data]
    {
        std::copy(data.begin(), data.end(), m_banks[bank - 1].begin() + static_cast<long>(offset));
    }, "block programmed");
}

void SimConverter::BeginOperationLocked(win::Micros start, win::Micros duration, std::function<void()> done,
                                        const char* what)
{
    m_registers[REG_PROGRAM_STATUS] |= PROGRAM_STATUS_BUSY;
    ++m_operationsUnderWay;
    // The flash takes one job at a time: a block sent while an erase runs waits for it.
    const win::Micros due = std::max(start, m_lastOperationDone) + duration;
    m_lastOperationDone = due;
    // If CMD_CFG_ABORT arrives before the due time, the abort count no longer matches and the
    // completion does nothing.
    const std::uint64_t abortCount = m_abortCount;
    ScheduleLocked(due, [this, abortCount, done = std::move(done), what]
    {
        if (abortCount != m_abortCount)
        {
            return;
        }
        done();
        // The busy bit clears only when the last queued operation ends.
        if (--m_operationsUnderWay == 0)
        {
            m_registers[REG_PROGRAM_STATUS] &= static_cast<win::BYTE>(~PROGRAM_STATUS_BUSY);
        }
        const win::Micros now = win::GetClock().Now();
        LogLocked(LogDirection::Event, now, {}, what);
        // The unit reports the end of the operation by itself.
        ScheduleReplyLocked(REG_PROGRAM_STATUS, 1, now, what);
    });
}

// ---------------------------------------------------------------------------------------------
// Answers

void SimConverter::ScheduleReplyLocked(win::WORD first, win::WORD count, win::Micros due, const char* what)
{
    // The faults are checked in order: a withheld answer uses up no late count.
    if (ConverterFaults::Take(m_faults.silent))
    {
        LogLocked(LogDirection::Event, due, {}, std::string(what) + " withheld (silent)");
        return;
    }
    if (ConverterFaults::Take(m_faults.late))
    {
        due += m_faults.lateBy;
    }
    // Answers never overtake one another: a reply due at 3 000, queued after one held late to 502
    // 000, also goes at 502 000.
    due = std::max(due, m_lastReplyDue);
    m_lastReplyDue = due;
    const std::uint64_t generation = m_linkGeneration;
    ScheduleLocked(due, [this, first, count, generation, what]
    {
        // A reply queued before a loss or reset, or falling due while the link is down, is logged
        // as lost instead of sent.
        if (generation != m_linkGeneration || !IsLinkUp())
        {
            LogLocked(LogDirection::Event, win::GetClock().Now(), {}, std::string(what) + " lost: link down");
            return;
        }
        std::vector<win::BYTE> frame(STATUS_REPLY_MAX_SIZE);
        // EncodeStatusReply returns the encoded length, and the buffer is cut to it.
        frame.resize(EncodeStatusReply(frame.data(), frame.size(), first, &m_registers[first], count));
        if (!SendFrameLocked(std::move(frame), std::string(what) + " " + std::to_string(first) + "-" +
                                                   std::to_string(first + count - 1)))
        {
            // A reply that was not sent leaves the overload latches set, so the host still sees
            // them in its next answer.
            return;
        }
        // A latched overload lamp goes out once the host has seen it.
        for (unsigned reg = first; reg < first + count; ++reg)
        {
            if (reg >= REG_METER && reg < REG_METER + METER_COUNT)
            {
                m_overloadLatched[reg - REG_METER] = false;
            }
        }
    });
}

void SimConverter::ScheduleReadBackLocked(win::Micros due, std::vector<win::BYTE> data)
{
    if (ConverterFaults::Take(m_faults.silent))
    {
        LogLocked(LogDirection::Event, due, {}, "read-back withheld (silent)");
        return;
    }
    if (ConverterFaults::Take(m_faults.late))
    {
        due += m_faults.lateBy;
    }
    due = std::max(due, m_lastReplyDue);
    m_lastReplyDue = due;
    const std::uint64_t generation = m_linkGeneration;
    ScheduleLocked(due, [this, generation, data = std::move(data)]
    {
        if (generation != m_linkGeneration || !IsLinkUp())
        {
            LogLocked(LogDirection::Event, win::GetClock().Now(), {}, "read-back lost: link down");
            return;
        }
        // Read-back data travels as a status reply of the mixer range.
        std::vector<win::BYTE> frame(STATUS_REPLY_MAX_SIZE);
        // Read-back data is framed as a status reply starting at REG_MIXER.
        frame.resize(EncodeStatusReply(frame.data(), frame.size(), REG_MIXER, data.data(), data.size()));
        m_registers[REG_PROGRAM_STATUS] |= PROGRAM_STATUS_READBACK_READY;
        SendFrameLocked(std::move(frame), "read-back data");
    });
}

bool SimConverter::SendFrameLocked(std::vector<win::BYTE> frame, const std::string& note)
{
    std::string what = note;
    // The faults change the frame in a fixed order: the foreign id overwrites the three bytes
    // after the start byte, the end byte is dropped, and then any junk is put in front.
    if (ConverterFaults::Take(m_faults.foreignId))
    {
        std::copy(std::begin(FOREIGN_MANUFACTURER_ID), std::end(FOREIGN_MANUFACTURER_ID), frame.begin() + 1);
        what += " (foreign id)";
    }
    if (ConverterFaults::Take(m_faults.missingEnd))
    {
        frame.pop_back();
        what += " (no end byte)";
    }
    if (ConverterFaults::Take(m_faults.junkBefore))
    {
        frame.insert(frame.begin(), m_faults.junk.begin(), m_faults.junk.end());
        what += " (junk before)";
    }
    const win::Micros now = win::GetClock().Now();
    // A frame is held only if none is held already; it counts as sent and goes out in front of the
    // next answer.
    if (!m_heldReply && ConverterFaults::Take(m_faults.joined))
    {
        LogLocked(LogDirection::Event, now, frame, what + " held to join the next answer");
        m_heldReply = std::move(frame);
        return true;
    }
    if (m_heldReply)
    {
        frame.insert(frame.begin(), m_heldReply->begin(), m_heldReply->end());
        m_heldReply.reset();
        what += " (joined to the one before)";
    }
    // The room is checked against the whole frame, joined one included: with 250 bytes queued the
    // room is 70, so an 82-byte meter reply is dropped rather than sent in part.
    if (m_sink && m_room && frame.size() > m_room())
    {
        // The request is not answered: its reply would not fit in what the transmitter still
        // holds. A host that asks faster than the line carries the answers (one that kept
        // asking while the unit could not answer) so finds the line clear again soon, instead
        // of behind every answer it asked for.
        LogLocked(LogDirection::Event, now, frame, what + " not sent: transmit buffer full");
        return false;
    }
    LogLocked(LogDirection::Sent, now, frame, what);
    EmitLocked(frame);
    return true;
}

void SimConverter::EmitLocked(const std::vector<win::BYTE>& bytes)
{
    if (m_sink && !bytes.empty())
    {
        m_sink(bytes);
    }
}

// Raw bytes skip the faults and the room check and go out exactly as given.
void SimConverter::SendRaw(const std::vector<win::BYTE>& bytes)
{
    std::lock_guard lock(m_mutex);
    LogLocked(LogDirection::Sent, win::GetClock().Now(), bytes, "raw");
    EmitLocked(bytes);
}

// ---------------------------------------------------------------------------------------------
// Meters

void SimConverter::ScheduleMeterTickLocked()
{
    win::Clock& clock = win::GetClock();
    // The clock is remembered so the tick is only ever cancelled on the clock it was scheduled on.
    m_meterClock = &clock;
    std::weak_ptr<int> alive = m_alive;
    m_meterTick = clock.Schedule(m_config.meterPeriod, [this, alive]
    {
        if (alive.lock())
        {
            std::lock_guard lock(m_mutex);
            // m_meterTick is cleared before the tick runs, so SetMetersMoving never cancels a tick
            // that has already fired; the tick reschedules itself only while the meters move.
            m_meterTick = 0;
            MeterTickLocked();
            if (m_metersMoving)
            {
                ScheduleMeterTickLocked();
            }
        }
    });
}

void SimConverter::MeterTickLocked()
{
    ++m_meterPhase;
    const int channels = m_config.Channels();
    for (win::BYTE n = 0; n < METER_COUNT; ++n)
    {
        win::BYTE level = 0;
        // A fixed level from SetMeterSignal overrides the pattern, and meters past the model's
        // channel count read 0.
        if (m_meterSignal[n])
        {
            level = *m_meterSignal[n];
        }
        else if (n % METER_CHANNELS_PER_GROUP < channels)
        {
            // A triangle over 32 ticks, each meter a little ahead of the one before.
            const unsigned phase = static_cast<unsigned>((m_meterPhase + 5u * n) % 32u);
            // With m_meterPhase 20, meter 3 gets phase (20 + 15) % 32 = 3 and level 3; phase 16
            // gives 15 and phase 31 gives 0.
            level = static_cast<win::BYTE>(phase < 16 ? phase : 31 - phase);
        }
        // Reaching METER_LEVEL_MAX latches the overload bit, which stays until a sent status reply
        // covers that meter.
        if (level >= METER_LEVEL_MAX)
        {
            m_overloadLatched[n] = true;
        }
        m_registers[REG_METER + n] =
            static_cast<win::BYTE>(level << METER_LEVEL_SHIFT | (m_overloadLatched[n] ? METER_OVERLOAD : 0));
    }
}

void SimConverter::SetMeterSignal(win::BYTE meter, std::optional<win::BYTE> level)
{
    std::lock_guard lock(m_mutex);
    if (meter >= METER_COUNT)
    {
        return;
    }
    // A level above the maximum is clamped. nullopt hands the meter back to the pattern but leaves
    // its register as it was until the next tick.
    m_meterSignal[meter] = level ? std::optional<win::BYTE>(std::min<win::BYTE>(*level, METER_LEVEL_MAX)) : std::nullopt;
    if (level)
    {
        if (*m_meterSignal[meter] >= METER_LEVEL_MAX)
        {
            m_overloadLatched[meter] = true;
        }
        m_registers[REG_METER + meter] = static_cast<win::BYTE>(*m_meterSignal[meter] << METER_LEVEL_SHIFT |
                                                                (m_overloadLatched[meter] ? METER_OVERLOAD : 0));
    }
}

void SimConverter::SetMetersMoving(bool moving)
{
    std::lock_guard lock(m_mutex);
    if (moving == m_metersMoving)
    {
        return;
    }
    m_metersMoving = moving;
    // A tick is started only if none is pending, and it is cancelled only on the clock it was
    // scheduled on.
    if (moving && m_meterTick == 0)
    {
        ScheduleMeterTickLocked();
    }
    else if (!moving && m_meterTick != 0 && m_meterClock == &win::GetClock())
    {
        win::GetClock().Cancel(m_meterTick);
        m_meterTick = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// State for the world and for tests

win::BYTE SimConverter::Register(win::WORD reg) const
{
    std::lock_guard lock(m_mutex);
    // Reads past the map give 0, and SetRegister ignores writes past it.
    return reg < REGISTER_COUNT ? m_registers[reg] : 0;
}

void SimConverter::SetRegister(win::WORD reg, win::BYTE value)
{
    std::lock_guard lock(m_mutex);
    if (reg < REGISTER_COUNT)
    {
        m_registers[reg] = value;
    }
}

void SimConverter::SetExternalClockPresent(win::BYTE syncSource, bool present)
{
    std::lock_guard lock(m_mutex);
    if (syncSource < SYNC_SOURCE_COUNT)
    {
        // The source is mapped through CLOCK_REGISTER_CODE, as at reset; sources past
        // SYNC_SOURCE_COUNT are ignored.
        m_clockPresent[CLOCK_REGISTER_CODE[syncSource]] = present;
        UpdateClockStatusLocked();
    }
}

void SimConverter::SetDigitalInputLock(win::BYTE pairs)
{
    std::lock_guard lock(m_mutex);
    m_registers[REG_DIGITAL_LOCK] = pairs;
}

void SimConverter::FrontPanelSetTrim(win::BYTE level)
{
    std::lock_guard lock(m_mutex);
    auto& r = m_registers;
    // The front panel sets the trims to all 0xFF for +4 dBu and to 0 otherwise, and clearing
    // OPTIONS_TRIM_REMOTE hands the trims back to the panel.
    r[REG_TRIM] = level == TRIM_PLUS_4_DBU ? 0xFF : 0x00;
    r[REG_OPTIONS] = static_cast<win::BYTE>((r[REG_OPTIONS] & ~(OPTIONS_TRIM_REMOTE | OPTIONS_FRONT_PANEL_PLUS_4)) |
                                            (level == TRIM_PLUS_4_DBU ? OPTIONS_FRONT_PANEL_PLUS_4 : 0));
}

std::vector<win::BYTE> SimConverter::Bank(int bank) const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy of the bank; any bank number other than 1 or 2 gives an empty vector.
    return bank == 1 || bank == 2 ? m_banks[bank - 1] : std::vector<win::BYTE>{};
}

int SimConverter::ActiveBank() const
{
    std::lock_guard lock(m_mutex);
    return m_registers[REG_PROGRAM_STATUS] & PROGRAM_STATUS_BANK2_ACTIVE ? 2 : 1;
}

win::DWORD SimConverter::StoredSerialNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_storedSerial;
}

bool SimConverter::IsLinkUp() const
{
    std::lock_guard lock(m_mutex);
    // The link is up only when it has not been lost and no VX-FW reset is under way.
    return !m_linkLost && !m_resetting;
}

void SimConverter::LoseLink()
{
    std::lock_guard lock(m_mutex);
    if (m_linkLost)
    {
        // A repeated loss changes nothing and does not raise the generation again.
        return;
    }
    m_linkLost = true;
    // Raising the generation makes every answer queued before the loss get dropped as lost, even
    // if the link is back when it falls due.
    ++m_linkGeneration;
    m_inFrame = false;
    m_frame.clear();
    m_heldReply.reset();
    LogLocked(LogDirection::Event, win::GetClock().Now(), {}, "link lost");
}

void SimConverter::RestoreLink()
{
    std::lock_guard lock(m_mutex);
    if (!m_linkLost)
    {
        return;
    }
    // Restoring the link does not bring back answers that were dropped while it was down.
    m_linkLost = false;
    LogLocked(LogDirection::Event, win::GetClock().Now(), {}, "link back");
}

void SimConverter::LoseLinkFor(win::Micros duration)
{
    std::lock_guard lock(m_mutex);
    LoseLink();
    // The generation is read after LoseLink; if the link was already down it is unchanged, and
    // this restore still brings the link back after the duration.
    const std::uint64_t generation = m_linkGeneration;
    ScheduleLocked(win::GetClock().Now() + duration, [this, generation]
    {
        // A later loss of its own keeps the link down.
        if (generation == m_linkGeneration)
        {
            RestoreLink();
        }
    });
}

void SimConverter::Faults(const std::function<void(ConverterFaults&)>& change)
{
    std::lock_guard lock(m_mutex);
    // The faults are changed under the lock, so no answer sees a change half made.
    change(m_faults);
}

std::vector<FrameLogEntry> SimConverter::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log.Entries();
}

std::size_t SimConverter::LogDropped() const
{
    std::lock_guard lock(m_mutex);
    return m_log.Dropped();
}

void SimConverter::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.Clear();
}

std::vector<SysExHeader> SimConverter::ReceivedCommands(win::BYTE command) const
{
    std::lock_guard lock(m_mutex);
    std::vector<SysExHeader> found;
    // Returns every received short frame of the given command, including ones the unit refused or
    // ignored.
    m_log.ForEach([&](const FrameLogEntry& entry)
    {
        HostFrame frame;
        if (entry.direction == LogDirection::Received &&
            DecodeHostFrame(entry.bytes.data(), entry.bytes.size(), frame) == HostFrameKind::Short &&
            frame.header.command == command)
        {
            found.push_back(frame.header);
        }
    });
    return found;
}

std::size_t SimConverter::LogLocked(LogDirection direction, win::Micros time, std::vector<win::BYTE> bytes,
                                    std::string note)
{
    // Returns the new entry's index, for looking it up later with Find.
    return m_log.Add(FrameLogEntry{time, direction, std::move(bytes), std::move(note)});
}

win::ScheduleId SimConverter::ScheduleLocked(win::Micros due, std::function<void()> action)
{
    std::weak_ptr<int> alive = m_alive;
    // Every scheduled action runs under m_mutex, and only while the converter still exists.
    return win::GetClock().ScheduleAt(due, [this, alive, action = std::move(action)]
    {
        if (alive.lock())
        {
            std::lock_guard lock(m_mutex);
            action();
        }
    });
}

} // namespace sim
