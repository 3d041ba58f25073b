/*
 * Defines the driver's wire contract as compile-time data. KivRequestCode builds each request code
 * from a function number. Each record is packed to 4 and pinned by static_asserts on its size and
 * every member's offset. KIV_REQUESTS pairs every control-device code with input and output sizes
 * taken from those records, and FindKivRequest looks codes up there. The text functions and
 * KIV_PLUG_ERROR_TEXTS turn value and error codes into the control panel's strings, so a change to
 * a record or code here changes what the client sends and the simulated driver accepts.
 */
#pragma once

// The FireWire audio driver's control interface: request codes and sizes, the records the
// requests carry, the driver's result codes and the value codes inside the records. The driver
// client, the simulated driver and the tests all read this one table.

#include <cstddef>

#include "platform/base/WinTypes.h"
#include "platform/devices/DeviceIo.h"

// ---------------------------------------------------------------------------------------------
// Identity and versions

// The driver's device-interface class; its text (exactly this spelling) names the control device.
inline constexpr win::GUID KIV_DRIVER_GUID = {
    0x006902CB, 0xE626, 0x45B4, {0x8A, 0x62, 0x2E, 0xAA, 0xD6, 0x3F, 0x8D, 0x12}};
inline constexpr char KIV_DRIVER_GUID_TEXT[] = "{006902CB-E626-45b4-8A62-2EAAD63F8D12}";

// IsSupportedKivVersion compares the major version for equality and gives the minor only a lower
// bound. So 2.200 is accepted, while 3.0 and 1.20 are refused.
inline constexpr win::BYTE KIV_DRIVER_MAJOR_VERSION = 2;
// KIV_DRIVER_MIN_MINOR_VERSION is a build setting of the client library (14 for the control
// panel, 13 for the remote-control program and the ASIO extension); see Kiv1394Driver.h.

inline constexpr win::DWORD KIV_DEVICE_TYPE = 0x8088;

// CTL_CODE puts the device type in the top 16 bits and the function, shifted left by 2, below it.
// Buffered method and any-access are both 0, so function 0xA01 gives 0x80880000 | 0x2804 =
// 0x80882804.
constexpr win::DWORD KivRequestCode(win::DWORD function)
{
    return win::CTL_CODE(KIV_DEVICE_TYPE, function, win::METHOD_BUFFERED, win::FILE_ANY_ACCESS);
}

// ---------------------------------------------------------------------------------------------
// Request codes

inline constexpr win::DWORD IOCTL_KIV_GET_DRIVER_VERSION = KivRequestCode(0xA01);
// The function numbers are not consecutive. Only the numbers named in this list are requests, and
// each has an entry in KIV_REQUESTS except the interface-flags code below.
inline constexpr win::DWORD IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS = KivRequestCode(0xA02);
inline constexpr win::DWORD IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG = KivRequestCode(0xA04);
inline constexpr win::DWORD IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG = KivRequestCode(0xA05);
inline constexpr win::DWORD IOCTL_KIV_REGISTER_NOTIFICATION_EVENT = KivRequestCode(0xA08);
inline constexpr win::DWORD IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT = KivRequestCode(0xA09);
inline constexpr win::DWORD IOCTL_KIV_GET_NEXT_EVENT = KivRequestCode(0xA0A);
inline constexpr win::DWORD IOCTL_KIV_GET_DEVICE_LIST = KivRequestCode(0xA18);
inline constexpr win::DWORD IOCTL_KIV_GET_CHANNEL_LISTS = KivRequestCode(0xA19);
inline constexpr win::DWORD IOCTL_KIV_GET_DOMAIN_SYNCH_MODE = KivRequestCode(0xA20);
inline constexpr win::DWORD IOCTL_KIV_SET_DOMAIN_SYNCH_MODE = KivRequestCode(0xA21);
inline constexpr win::DWORD IOCTL_KIV_GET_SAMPLE_RATE_MODE = KivRequestCode(0xA22);
inline constexpr win::DWORD IOCTL_KIV_SET_SAMPLE_RATE_MODE = KivRequestCode(0xA23);
inline constexpr win::DWORD IOCTL_KIV_GET_SAMPLE_RATE_INFO = KivRequestCode(0xA30);
inline constexpr win::DWORD IOCTL_KIV_SET_SAMPLE_RATE = KivRequestCode(0xA31);
inline constexpr win::DWORD IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO = KivRequestCode(0xA40);
inline constexpr win::DWORD IOCTL_KIV_SET_DEVICE_SYNCH_MODE = KivRequestCode(0xA41);
inline constexpr win::DWORD IOCTL_KIV_GET_DEVICE_PROPERTIES = KivRequestCode(0xA48);
inline constexpr win::DWORD IOCTL_KIV_SET_DEVICE_PROPERTIES = KivRequestCode(0xA49);
inline constexpr win::DWORD IOCTL_KIV_GET_STREAM_STATUS = KivRequestCode(0xA4A);
inline constexpr win::DWORD IOCTL_KIV_GET_CHANNEL_PROPERTIES = KivRequestCode(0xA60);
inline constexpr win::DWORD IOCTL_KIV_SET_CHANNEL_PROPERTIES = KivRequestCode(0xA61);
// EndConfigChange takes 0xA80 and BeginConfigChange 0xA81, so the lower number belongs to End;
// pair them by name, not by number.
inline constexpr win::DWORD IOCTL_KIV_END_CONFIG_CHANGE = KivRequestCode(0xA80);
inline constexpr win::DWORD IOCTL_KIV_BEGIN_CONFIG_CHANGE = KivRequestCode(0xA81);
inline constexpr win::DWORD IOCTL_KIV_GET_STREAM_BUFFER_DEPTH = KivRequestCode(0xAA0);
inline constexpr win::DWORD IOCTL_KIV_SET_STREAM_BUFFER_DEPTH = KivRequestCode(0xAA1);
inline constexpr win::DWORD IOCTL_KIV_GET_ASIO_BUFFER_DEPTH = KivRequestCode(0xAA2);
inline constexpr win::DWORD IOCTL_KIV_SET_ASIO_BUFFER_DEPTH = KivRequestCode(0xAA3);
inline constexpr win::DWORD IOCTL_KIV_GET_WDM_BUFFER_DEPTH = KivRequestCode(0xAA4);
inline constexpr win::DWORD IOCTL_KIV_SET_WDM_BUFFER_DEPTH = KivRequestCode(0xAA5);
inline constexpr win::DWORD IOCTL_KIV_GET_ASIO_STATISTICS = KivRequestCode(0xAB2);
// Sent on a device's own interface, not on the control device.
inline constexpr win::DWORD IOCTL_KIV_GET_INTERFACE_FLAGS = KivRequestCode(0xB02);

// These four asserts catch a change to KivRequestCode or KIV_DEVICE_TYPE. Each code is 0x80880000
// plus the function times 4, for example 0xAB2 × 4 = 0x2AC8.
static_assert(IOCTL_KIV_GET_DRIVER_VERSION == 0x80882804);
static_assert(IOCTL_KIV_SET_SAMPLE_RATE_MODE == 0x8088288C);
static_assert(IOCTL_KIV_GET_ASIO_STATISTICS == 0x80882AC8);
static_assert(IOCTL_KIV_GET_INTERFACE_FLAGS == 0x80882C08);

// ---------------------------------------------------------------------------------------------
// Result codes: the client's own and the driver's. 0 is success; anything else that is not
// listed here is a system error code.

inline constexpr win::DWORD KIV_ERR_THREAD = 0xE0000001;
// Every code here has its top three bits set (0xE0000000). That includes bit 29, which Windows
// reserves for application-defined codes, so none of these equals a system error code carried in
// the same DWORD.
inline constexpr win::DWORD KIV_ERR_NOT_OPEN = 0xE0000013;
inline constexpr win::DWORD KIV_ERR_VERSION_MISMATCH = 0xE0000014;
inline constexpr win::DWORD KIV_ERR_FCP_NEGATIVE_RESPONSE = 0xE0000022;
inline constexpr win::DWORD KIV_ERR_ALREADY_OPEN = 0xE0000030;
inline constexpr win::DWORD KIV_ERR_DEVICE_IN_USE = 0xE0000047;
inline constexpr win::DWORD KIV_ERR_CHANNEL_ALLOCATION = 0xE0000072;
inline constexpr win::DWORD KIV_ERR_BANDWIDTH_ALLOCATION = 0xE0000073;
inline constexpr win::DWORD KIV_ERR_ISO_RESOURCE_ALLOCATION = 0xE0000074;
inline constexpr win::DWORD KIV_ERR_START_STREAMING = 0xE0000076;
inline constexpr win::DWORD KIV_ERR_CHANNEL_CHANGED_BY_BUS_RESET = 0xE0000077;
inline constexpr win::DWORD KIV_ERR_RATE_NOT_SUPPORTED = 0xE0000080;
inline constexpr win::DWORD KIV_ERR_EVENT_CREATE = 0xE0000100;
inline constexpr win::DWORD KIV_ERR_CREATE_FILE = 0xE0008001;
inline constexpr win::DWORD KIV_ERR_CTRL_NOT_OPEN = 0xE0008002;
inline constexpr win::DWORD KIV_ERR_INVALID_ARGUMENT = 0xE0008008;
inline constexpr win::DWORD KIV_ERR_NO_MORE_INTERFACES = 0xE0008010;
inline constexpr win::DWORD KIV_ERR_OUT_OF_MEMORY = 0xE0008020;

// ---------------------------------------------------------------------------------------------
// Value codes

inline constexpr win::DWORD EvtType_BusReset = 1;
// These are the EventType values in the _KIV_DRIVER_EVENT records that IOCTL_KIV_GET_NEXT_EVENT
// returns; the numbering jumps from 3 to 100.
inline constexpr win::DWORD EvtType_StreamingRestarted = 2;
inline constexpr win::DWORD EvtType_DomainConfigurationChanged = 3;
inline constexpr win::DWORD EvtType_AsioBufferSizeChanged = 100;

// DomainSynchModeText maps only these two values; any other value read from the driver shows as
// "".
inline constexpr win::DWORD DomainSynch_Internal = 0;
inline constexpr win::DWORD DomainSynch_External = 1;

inline constexpr win::DWORD SampleRateMode_Manual = 0;
inline constexpr win::DWORD SampleRateMode_Automatic = 1;

// SynchModeTypeText gives SYT_2 and SYT_3 the same text, "SYT", so the text alone cannot tell them
// apart. Any value above 6 shows as "".
inline constexpr win::DWORD SynchModeType_Unspecified = 0;
inline constexpr win::DWORD SynchModeType_CSP = 1;
inline constexpr win::DWORD SynchModeType_SYT_2 = 2;
inline constexpr win::DWORD SynchModeType_SYT_3 = 3;
inline constexpr win::DWORD SynchModeType_DigitalInput = 4;
inline constexpr win::DWORD SynchModeType_ExternalClock = 5;
inline constexpr win::DWORD SynchModeType_Internal = 6;

// Only these two plug states have codes and texts. PlugStateText returns "" for every other state,
// including 0 through 2.
inline constexpr win::DWORD PlugState_Connected = 3;
inline constexpr win::DWORD PlugState_ConnectFailed = 4;

// ---------------------------------------------------------------------------------------------
// Capacities of the records' arrays and text fields

inline constexpr win::DWORD KIV_MAX_DEVICES = 64;
// The readers in KivRecordReaders.h clamp each count field to these capacities. For example, a
// device count of 1000 reads as 64, and a channel count of 0xFFFFFFFF reads as 256.
inline constexpr win::DWORD KIV_MAX_CHANNELS = 256;
inline constexpr win::DWORD KIV_MAX_SYNCH_MODES = 16;
inline constexpr win::DWORD KIV_MAX_SAMPLE_RATES = 8;
// Text fields reserve no byte for a terminator. A 40-character name fills the field with no NUL,
// and FieldText then stops at the width.
inline constexpr win::DWORD KIV_NAME_SIZE = 40;
inline constexpr win::DWORD KIV_SERIAL_NUMBER_SIZE = 384;
inline constexpr win::DWORD KIV_PLUG_COUNT = 4;

// Plug order inside _KIV_STREAM_STATUS.
inline constexpr win::DWORD KIV_PLUG_AUDIO_OUT = 0;
// These index _KIV_STREAM_STATUS::Plugs, which always holds KIV_PLUG_COUNT entries.
inline constexpr win::DWORD KIV_PLUG_AUDIO_IN = 1;
inline constexpr win::DWORD KIV_PLUG_SYNCH_OUT = 2;
inline constexpr win::DWORD KIV_PLUG_SYNCH_IN = 3;

// ---------------------------------------------------------------------------------------------
// Records. Little-endian, no padding: every u32 sits at a multiple of 4, so packing to 4 keeps
// the members naturally aligned (their addresses can be taken) and pins the layout whatever the
// compiler's default packing.

#pragma pack(push, 4)

struct _KIV_DRIVER_VERSION
{
    // Only Major and Minor are read. A reply under 2 bytes cannot hold both, so it is refused.
    // Reserved pads the record to 12 bytes, the request's OutSize.
    win::BYTE Major;
    win::BYTE Minor;
    win::BYTE Reserved[10];
};

struct _KIV_ACTIVE_DEVICE_COUNTS
{
    win::DWORD ActiveCounts[2];
};

struct _KIV_DRIVER_EVENT
{
    win::DWORD EventType;
    win::BYTE Reserved[8];
};

// The record is 4 + 64 × 4 = 260 bytes. Count comes from the driver and may exceed 64, so read it
// through DeviceIdCount.
struct _KIV_DEVICE_ID_LIST
{
    win::DWORD Count;
    win::DWORD DeviceIDs[KIV_MAX_DEVICES];
};

// Each list is a count followed by 256 IDs, 4 + 1024 = 1028 bytes. So OutputCount starts at 1028
// and the record ends at 2056. The readers clamp both counts before indexing.
struct _KIV_CHANNEL_ID_LISTS
{
    win::DWORD InputCount;
    win::DWORD InputChannelIDs[KIV_MAX_CHANNELS];
    win::DWORD OutputCount;
    win::DWORD OutputChannelIDs[KIV_MAX_CHANNELS];
};

// SetDomainSynchMode sends the whole 12 bytes, Reserved included. The tests expect Reserved to go
// out exactly as the caller left it.
struct _KIV_DOMAIN_SYNCH_MODE_INFO
{
    win::DWORD Reserved;
    win::DWORD DomainSynchMode;
    win::DWORD ClockMasterDeviceID;
};

struct _KIV_SAMPLE_RATE_MODE
{
    win::DWORD Reserved;
    win::DWORD SampleRateMode;
};

// Three DWORDs then 8 rates make 12 + 32 = 44 bytes. The SampleRateCount reader clamps the count
// to 8.
struct _KIV_SAMPLE_RATE_INFO
{
    win::DWORD Reserved;
    win::DWORD CurrentSampleRate;
    win::DWORD SampleRateCount;
    win::DWORD SampleRates[KIV_MAX_SAMPLE_RATES];
};

struct _KIV_SAMPLE_RATE
{
    win::DWORD Reserved;
    win::DWORD SampleRate;
};

// The record is 4 + 4 + 40 = 48 bytes. Type holds a SynchModeType_ code, and Name is read through
// FieldText.
struct _KIV_SYNCH_MODE
{
    win::DWORD Type;
    win::DWORD ID;
    char Name[KIV_NAME_SIZE];
};

// CurrentMode is a whole 48-byte mode at offset 4, so ModeCount lands at 52 and Modes at 56. The
// record ends at 56 + 16 × 48 = 824.
struct _KIV_DEVICE_SYNCH_MODE_INFO
{
    win::DWORD DeviceID;
    _KIV_SYNCH_MODE CurrentMode;
    win::DWORD ModeCount;
    _KIV_SYNCH_MODE Modes[KIV_MAX_SYNCH_MODES];
};

// Selects a mode by the Type and ID pair that a _KIV_SYNCH_MODE carries; the mode's name is not
// sent.
struct _KIV_DEVICE_SYNCH_MODE
{
    win::DWORD DeviceID;
    win::DWORD Type;
    win::DWORD ID;
};

// Name ends at 8 + 40 = 48, where SerialNumber starts, and the record ends at 48 + 384 = 432. The
// set request's input is all 432 bytes, so the serial's trailing bytes go back as they were read.
struct _KIV_DEVICE_PROPERTIES
{
    win::DWORD DeviceID;
    win::DWORD Rank;
    char Name[KIV_NAME_SIZE];
    // Terminated within the record; the bytes after the terminator are the driver's.
    char SerialNumber[KIV_SERIAL_NUMBER_SIZE];
};

// Five DWORDs then 8 rates make 20 + 32 = 52 bytes. ErrorCode is shown through PlugErrorCodeText,
// and SampleRateCount is clamped to 8 before the rates are read.
struct _KIV_PLUG_STATUS
{
    win::DWORD State;
    win::DWORD ErrorCode;
    win::DWORD IsochronousStreamNumber;
    win::DWORD CurrentSampleRate;
    win::DWORD SampleRateCount;
    win::DWORD SampleRates[KIV_MAX_SAMPLE_RATES];
};

// The four plugs follow one Reserved DWORD, so plug n starts at 4 + 52n and the record is 4 + 4 ×
// 52 = 212 bytes.
struct _KIV_STREAM_STATUS
{
    win::DWORD Reserved;
    _KIV_PLUG_STATUS Plugs[KIV_PLUG_COUNT];
};

// The get fills Reserved0 and Reserved8, and the tests expect a set to send them exactly as read,
// together with HardwareName. The record is 12 + 40 + 40 = 92 bytes.
struct _KIV_CHANNEL_PROPERTIES
{
    win::DWORD Reserved0;
    win::DWORD DeviceID;
    win::DWORD Reserved8;
    char HardwareName[KIV_NAME_SIZE];
    char Name[KIV_NAME_SIZE];
};

// The current depth comes last here, unlike _KIV_BUFFER_DEPTH.
struct _KIV_STREAM_BUFFER_DEPTH
{
    // A byte copy between this record and _KIV_BUFFER_DEPTH would move MinimumDepth into
    // CurrentDepth, so convert between them field by field.
    win::DWORD MinimumDepth;
    win::DWORD Reserved;
    win::DWORD DepthStep;
    win::DWORD CurrentDepth;
};

// Serves both the ASIO and the WDM depth requests.
struct _KIV_BUFFER_DEPTH
{
    win::DWORD CurrentDepth;
    win::DWORD MinimumDepth;
    win::DWORD DepthStep;
    win::DWORD Samples;
};

// Only DropOutCount, at offset 56, is named; the other 60 of the 64 bytes stay raw.
struct _KIV_ASIO_STATISTICS
{
    win::BYTE Reserved0[56];
    win::DWORD DropOutCount;
    win::BYTE Reserved60[4];
};

#pragma pack(pop)

// These asserts pin the wire layout. A member added, removed or retyped above fails the build
// here, before any request can use the wrong size.
static_assert(sizeof(_KIV_DRIVER_VERSION) == 12);
static_assert(offsetof(_KIV_DRIVER_VERSION, Major) == 0);
static_assert(offsetof(_KIV_DRIVER_VERSION, Minor) == 1);
static_assert(offsetof(_KIV_DRIVER_VERSION, Reserved) == 2);

static_assert(sizeof(_KIV_ACTIVE_DEVICE_COUNTS) == 8);
static_assert(offsetof(_KIV_ACTIVE_DEVICE_COUNTS, ActiveCounts) == 0);

static_assert(sizeof(_KIV_DRIVER_EVENT) == 12);
static_assert(offsetof(_KIV_DRIVER_EVENT, EventType) == 0);
static_assert(offsetof(_KIV_DRIVER_EVENT, Reserved) == 4);

static_assert(sizeof(_KIV_DEVICE_ID_LIST) == 260);
static_assert(offsetof(_KIV_DEVICE_ID_LIST, Count) == 0);
static_assert(offsetof(_KIV_DEVICE_ID_LIST, DeviceIDs) == 4);

static_assert(sizeof(_KIV_CHANNEL_ID_LISTS) == 2056);
static_assert(offsetof(_KIV_CHANNEL_ID_LISTS, InputCount) == 0);
static_assert(offsetof(_KIV_CHANNEL_ID_LISTS, InputChannelIDs) == 4);
static_assert(offsetof(_KIV_CHANNEL_ID_LISTS, OutputCount) == 1028);
static_assert(offsetof(_KIV_CHANNEL_ID_LISTS, OutputChannelIDs) == 1032);

static_assert(sizeof(_KIV_DOMAIN_SYNCH_MODE_INFO) == 12);
static_assert(offsetof(_KIV_DOMAIN_SYNCH_MODE_INFO, Reserved) == 0);
static_assert(offsetof(_KIV_DOMAIN_SYNCH_MODE_INFO, DomainSynchMode) == 4);
static_assert(offsetof(_KIV_DOMAIN_SYNCH_MODE_INFO, ClockMasterDeviceID) == 8);

static_assert(sizeof(_KIV_SAMPLE_RATE_MODE) == 8);
static_assert(offsetof(_KIV_SAMPLE_RATE_MODE, Reserved) == 0);
static_assert(offsetof(_KIV_SAMPLE_RATE_MODE, SampleRateMode) == 4);

static_assert(sizeof(_KIV_SAMPLE_RATE_INFO) == 44);
static_assert(offsetof(_KIV_SAMPLE_RATE_INFO, Reserved) == 0);
static_assert(offsetof(_KIV_SAMPLE_RATE_INFO, CurrentSampleRate) == 4);
static_assert(offsetof(_KIV_SAMPLE_RATE_INFO, SampleRateCount) == 8);
static_assert(offsetof(_KIV_SAMPLE_RATE_INFO, SampleRates) == 12);

static_assert(sizeof(_KIV_SAMPLE_RATE) == 8);
static_assert(offsetof(_KIV_SAMPLE_RATE, Reserved) == 0);
static_assert(offsetof(_KIV_SAMPLE_RATE, SampleRate) == 4);

static_assert(sizeof(_KIV_SYNCH_MODE) == 48);
static_assert(offsetof(_KIV_SYNCH_MODE, Type) == 0);
static_assert(offsetof(_KIV_SYNCH_MODE, ID) == 4);
static_assert(offsetof(_KIV_SYNCH_MODE, Name) == 8);

static_assert(sizeof(_KIV_DEVICE_SYNCH_MODE_INFO) == 824);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, DeviceID) == 0);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, CurrentMode) == 4);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, ModeCount) == 52);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, Modes) == 56);

static_assert(sizeof(_KIV_DEVICE_SYNCH_MODE) == 12);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE, DeviceID) == 0);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE, Type) == 4);
static_assert(offsetof(_KIV_DEVICE_SYNCH_MODE, ID) == 8);

static_assert(sizeof(_KIV_DEVICE_PROPERTIES) == 432);
static_assert(offsetof(_KIV_DEVICE_PROPERTIES, DeviceID) == 0);
static_assert(offsetof(_KIV_DEVICE_PROPERTIES, Rank) == 4);
static_assert(offsetof(_KIV_DEVICE_PROPERTIES, Name) == 8);
static_assert(offsetof(_KIV_DEVICE_PROPERTIES, SerialNumber) == 48);

static_assert(sizeof(_KIV_PLUG_STATUS) == 52);
static_assert(offsetof(_KIV_PLUG_STATUS, State) == 0);
static_assert(offsetof(_KIV_PLUG_STATUS, ErrorCode) == 4);
static_assert(offsetof(_KIV_PLUG_STATUS, IsochronousStreamNumber) == 8);
static_assert(offsetof(_KIV_PLUG_STATUS, CurrentSampleRate) == 12);
static_assert(offsetof(_KIV_PLUG_STATUS, SampleRateCount) == 16);
static_assert(offsetof(_KIV_PLUG_STATUS, SampleRates) == 20);

static_assert(sizeof(_KIV_STREAM_STATUS) == 212);
static_assert(offsetof(_KIV_STREAM_STATUS, Reserved) == 0);
static_assert(offsetof(_KIV_STREAM_STATUS, Plugs) == 4);
static_assert(offsetof(_KIV_STREAM_STATUS, Plugs) + 1 * sizeof(_KIV_PLUG_STATUS) == 56);
static_assert(offsetof(_KIV_STREAM_STATUS, Plugs) + 2 * sizeof(_KIV_PLUG_STATUS) == 108);
static_assert(offsetof(_KIV_STREAM_STATUS, Plugs) + 3 * sizeof(_KIV_PLUG_STATUS) == 160);

static_assert(sizeof(_KIV_CHANNEL_PROPERTIES) == 92);
static_assert(offsetof(_KIV_CHANNEL_PROPERTIES, Reserved0) == 0);
static_assert(offsetof(_KIV_CHANNEL_PROPERTIES, DeviceID) == 4);
static_assert(offsetof(_KIV_CHANNEL_PROPERTIES, Reserved8) == 8);
static_assert(offsetof(_KIV_CHANNEL_PROPERTIES, HardwareName) == 12);
static_assert(offsetof(_KIV_CHANNEL_PROPERTIES, Name) == 52);

static_assert(sizeof(_KIV_STREAM_BUFFER_DEPTH) == 16);
static_assert(offsetof(_KIV_STREAM_BUFFER_DEPTH, MinimumDepth) == 0);
static_assert(offsetof(_KIV_STREAM_BUFFER_DEPTH, Reserved) == 4);
static_assert(offsetof(_KIV_STREAM_BUFFER_DEPTH, DepthStep) == 8);
static_assert(offsetof(_KIV_STREAM_BUFFER_DEPTH, CurrentDepth) == 12);

static_assert(sizeof(_KIV_BUFFER_DEPTH) == 16);
static_assert(offsetof(_KIV_BUFFER_DEPTH, CurrentDepth) == 0);
static_assert(offsetof(_KIV_BUFFER_DEPTH, MinimumDepth) == 4);
static_assert(offsetof(_KIV_BUFFER_DEPTH, DepthStep) == 8);
static_assert(offsetof(_KIV_BUFFER_DEPTH, Samples) == 12);

static_assert(sizeof(_KIV_ASIO_STATISTICS) == 64);
static_assert(offsetof(_KIV_ASIO_STATISTICS, DropOutCount) == 56);

// ---------------------------------------------------------------------------------------------
// The request table: the fixed input and output size of every request. The client sends
// exactly these sizes; the simulated driver checks them.

struct KivRequestInfo
{
    // InSize and OutSize are the exact buffer sizes in bytes, with 0 meaning no buffer in that
    // direction. MethodName names the client method that sends the code.
    win::DWORD Code;
    const char* MethodName;
    win::DWORD InSize;
    win::DWORD OutSize;
};

// The sizes come from sizeof on the records above, so they follow any layout change.
// RegisterNotificationEvent's 4-byte input is the event handle's value.
// IOCTL_KIV_GET_INTERFACE_FLAGS has no entry, so FindKivRequest returns null for it.
inline constexpr KivRequestInfo KIV_REQUESTS[] = {
    {IOCTL_KIV_GET_DRIVER_VERSION, "GetDriverVersion", 0, sizeof(_KIV_DRIVER_VERSION)},
    {IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS, "GetActiveDeviceCounts", 0, sizeof(_KIV_ACTIVE_DEVICE_COUNTS)},
    {IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG, "GetIncludeDeviceNameFlag", 0, sizeof(win::DWORD)},
    {IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG, "SetIncludeDeviceNameFlag", sizeof(win::DWORD), 0},
    {IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, "RegisterNotificationEvent", sizeof(win::DWORD), 0},
    {IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT, "UnregisterNotificationEvent", 0, 0},
    {IOCTL_KIV_GET_NEXT_EVENT, "GetNextEvent", 0, sizeof(_KIV_DRIVER_EVENT)},
    {IOCTL_KIV_GET_DEVICE_LIST, "GetDeviceList", 0, sizeof(_KIV_DEVICE_ID_LIST)},
    {IOCTL_KIV_GET_CHANNEL_LISTS, "GetChannelLists", 0, sizeof(_KIV_CHANNEL_ID_LISTS)},
    {IOCTL_KIV_GET_DOMAIN_SYNCH_MODE, "GetDomainSynchMode", 0, sizeof(_KIV_DOMAIN_SYNCH_MODE_INFO)},
    {IOCTL_KIV_SET_DOMAIN_SYNCH_MODE, "SetDomainSynchMode", sizeof(_KIV_DOMAIN_SYNCH_MODE_INFO), 0},
    {IOCTL_KIV_GET_SAMPLE_RATE_MODE, "GetSampleRateMode", 0, sizeof(_KIV_SAMPLE_RATE_MODE)},
    {IOCTL_KIV_SET_SAMPLE_RATE_MODE, "SetSampleRateMode", sizeof(_KIV_SAMPLE_RATE_MODE), 0},
    {IOCTL_KIV_GET_SAMPLE_RATE_INFO, "GetSampleRateInfo", 0, sizeof(_KIV_SAMPLE_RATE_INFO)},
    {IOCTL_KIV_SET_SAMPLE_RATE, "SetSampleRate", sizeof(_KIV_SAMPLE_RATE), 0},
    {IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, "GetDeviceSynchModeInfo", sizeof(win::DWORD),
     sizeof(_KIV_DEVICE_SYNCH_MODE_INFO)},
    {IOCTL_KIV_SET_DEVICE_SYNCH_MODE, "SetDeviceSynchMode", sizeof(_KIV_DEVICE_SYNCH_MODE), 0},
    {IOCTL_KIV_GET_DEVICE_PROPERTIES, "GetDeviceProperties", sizeof(win::DWORD), sizeof(_KIV_DEVICE_PROPERTIES)},
    {IOCTL_KIV_SET_DEVICE_PROPERTIES, "SetDeviceProperties", sizeof(_KIV_DEVICE_PROPERTIES), 0},
    {IOCTL_KIV_GET_STREAM_STATUS, "GetStreamStatus", sizeof(win::DWORD), sizeof(_KIV_STREAM_STATUS)},
    {IOCTL_KIV_GET_CHANNEL_PROPERTIES, "GetChannelProperties", sizeof(win::DWORD), sizeof(_KIV_CHANNEL_PROPERTIES)},
    {IOCTL_KIV_SET_CHANNEL_PROPERTIES, "SetChannelProperties", sizeof(_KIV_CHANNEL_PROPERTIES), 0},
    {IOCTL_KIV_END_CONFIG_CHANGE, "EndConfigChange", 0, 0},
    {IOCTL_KIV_BEGIN_CONFIG_CHANGE, "BeginConfigChange", 0, 0},
    {IOCTL_KIV_GET_STREAM_BUFFER_DEPTH, "GetStreamBufferDepth", 0, sizeof(_KIV_STREAM_BUFFER_DEPTH)},
    {IOCTL_KIV_SET_STREAM_BUFFER_DEPTH, "SetStreamBufferDepth", sizeof(_KIV_STREAM_BUFFER_DEPTH), 0},
    {IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, "GetAsioBufferDepth", 0, sizeof(_KIV_BUFFER_DEPTH)},
    {IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, "SetAsioBufferDepth", sizeof(_KIV_BUFFER_DEPTH), 0},
    {IOCTL_KIV_GET_WDM_BUFFER_DEPTH, "GetWdmBufferDepth", 0, sizeof(_KIV_BUFFER_DEPTH)},
    {IOCTL_KIV_SET_WDM_BUFFER_DEPTH, "SetWdmBufferDepth", sizeof(_KIV_BUFFER_DEPTH), 0},
    {IOCTL_KIV_GET_ASIO_STATISTICS, "GetAsioStatistics", 0, sizeof(_KIV_ASIO_STATISTICS)},
};

// The count is derived from the array. The assert makes anyone adding an entry update it, and the
// every-request test checks that its case list has exactly this many.
inline constexpr std::size_t KIV_REQUEST_COUNT = sizeof(KIV_REQUESTS) / sizeof(KIV_REQUESTS[0]);
static_assert(KIV_REQUEST_COUNT == 31);

// The request's entry, or null for a code that is not a control-device request.
const KivRequestInfo* FindKivRequest(win::DWORD code);

// ---------------------------------------------------------------------------------------------
// The control panel's texts for value codes and the driver's codes. Each returns "" for a value
// that has no text.

const char* SynchModeTypeText(win::DWORD type);
const char* DomainSynchModeText(win::DWORD mode);
const char* PlugStateText(win::DWORD state);

// Code is the driver's error code, StringId the control panel's string entry for it, and Text that
// entry's text.
struct KivErrorText
{
    win::DWORD Code;
    win::UINT StringId;
    const char* Text;
};

// Plug error codes, in the order the control panel's string table lists them.
inline constexpr KivErrorText KIV_PLUG_ERROR_TEXTS[] = {
    {KIV_ERR_FCP_NEGATIVE_RESPONSE, 61236, "Negative response for an FCP request."},
    {KIV_ERR_CHANNEL_ALLOCATION, 61238, "Channel allocation failed."},
    {KIV_ERR_BANDWIDTH_ALLOCATION, 61237, "Bandwidth allocation failed."},
    {KIV_ERR_ISO_RESOURCE_ALLOCATION, 61239, "ISO resource allocation failed."},
    {KIV_ERR_START_STREAMING, 61240, "Start streaming failed."},
    {KIV_ERR_CHANNEL_CHANGED_BY_BUS_RESET, 61241, "Channel number has changed because of bus reset."},
    {KIV_ERR_RATE_NOT_SUPPORTED, 61242, "Selected sampling rate not supported."},
};

// The control panel's message for a rate change refused with KIV_ERR_DEVICE_IN_USE.
inline constexpr KivErrorText KIV_DEVICE_IN_USE_TEXT = {
    KIV_ERR_DEVICE_IN_USE, 61258, "A WDM sound device is currently in use.\nSampling rate cannot be changed."};

// The text the streams page shows for a plug's error code; "" for any other code.
const char* PlugErrorCodeText(win::DWORD code);
