/*
 * Implements the converter interface through the card's mixer driver, with each CMixerControl
 * member bound to one named control on the converter line, on a per-output line or on the adapter
 * line. Setters write a single control and return at once. Most getters answer from two cached
 * blocks: the fast one holds the meters, and the slow one holds the settings, overloads and mixer
 * cells. A new setting therefore shows only after Service has read the next slow block. Identity
 * getters read their control from the driver on each call, and programming requests go to the
 * separate card device handle.
 */
#pragma once

// The converter behind one of the maker's PCI cards. The card driver shows the converter as
// named controls on the card's mixer device; this class reads and writes those controls, keeps
// the two value blocks the driver delivers, and sends the card device's requests for
// programming. It never speaks the converter's own protocol.

#include <cstddef>

#include "converter_link/CardProtocol.h"
#include "converter_link/MixerAPI.h"
#include "converter_link/MixerControl.h"
#include "converter_link/OndineMixerInterface.h"
#include "platform/devices/DeviceIo.h"

// ---------------------------------------------------------------------------------------------
// What the path adds to the card driver's table

inline constexpr win::WORD CARD_MAX_CONNECTIONS = 16;

// A slow block is read when this many milliseconds have passed since the last one; every other
// service call reads the fast block.
inline constexpr long CARD_SLOW_READ_PERIOD_MS = 50;

// ---------------------------------------------------------------------------------------------

class COndineMixer : public COndineMixerInterface
{
public:
    COndineMixer();
    ~COndineMixer() override;
    COndineMixer(const COndineMixer&) = delete;
    COndineMixer& operator=(const COndineMixer&) = delete;

    win::WORD Open() override;
    win::WORD Close() override;
    // Refreshes the cached blocks that the getters read; a getter's answer is only as fresh as the
    // last Service call.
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

    // These read the driver directly. GetSerialNumber leaves *serial unchanged when the read
    // fails, while the byte getters write 0; all of them return RESULT_OK.
    win::WORD GetSerialNumber(win::DWORD* serial) override;
    win::WORD GetDeviceID(win::BYTE* id) override;
    win::WORD GetPCBRev(win::BYTE* rev) override;
    win::WORD GetFirmwareRev(win::BYTE* rev) override;

    // SetTrim sets all eight groups for any group of 8 or more, while GetTrim refuses such groups
    // with RESULT_OUT_OF_RANGE.
    win::WORD SetTrim(win::WORD group, win::BYTE level) override;
    win::WORD GetTrim(win::WORD group, win::BYTE* level) override;
    // Codes map through a table, so SYNC_SOURCE_EXTERNAL_DIV4 (3) is sent as driver value 6.
    // GetSyncSource leaves *source unchanged and still returns RESULT_OK when the block holds a
    // value that is in no table entry.
    win::WORD SetSyncSource(win::BYTE source) override;
    win::WORD GetSyncSource(win::BYTE* source) override;
    win::WORD SetPhaseHold(win::BYTE flag) override;
    win::WORD GetPhaseHold(win::BYTE* flag) override;
    // The driver takes hertz, so code 2 is written as 88200. GetSampleRate returns
    // RESULT_OUT_OF_RANGE when the block's hertz matches no code.
    win::WORD SetSampleRate(win::BYTE rate) override;
    win::WORD GetSampleRate(win::BYTE* rate) override;
    // Always reports no fault.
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
    // These three always return RESULT_FAILED and leave the out-value untouched.
    win::WORD GetPowerUpMode(win::BYTE* mode) override;
    win::WORD GetVSlotChannelMode(win::BYTE* flag) override;
    win::WORD GetRegister5Bit5(win::BYTE* flag) override;
    win::WORD GetDigitalInputLock(win::BYTE* bits) override;
    win::WORD GetPhaseHoldStatus(win::BYTE* bits) override;
    // Both read one bit of the four bytes at the PhaseHold status offset, which GetPhaseHoldStatus
    // returns only the first byte of.
    win::WORD IsXR(win::BYTE* flag) override;
    win::WORD IsQS(win::BYTE* flag) override;
    win::WORD GetVSlotDeviceID(win::BYTE* id) override;
    win::WORD GetVSlotFirmwareRev(win::BYTE* rev) override;
    win::WORD GetVSlotPCBRev(win::BYTE* rev) override;

    // Meters come from the fast block and overloads from the slow block. ResetOverload does
    // nothing but return RESULT_OK.
    win::WORD GetMeter(win::WORD channel, win::BYTE* level) override;
    win::WORD GetOverload(win::WORD channel, win::BYTE* flag) override;
    win::WORD ResetOverload(win::WORD channel) override;

    // The final argument is ignored, any input other than A goes to the B control, and only
    // outputs of 32 or more are refused. A requested 255 is stored as 254.
    win::WORD SetVolume(win::BYTE input, win::BYTE output, win::BYTE attenuation, win::BYTE final) override;
    // The cell is 2 * output + input, so input B of output 3 is cell 7. A muted cell (255) returns
    // attenuation 0 and sets the cached mute byte to 1.
    win::WORD GetVolume(win::BYTE input, win::BYTE output, win::BYTE* attenuation) override;
    win::WORD SetMute(win::BYTE input, win::BYTE output, win::BYTE flag) override;
    win::WORD GetMute(win::BYTE input, win::BYTE output, win::BYTE* flag) override;
    win::WORD SetSource(win::BYTE input, win::BYTE output, win::BYTE source) override;
    win::WORD GetSource(win::BYTE input, win::BYTE output, win::BYTE* source) override;
    bool HasExtendedMixer() override;

    // Each writes 0 and returns RESULT_FAILED.
    win::WORD GetTemperature(win::BYTE* celsius) override;
    win::WORD GetECount(win::BYTE* value) override;
    win::WORD GetCCount(win::BYTE* value) override;
    win::WORD GetSCount(win::WORD* value) override;

private:
    // Pairs a control with the short name it is bound under.
    struct NamedControl
    {
        const char* shortName;
        CMixerControl* control;
    };
    // Equals the converter line's controls with each trim counted separately: seven identity
    // controls, eight trims, nine settings and the two block controls. Adding a control to a line
    // means raising its count.
    static constexpr std::size_t CONVERTER_CONTROL_COUNT = 26;
    static constexpr std::size_t OUTPUT_CONTROL_COUNT = 6;
    static constexpr std::size_t ADAPTER_CONTROL_COUNT = 5;

    // The named controls of each line, in the order they are bound.
    void ConverterControls(NamedControl (&controls)[CONVERTER_CONTROL_COUNT]);
    void OutputControls(std::size_t output, NamedControl (&controls)[OUTPUT_CONTROL_COUNT]);
    void AdapterControls(NamedControl (&controls)[ADAPTER_CONTROL_COUNT]);
    void UnbindControls();
    void BindLineControls(const win::MIXERLINEA& line, const NamedControl* controls, std::size_t count);

    // No bounds check, so offset must lie inside the block.
    win::BYTE SlowByte(std::size_t offset) const { return m_SlowControls.data[offset]; }
    // Assembles four bytes least significant first: 0x44, 0xAC, 0, 0 give 44100.
    win::DWORD SlowDword(std::size_t offset) const;
    // Low byte of a converter control read from the driver; 0 when it cannot be read.
    win::BYTE ReadControlByte(CMixerControl& control);
    // Whether input and output address a cell of the two-input monitor mixer.
    static bool MixerCellInRange(win::BYTE input, win::BYTE output);

    // Card device.
    win::HANDLE OpenCardDevice(win::DWORD deviceIndex);
    bool CardRequest(win::DWORD code, void* in, win::DWORD inSize, void* out, win::DWORD outSize);
    win::WORD GetResponseCounter(win::BYTE* counter);
    win::WORD WaitForLock(win::DWORD timeoutMs);
    bool SelectedDeviceIndex(win::DWORD& deviceIndex) const;

    CMixerAPI* m_pMixer = nullptr;
    // Starts disconnected.
    win::BYTE m_ucConnectionStatus = CONNECTION_STATUS_DISCONNECTED;
    win::WORD m_wSelectedConnection = 0;
    win::WORD m_wNumConnections = 0;
    // Holds room for at most CARD_MAX_CONNECTIONS connections.
    win::DWORD m_dwMixerDeviceIndex[CARD_MAX_CONNECTIONS] = {};

    // Converter line.
    CMixerControl m_DeviceID;
    CMixerControl m_SerialNumber;
    CMixerControl m_PCBRev;
    CMixerControl m_FirmwareRev;
    CMixerControl m_VSlotDeviceID;
    CMixerControl m_VSlotPCBRev;
    CMixerControl m_VSlotFirmwareRev;
    CMixerControl m_Trim[TRIM_GROUP_COUNT];
    CMixerControl m_CurrentSource;
    CMixerControl m_PhaseHold;
    CMixerControl m_RateSelect;
    CMixerControl m_AnalogOutSource;
    CMixerControl m_DigitalOutSource;
    CMixerControl m_DualWireIn;
    CMixerControl m_DualWireOut;
    CMixerControl m_MeterSource;
    CMixerControl m_VSlotOutSource;
    // These two controls deliver the fast and slow blocks.
    CMixerControl m_FastControlsControl;
    CMixerControl m_SlowControlsControl;
    // Output lines, by mixer output.
    CMixerControl m_SourceA[MIXER_OUTPUT_COUNT];
    CMixerControl m_SourceB[MIXER_OUTPUT_COUNT];
    CMixerControl m_VolumeA[MIXER_OUTPUT_COUNT];
    CMixerControl m_VolumeB[MIXER_OUTPUT_COUNT];
    CMixerControl m_MuteA[MIXER_OUTPUT_COUNT];
    CMixerControl m_MuteB[MIXER_OUTPUT_COUNT];
    // Adapter line: the card's own settings.
    CMixerControl m_AdapterPreferredSource;
    CMixerControl m_AdapterWideWireIn;
    CMixerControl m_AdapterWideWireOut;
    CMixerControl m_AdapterPhaseHold;
    CMixerControl m_AdapterDigIn1Status;

    CARD_CONTROLS_BLOCK m_FastControls{};
    // GetVolume writes mute bytes into this copy, and they hold until the next slow block
    // overwrites them.
    CARD_CONTROLS_BLOCK m_SlowControls{};
    // Time of the last slow read, compared against CARD_SLOW_READ_PERIOD_MS.
    win::LONG m_lLastSlowRead = 0;

    // Device handle for programming requests, separate from the mixer controls.
    win::HANDLE m_hCardDevice = nullptr;
    CARD_ADAPTER_INFO m_AdapterInfo{};
};
