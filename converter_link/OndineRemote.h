#pragma once

// The converter reached over MIDI or infrared with the system-exclusive register protocol. It
// keeps a copy of the converter's registers (the register shadow, the meters and the monitor
// mixer) that every getter answers from, keeps it fresh by polling from Service, and writes a
// register at once from every setter. Some operations wait in place and dispatch one window
// message per pass, so the owner's handlers (timer ticks included) can run inside them.
//
// The ASIO extension builds it with CONVERTER_LINK_ASIO: MIDI only, trace lines to the debugger
// output, the object from the extension's pages, no VI-RIR card checks and no channel-mode
// operations.

#include "converter_link/LinkBuild.h"
#include "converter_link/MessageFifo.h"
#include "converter_link/OndineInterface.h"
#include "converter_link/OndineMixerInterface.h"
#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "platform/base/WinTypes.h"

class CVXFWAVC;
class CKiv1394Driver;

// Makes the transport of one link kind (CONNECTION_TYPE_IRDA or CONNECTION_TYPE_MIDI); null when
// that kind is not built in. Open takes its transports from here.
using OndineTransportFactory = COndineInterface* (*)(win::WORD connectionType);

// Polling modes.
inline constexpr int ONDINE_MODE_NORMAL = 0;
inline constexpr int ONDINE_MODE_FAST_STATUS = 1;
inline constexpr int ONDINE_MODE_PROGRAMMING = 2;
inline constexpr int ONDINE_MODE_READBACK = 3;

inline constexpr win::WORD ONDINE_NO_CONNECTION = 0xFFFF;
// One transport read, and the largest frame the framing takes out of the queue.
inline constexpr int ONDINE_RECEIVE_BUFFER_SIZE = 310;
inline constexpr win::DWORD ONDINE_RECEIVE_QUEUE_SIZE = 4096;
inline constexpr int ONDINE_POLL_STEP_COUNT = 40;
inline constexpr win::DWORD ONDINE_POLL_INTERVAL_MS = 250;
inline constexpr win::DWORD ONDINE_FAST_POLL_INTERVAL_MS = 50;
inline constexpr win::DWORD ONDINE_RESPONSE_TIMEOUT_MS = 3000;
inline constexpr win::DWORD ONDINE_RESPONSE_REPLIES = 4;
inline constexpr int ONDINE_READBACK_SIZE = 128;
inline constexpr int ONDINE_SERIAL_VERIFY_PASSES = 64;

inline constexpr char ONDINE_REMOTE_CAPTION[] = "COndineRemote";

// One step of the normal poll schedule: the range asked for, and the one asked for instead when
// the converter has the extended mixer.
struct OndinePollStep
{
    win::WORD first;
    win::WORD last;
    win::WORD extFirst;
    win::WORD extLast;
};

extern const OndinePollStep ONDINE_POLL_SCHEDULE[ONDINE_POLL_STEP_COUNT];

class COndineRemote : public COndineMixerInterface
{
public:
    LINK_ALLOCATED

    COndineRemote();
    ~COndineRemote() override;
    COndineRemote(const COndineRemote&) = delete;
    COndineRemote& operator=(const COndineRemote&) = delete;

    // Replaces the factory Open takes its transports from (tests wire a simulated converter in
    // here); null restores the built-in one. Returns the previous factory.
    static OndineTransportFactory SetTransportFactory(OndineTransportFactory factory);

    win::WORD Open() override;
    win::WORD Close() override;
    win::WORD Service() override;
    win::WORD GetConnectionStatus(win::BYTE* status) override;
    win::WORD GetRevisionBits(win::BYTE* value) override;

    win::WORD PrepareForProgramming() override;
    win::WORD GetProgrammingStatus(win::BYTE* status) override;
    win::WORD SelectAlternateBank() override;
    win::WORD EraseFirmware() override;
    win::WORD WaitForResponse() override;
    win::WORD WriteFirmwareBlock(const win::BYTE* data, int length) override;
    win::WORD RequestReadBack() override;
    win::WORD ReadBackBlock(win::BYTE* buffer, int length) override;
    win::WORD ActivateAlternateBank() override;
    win::WORD AbortFirmwareUpdate() override;
    win::WORD WriteSerialNumber(win::DWORD serial) override;
    win::WORD SetRegister5Bit4(win::BYTE flag) override;

    win::WORD GetNumConnections(win::WORD* count) override;
    win::WORD SelectConnection(win::WORD index) override;
    win::WORD GetSelectedConnection(win::WORD* index) override;
    win::WORD GetConnectionType(win::WORD* type) override;
    win::WORD GetConnectionDescription(win::WORD index, char* text, int size) override;

    win::WORD GetSerialNumber(win::DWORD* serial) override;
    win::WORD GetDeviceID(win::BYTE* id) override;
    win::WORD GetPCBRev(win::BYTE* rev) override;
    win::WORD GetFirmwareRev(win::BYTE* rev) override;

    win::WORD SetTrim(win::WORD group, win::BYTE level) override;
    win::WORD GetTrim(win::WORD group, win::BYTE* level) override;
    win::WORD SetSyncSource(win::BYTE source) override;
    win::WORD GetSyncSource(win::BYTE* source) override;
    win::WORD SetPhaseHold(win::BYTE flag) override;
    win::WORD GetPhaseHold(win::BYTE* flag) override;
    win::WORD SetSampleRate(win::BYTE rate) override;
    win::WORD GetSampleRate(win::BYTE* rate) override;
    win::WORD GetSyncSourceFault(win::BYTE* flag) override;
    win::WORD SetAnalogOutSource(win::BYTE source) override;
    win::WORD GetAnalogOutSource(win::BYTE* source) override;
    win::WORD SetDigitalOutSource(win::BYTE source) override;
    win::WORD GetDigitalOutSource(win::BYTE* source) override;
    win::WORD SetDualWireIn(win::BYTE flag) override;
    win::WORD GetDualWireIn(win::BYTE* flag) override;
    win::WORD SetDualWireOut(win::BYTE flag) override;
    win::WORD GetDualWireOut(win::BYTE* flag) override;
    win::WORD SetFrontPanelMeterSource(win::BYTE source) override;
    win::WORD GetFrontPanelMeterSource(win::BYTE* source) override;
    win::WORD SetVSlotOutSource(win::BYTE source) override;
    win::WORD GetVSlotOutSource(win::BYTE* source) override;

    win::WORD GetTrimOrigin(win::BYTE* origin) override;
    win::WORD GetFrontPanelTrim(win::BYTE* level) override;
    win::WORD GetPowerUpMode(win::BYTE* mode) override;
    win::WORD GetVSlotChannelMode(win::BYTE* flag) override;
    win::WORD GetRegister5Bit5(win::BYTE* flag) override;
    win::WORD GetDigitalInputLock(win::BYTE* bits) override;
    win::WORD GetPhaseHoldStatus(win::BYTE* bits) override;
    win::WORD IsXR(win::BYTE* flag) override;
    win::WORD IsQS(win::BYTE* flag) override;
    win::WORD GetVSlotDeviceID(win::BYTE* id) override;
    win::WORD GetVSlotFirmwareRev(win::BYTE* rev) override;
    win::WORD GetVSlotPCBRev(win::BYTE* rev) override;

    win::WORD GetMeter(win::WORD channel, win::BYTE* level) override;
    win::WORD GetOverload(win::WORD channel, win::BYTE* flag) override;
    win::WORD ResetOverload(win::WORD channel) override;

    win::WORD SetVolume(win::BYTE input, win::BYTE output, win::BYTE attenuation, win::BYTE final) override;
    win::WORD GetVolume(win::BYTE input, win::BYTE output, win::BYTE* attenuation) override;
    win::WORD SetMute(win::BYTE input, win::BYTE output, win::BYTE flag) override;
    win::WORD GetMute(win::BYTE input, win::BYTE output, win::BYTE* flag) override;
    win::WORD SetSource(win::BYTE input, win::BYTE output, win::BYTE source) override;
    win::WORD GetSource(win::BYTE input, win::BYTE output, win::BYTE* source) override;
    bool HasExtendedMixer() override;

    win::WORD GetTemperature(win::BYTE* celsius) override;
    win::WORD GetECount(win::BYTE* value) override;
    win::WORD GetCCount(win::BYTE* value) override;
    win::WORD GetSCount(win::WORD* value) override;

#ifndef CONVERTER_LINK_ASIO
    // The VX-FW channel mode, for the remote-control program's menu.
    win::WORD GetVXFWMode(win::BYTE* mode);
    win::WORD SetVXFWMode(win::BYTE mode);
#endif

    // The FireWire audio driver of the card control; null without one.
    CKiv1394Driver* GetVXFWDriver();

    // Waits that dispatch window messages meanwhile. Always 0. A WM_QUIT taken off the queue is
    // posted again and ends the wait, so the owner's message loop still sees it.
    win::WORD WaitForMilliseconds(win::DWORD ms);
    // Dispatches at most one window message of the calling thread; false when that message was
    // WM_QUIT (posted again, not dispatched).
    bool PumpMessage();

protected:
    win::WORD SendFrame(win::BYTE command, win::BYTE registerLow, win::BYTE value, win::BYTE registerBit8);
    win::WORD WriteRegister(win::WORD reg, win::BYTE value);
    win::WORD RequestRegisterStatus(win::WORD first, win::WORD last);
    win::WORD SendCodedCommand(win::BYTE command);
    win::WORD DecodeMessage(const win::BYTE* frame, int length);
    void StoreRegisters(win::WORD first, int count, const win::BYTE* values);

private:
    // Takes at most one complete frame out of the receive queue and decodes it; true when one
    // was taken.
    bool TakeOneMessage();
    win::WORD SendPollRequest();
    bool HasCardControl() const;
    void StoreMixerValue(win::BYTE output, win::BYTE input, bool isSource, win::BYTE value);
    win::WORD ChangeCardSyncSource(win::BYTE source);
    // Waits ms while dispatching messages; false when a WM_QUIT ended the wait early.
    bool WaitPumping(win::DWORD ms);
    static int ShowMessage(const char* text);

    // A status request sent and not answered yet.
    struct PendingRequest
    {
        win::WORD first = 0;
        win::WORD count = 0;
        win::DWORD number = 0; // the how-manieth request sent
    };
    static constexpr int PENDING_REQUEST_COUNT = 8;

    void NotePendingRequest(win::WORD first, win::WORD last);
    // The number of the request a reply for first..first + count - 1 answers, or 0 when it
    // answers none that is known. That request and every one sent before it are done with.
    win::DWORD TakeAnsweredRequest(win::WORD first, int count);
    // StoreRegisters for a reply to request number `asked` (0: unknown), leaving out every
    // register written after that request was sent.
    void StoreReply(win::WORD first, int count, const win::BYTE* values, win::DWORD asked);

    win::BYTE m_ManufacturerId[MANUFACTURER_ID_SIZE];
    win::BYTE m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
    win::DWORD m_uReplyCount = 0;
    int m_nMode = ONDINE_MODE_NORMAL;
    bool m_bAllowService = true;
    // An operation is closing and re-opening the link (the VX-FW channel mode or card clock);
    // handlers dispatched during its waits may not start another one.
    bool m_bResettingLink = false;
    CMessageFifo m_ReceiveQueue;
    bool m_bInFrame = false;
    win::DWORD m_uLastPoll = 0;
    int m_nPollStep = 0;
    win::BYTE m_ReadBack[ONDINE_READBACK_SIZE]{};
    win::WORD m_usConnectionType = CONNECTION_TYPE_MIDI;
    win::WORD m_usSelected = ONDINE_NO_CONNECTION;
    // The connection to select again when the link is re-opened; it survives a failed attempt.
    win::WORD m_usReconnectIndex = ONDINE_NO_CONNECTION;
    COndineInterface* m_pOndineIF = nullptr;
    win::BYTE m_Registers[SHADOW_REGISTER_COUNT]{};
    CVXFWAVC* m_pVXFW = nullptr;
    win::BYTE m_MeterLevels[METER_COUNT]{};
    win::BYTE m_Overloads[METER_COUNT]{};
    win::BYTE m_Sources[MIXER_OUTPUT_COUNT][MIXER_INPUT_COUNT]{};
    win::BYTE m_Volumes[MIXER_OUTPUT_COUNT][MIXER_INPUT_COUNT]{};
    win::BYTE m_Mutes[MIXER_OUTPUT_COUNT][MIXER_INPUT_COUNT]{};
    bool m_bExtendedMixer = false;
    // The converter answers requests in the order they came, so a reply belongs to the oldest
    // pending request of its range; oldest first.
    PendingRequest m_PendingRequests[PENDING_REQUEST_COUNT]{};
    int m_nPendingRequests = 0;
    win::DWORD m_uRequestsSent = 0;
    // Per register, the number of requests sent before its last write: a reply to one of those
    // was made before the converter saw the write and must not undo it in the copy.
    win::DWORD m_RequestsBeforeWrite[REG_EXT_MIXER_END]{};
};
