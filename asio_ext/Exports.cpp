// The library's exported interface: seven plain C functions over the one extension object. They
// run on the caller's thread and are not called concurrently.

#include <cstring>

#include "asio_ext/AsioExtension.h"
#include "asio_ext/RavaDar.h"

#define AE_EXPORT extern "C" __attribute__((visibility("default")))

// Constructed before any export can run and destroyed at unload, which releases the tables and
// both objects as AE_Exit would.
CRavaDar g_RavaDar;

namespace
{

bool g_bInitDone = false;
AE_INIT_INFO g_InitInfo{};

} // namespace

AE_EXPORT int32_t AE_GetInterfaceVersion(void)
{
    return AE_INTERFACE_VERSION;
}

AE_EXPORT int32_t AE_Init(const AE_INIT_INFO* info)
{
    // Once per load, also after AE_Exit.
    if (g_bInitDone)
    {
        return 0;
    }
    if (info != nullptr)
    {
        std::memcpy(&g_InitInfo, info, sizeof g_InitInfo);
    }
    g_bInitDone = true;
    g_RavaDar.Init();
    return 0;
}

AE_EXPORT void AE_Exit(void)
{
    g_RavaDar.ClearChannelInfo();
    g_RavaDar.Close();
}

AE_EXPORT int32_t AE_SetChannelInfo(uint32_t inputCount, const AE_CHANNEL_INFO* inputs, uint32_t outputCount,
                                    const AE_CHANNEL_INFO* outputs)
{
    g_RavaDar.SetChannelInfo(inputCount, inputs, outputCount, outputs);
    return 0;
}

AE_EXPORT int32_t AE_CanInputMonitor(void)
{
    return g_RavaDar.CanInputMonitor();
}

AE_EXPORT int32_t AE_SetInputMonitor(int32_t input, int32_t output, int32_t gain, int32_t state, int32_t pan)
{
    g_RavaDar.SetInputMonitor(input, output, gain, state, pan);
    return ASE_SUCCESS;
}

AE_EXPORT int32_t AE_ControlPanel(void)
{
    return g_RavaDar.ControlPanel();
}
