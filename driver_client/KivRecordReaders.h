#pragma once

// Bounded readers for the driver's records. A record comes from outside the process: its count
// fields may exceed their arrays and its text fields may lack a terminator. Every loop over a
// record's array and every read of its text goes through these.

#include <string>
#include <string_view>

#include "driver_client/KivDriverDefs.h"
#include "platform/base/StringBounded.h"

// A count field clamped to its array's capacity.
constexpr win::DWORD ClampKivCount(win::DWORD count, win::DWORD capacity) { return count < capacity ? count : capacity; }

inline win::DWORD DeviceIdCount(const _KIV_DEVICE_ID_LIST& list) { return ClampKivCount(list.Count, KIV_MAX_DEVICES); }
inline win::DWORD InputChannelIdCount(const _KIV_CHANNEL_ID_LISTS& lists)
{
    return ClampKivCount(lists.InputCount, KIV_MAX_CHANNELS);
}
inline win::DWORD OutputChannelIdCount(const _KIV_CHANNEL_ID_LISTS& lists)
{
    return ClampKivCount(lists.OutputCount, KIV_MAX_CHANNELS);
}
inline win::DWORD ChannelIdCount(const _KIV_CHANNEL_ID_LISTS& lists, bool output)
{
    return output ? OutputChannelIdCount(lists) : InputChannelIdCount(lists);
}
inline const win::DWORD* ChannelIds(const _KIV_CHANNEL_ID_LISTS& lists, bool output)
{
    return output ? lists.OutputChannelIDs : lists.InputChannelIDs;
}
inline win::DWORD SynchModeCount(const _KIV_DEVICE_SYNCH_MODE_INFO& info)
{
    return ClampKivCount(info.ModeCount, KIV_MAX_SYNCH_MODES);
}
inline win::DWORD SampleRateCount(const _KIV_SAMPLE_RATE_INFO& info)
{
    return ClampKivCount(info.SampleRateCount, KIV_MAX_SAMPLE_RATES);
}
inline win::DWORD SampleRateCount(const _KIV_PLUG_STATUS& plug)
{
    return ClampKivCount(plug.SampleRateCount, KIV_MAX_SAMPLE_RATES);
}

// A text field read with its width as the bound: the characters up to the first NUL, or the
// whole field when it holds none.
template <std::size_t N> std::string_view FieldText(const char (&field)[N])
{
    return std::string_view(field, win::BoundedLength(field, N));
}

template <std::size_t N> std::string FieldString(const char (&field)[N]) { return std::string(FieldText(field)); }

// Whether the driver's version is one this build accepts: major 2, minor at least minMinor. A
// reply of fewer than 2 bytes carries no version at all and is refused.
constexpr bool IsSupportedKivVersion(const _KIV_DRIVER_VERSION& version, win::DWORD replyBytes, win::BYTE minMinor)
{
    return replyBytes >= 2 && version.Major == KIV_DRIVER_MAJOR_VERSION && version.Minor >= minMinor;
}
