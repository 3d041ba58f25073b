#pragma once

// The interface between the VX-FW card's ASIO driver and this extension: the seven plain C
// exports, the records they take and the ASIO result codes they answer with. Fixed-width types
// only, so the driver side (and the asio_host stand-in) needs nothing else of the library.

#include <cstddef>
#include <cstdint>

extern "C"
{

// Copied whole at AE_Init, never interpreted.
struct AE_INIT_INFO
{
    uint32_t Words[4];
};

// One host channel. Only the low byte of HardwareChannel is used; the other words travel with
// the copy.
struct AE_CHANNEL_INFO
{
    uint32_t Reserved0;
    uint32_t HardwareChannel;
    uint32_t Reserved8;
};

int32_t AE_GetInterfaceVersion(void);
int32_t AE_Init(const AE_INIT_INFO* info);
void AE_Exit(void);
int32_t AE_SetChannelInfo(uint32_t inputCount, const AE_CHANNEL_INFO* inputs, uint32_t outputCount,
                          const AE_CHANNEL_INFO* outputs);
int32_t AE_CanInputMonitor(void);
int32_t AE_SetInputMonitor(int32_t input, int32_t output, int32_t gain, int32_t state, int32_t pan);
int32_t AE_ControlPanel(void);

} // extern "C"

static_assert(sizeof(AE_INIT_INFO) == 16);
static_assert(sizeof(AE_CHANNEL_INFO) == 12);
static_assert(offsetof(AE_CHANNEL_INFO, HardwareChannel) == 4);

// The pointer types a loader takes from dlsym.
using AE_GetInterfaceVersionProc = int32_t (*)(void);
using AE_InitProc = int32_t (*)(const AE_INIT_INFO*);
using AE_ExitProc = void (*)(void);
using AE_SetChannelInfoProc = int32_t (*)(uint32_t, const AE_CHANNEL_INFO*, uint32_t, const AE_CHANNEL_INFO*);
using AE_CanInputMonitorProc = int32_t (*)(void);
using AE_SetInputMonitorProc = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
using AE_ControlPanelProc = int32_t (*)(void);

inline constexpr int32_t AE_INTERFACE_VERSION = 0x0001000C;

// The published ASIO result codes the exports answer with.
inline constexpr int32_t ASE_SUCCESS = 0x3F4847A0;
inline constexpr int32_t ASE_NotPresent = -1000;
inline constexpr int32_t ASE_InvalidParameter = -998;
inline constexpr int32_t ASE_InvalidMode = -997;

// ASIO gain and pan of an input-monitor request.
inline constexpr int32_t AE_GAIN_UNITY = 0x20000000;
inline constexpr int32_t AE_PAN_CENTRE = 0x40000000;
