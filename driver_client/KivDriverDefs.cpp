/*
 * Turns codes into table entries and display texts. FindKivRequest and PlugErrorCodeText scan the
 * header's constexpr tables in order, and the other three functions switch over the value codes.
 * Each lookup ends in null or "" for a code it does not know.
 */
#include "driver_client/KivDriverDefs.h"

// The returned pointer points into KIV_REQUESTS, which lives for the whole program.
// IOCTL_KIV_GET_INTERFACE_FLAGS has no entry in that table, so it gets null.
const KivRequestInfo* FindKivRequest(win::DWORD code)
{
    for (const KivRequestInfo& request : KIV_REQUESTS)
    {
        if (request.Code == code)
        {
            return &request;
        }
    }
    return nullptr;
}

const char* SynchModeTypeText(win::DWORD type)
{
    switch (type)
    {
    case SynchModeType_Unspecified:
        return "Unspecified";
    case SynchModeType_CSP:
        return "CSP";
    // Both SYT types map to one text.
    case SynchModeType_SYT_2:
    case SynchModeType_SYT_3:
        return "SYT";
    case SynchModeType_DigitalInput:
        return "Digital Input";
    case SynchModeType_ExternalClock:
        return "External Clock";
    case SynchModeType_Internal:
        return "Internal";
    default:
        return "";
    }
}

const char* DomainSynchModeText(win::DWORD mode)
{
    switch (mode)
    {
    case DomainSynch_Internal:
        return "Internal";
    case DomainSynch_External:
        return "External";
    default:
        return "";
    }
}

const char* PlugStateText(win::DWORD state)
{
    switch (state)
    {
    case PlugState_Connected:
        return "connected";
    case PlugState_ConnectFailed:
        return "connect failed";
    default:
        return "";
    }
}

// KIV_ERR_DEVICE_IN_USE sits outside KIV_PLUG_ERROR_TEXTS, so it also yields "".
const char* PlugErrorCodeText(win::DWORD code)
{
    for (const KivErrorText& entry : KIV_PLUG_ERROR_TEXTS)
    {
        if (entry.Code == code)
        {
            return entry.Text;
        }
    }
    return "";
}
