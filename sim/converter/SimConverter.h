#pragma once

// The simulated converter as a peer on its link: a register file laid out as the register map,
// the system-exclusive protocol as the unit speaks it (status replies, writes with their side
// effects, coded commands checked with the host's own check routine, configuration banks with
// read-back, the serial number), meters that move, the VX-FW card's channel mode with its link
// reset, a log of every frame and injectable faults.
//
// The core knows no transport: bytes come in through ReceiveByte with their arrival time and go
// out, one whole frame at a time, through the sink. The transport in between (a MIDI cable at
// 31250 baud, the infrared link) adds its own wire time. Everything the unit does later (answers,
// meter moves, the end of an erase, the end of a link reset) is an action on the process clock's
// scheduler; the unit has no thread of its own.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "sim/converter/ConverterConfig.h"
#include "sim/converter/ConverterFaults.h"
#include "sim/converter/ConverterLog.h"
#include "sim/log/LogRing.h"

namespace win
{
class Clock;
}

namespace sim
{

class SimConverter
{
public:
    using Sink = std::function<void(const std::vector<win::BYTE>& bytes)>;
    // How many more bytes the link's transmitter takes now.
    using Room = std::function<std::size_t()>;

    explicit SimConverter(const ConverterConfig& config = ConverterConfig::Ondine16());
    ~SimConverter();
    SimConverter(const SimConverter&) = delete;
    SimConverter& operator=(const SimConverter&) = delete;

    const ConverterConfig& Config() const { return m_config; }

    // The link: what the unit sends goes to the sink; what the host sends arrives here. With a
    // room, the link's transmitter holds only so much: an answer that does not fit in whole is
    // not sent at all (logged as not answered), as the unit skips a reply its transmit buffer has
    // no room for; without one, it takes everything.
    void SetSink(Sink sink, Room room = nullptr);
    void ReceiveByte(win::BYTE byte, win::Micros arrival);
    void ReceiveBytes(const win::BYTE* bytes, std::size_t size, win::Micros arrival);

    // The register file as the unit holds it. SetRegister changes a register the way the unit
    // itself would (no side effects, read-only registers included).
    win::BYTE Register(win::WORD reg) const;
    void SetRegister(win::WORD reg, win::BYTE value);

    // The world around the unit.
    void SetExternalClockPresent(win::BYTE syncSource, bool present);
    void SetDigitalInputLock(win::BYTE pairs);
    // Fixes the signal on meter n (0-63) at a level of 0-15; nullopt lets it move again.
    void SetMeterSignal(win::BYTE meter, std::optional<win::BYTE> level);
    void SetMetersMoving(bool moving);
    // Trims chosen on the front panel: all eight groups, and the trims follow the panel again.
    void FrontPanelSetTrim(win::BYTE level);

    // Configuration banks (1 and 2) and the stored serial number.
    std::vector<win::BYTE> Bank(int bank) const;
    int ActiveBank() const;
    win::DWORD StoredSerialNumber() const;

    // Link loss: while the link is down nothing the host sends is heard and nothing is sent.
    bool IsLinkUp() const;
    void LoseLink();
    void RestoreLink();
    void LoseLinkFor(win::Micros duration);

    // Faults of the answers still to come; change them through the callback so the unit sees a
    // consistent set.
    void Faults(const std::function<void(ConverterFaults&)>& change);
    // Sends raw bytes now, outside any frame.
    void SendRaw(const std::vector<win::BYTE>& bytes);

    // The kept frames, oldest first, and how many older ones the log no longer holds.
    std::vector<FrameLogEntry> Log() const;
    std::size_t LogDropped() const;
    void ClearLog();
    // Frames received with a given command, in order (short frames only).
    std::vector<SysExHeader> ReceivedCommands(win::BYTE command) const;

private:
    void ResetRegisters();
    void ReceiveByteLocked(win::BYTE byte, win::Micros arrival);
    void FlushJunkLocked(win::Micros time);
    void HandleFrameLocked(const std::vector<win::BYTE>& frame, win::Micros arrival);
    void HandleShortFrameLocked(const SysExHeader& header, win::Micros arrival, std::string& note);
    void HandleCodedCommandLocked(win::BYTE command, win::Micros arrival, std::string& note);
    void HandleFirmwareDataLocked(const HostFrame& frame, win::Micros arrival, std::string& note);
    void ApplyWriteLocked(win::WORD reg, win::BYTE value, win::Micros arrival, std::string& note);
    void UpdateClockStatusLocked();

    // Answers: a status reply of count registers from first, built from the register file when
    // it goes out, due at or after due and never before an earlier answer.
    void ScheduleReplyLocked(win::WORD first, win::WORD count, win::Micros due, const char* what);
    void ScheduleReadBackLocked(win::Micros due, std::vector<win::BYTE> data);
    // False when the answer found no room in the transmitter and is not sent.
    bool SendFrameLocked(std::vector<win::BYTE> frame, const std::string& note);
    void EmitLocked(const std::vector<win::BYTE>& bytes);
    // Runs done() duration after start, or after the operation before it, with the busy bit set.
    void BeginOperationLocked(win::Micros start, win::Micros duration, std::function<void()> done, const char* what);

    void ScheduleMeterTickLocked();
    void MeterTickLocked();

    // Returns the entry's number in the log.
    std::size_t LogLocked(LogDirection direction, win::Micros time, std::vector<win::BYTE> bytes, std::string note);
    win::ScheduleId ScheduleLocked(win::Micros due, std::function<void()> action);

    ConverterConfig m_config;
    mutable std::recursive_mutex m_mutex;
    // Scheduled actions hold a weak reference to this token and do nothing once it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    Sink m_sink;
    Room m_room;

    std::array<win::BYTE, REGISTER_COUNT> m_registers{};
    std::array<bool, 8> m_clockPresent{}; // by register code
    std::array<std::optional<win::BYTE>, METER_COUNT> m_meterSignal{};
    std::array<bool, METER_COUNT> m_overloadLatched{};
    bool m_metersMoving = true;
    win::ScheduleId m_meterTick = 0;
    const win::Clock* m_meterClock = nullptr;
    std::uint64_t m_meterPhase = 0;

    // Receiving.
    std::vector<win::BYTE> m_frame;
    bool m_inFrame = false;
    std::vector<win::BYTE> m_junk;
    win::Micros m_junkTime = 0;

    // Answers go out in order.
    win::Micros m_lastReplyDue = 0;
    std::optional<std::vector<win::BYTE>> m_heldReply;

    // Link.
    bool m_linkLost = false;
    bool m_resetting = false;
    std::uint64_t m_linkGeneration = 0;

    // Programming.
    std::array<std::vector<win::BYTE>, 2> m_banks;
    int m_selectedBank = 0; // 0: none
    bool m_writeEnabled = false;
    bool m_programArmed = false;
    std::size_t m_programOffset = 0;
    std::size_t m_readBackOffset = 0;
    // Slow operations run one after another; an abort cancels every one still under way.
    int m_operationsUnderWay = 0;
    win::Micros m_lastOperationDone = 0;
    std::uint64_t m_abortCount = 0;
    win::DWORD m_storedSerial = SERIAL_NUMBER_NONE;

    ConverterFaults m_faults;
    LogRing<FrameLogEntry> m_log;
};

} // namespace sim
