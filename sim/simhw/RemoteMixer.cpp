/*
 * Forwards each mixer backend call to simhw as a MixerCall message. The message carries the op
 * code, device, query flags, a record of fixed fields in data and the caller's array in data2.
 * Replies are copied back into the caller's structures only when their sizes match what was sent.
 * The file also builds the export tables of the two mixer libraries, whose entries call this
 * process's mixer functions. Each table has its own no-devices flag, which is set when the table
 * is built.
 */
#include "sim/simhw/RemoteMixer.h"

#include <atomic>
#include <cstring>

#include "platform/mixer/Library.h"
#include "platform/mixer/MixerApi.h"
#include "platform/mixer/MixerExports.h"
#include "sim/pci_card/MixerLibraries.h"

namespace sim::simhw
{

using namespace win;

namespace
{

// The size of the record of five DWORDs that GetLineControls sends and expects back.
constexpr std::size_t FIXED = 5 * sizeof(DWORD);

// Packs the values in order, in native byte order; {a, b} gives a at offset 0 and b at
// sizeof(DWORD).
std::vector<BYTE> Dwords(std::initializer_list<DWORD> values)
{
    std::vector<BYTE> bytes(values.size() * sizeof(DWORD));
    std::size_t offset = 0;
    for (DWORD v : values)
    {
        std::memcpy(bytes.data() + offset, &v, sizeof v);
        offset += sizeof v;
    }
    return bytes;
}

// The index counts DWORDs, not bytes. The caller makes sure the buffer is long enough, as
// GetLineControls does by checking FIXED first.
DWORD DwordAt(const std::vector<BYTE>& bytes, std::size_t index)
{
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + index * sizeof(DWORD), sizeof v);
    return v;
}

// A channel or item count of zero counts as one. For example, cbDetails 4, cChannels 2 and
// cMultipleItems 0 give 4 * 2 * 1 = 8 bytes.
std::uint64_t DetailsSize(const MIXERCONTROLDETAILS& details)
{
    return static_cast<std::uint64_t>(details.cbDetails) * std::max<DWORD>(1, details.cChannels) *
           std::max<DWORD>(1, details.cMultipleItems);
}

// Whether each library of simhw's world reports no devices, for the entries below.
std::atomic<bool> g_noDevices[2] = {false, false};

// K picks the flag, 0 for the maker library and 1 for the system one, and makes each library's
// entries distinct functions. While the flag is set, an entry answers as a library without devices
// and never reaches the mixer functions.
template <int K> UINT LibGetNumDevs()
{
    return g_noDevices[K] ? 0 : mixerGetNumDevs();
}
template <int K> MMRESULT LibGetID(HMIXEROBJ mixer, UINT* id, DWORD flags)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerGetID(mixer, id, flags);
}
template <int K> MMRESULT LibGetDevCaps(UINT_PTR id, MIXERCAPSA* caps, UINT size)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerGetDevCapsA(id, caps, size);
}
template <int K> MMRESULT LibOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    // The out handle is cleared as well, so a caller never reads an uninitialised handle.
    if (g_noDevices[K])
    {
        if (mixer != nullptr)
        {
            *mixer = nullptr;
        }
        return MMSYSERR_BADDEVICEID;
    }
    return mixerOpen(mixer, id, callback, instance, flags);
}
template <int K> MMRESULT LibClose(HMIXER mixer)
{
    return g_noDevices[K] ? MMSYSERR_INVALHANDLE : mixerClose(mixer);
}
template <int K> MMRESULT LibGetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerGetLineInfoA(mixer, line, flags);
}
template <int K> MMRESULT LibGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* request, DWORD flags)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerGetLineControlsA(mixer, request, flags);
}
template <int K> MMRESULT LibGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerGetControlDetailsA(mixer, details, flags);
}
template <int K> MMRESULT LibSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    return g_noDevices[K] ? MMSYSERR_BADDEVICEID : mixerSetControlDetails(mixer, details, flags);
}

// Building the table also stores this library's no-devices flag. The nine names from
// MixerEntryNames are paired with the entries by position, and any entry that simhw's world lacks
// is then removed by name.
template <int K> LibraryExports Entries(MixerLibraryKind kind, const WireLibrary& library)
{
    g_noDevices[K] = library.reportsNoDevices;
    const char* const* names = MixerEntryNames(kind);
    LibraryExports exports = {
        {names[0], ToFarProc(&LibGetNumDevs<K>)},
        {names[1], ToFarProc(&LibGetID<K>)},
        {names[2], ToFarProc(&LibGetDevCaps<K>)},
        {names[3], ToFarProc(&LibOpen<K>)},
        {names[4], ToFarProc(&LibClose<K>)},
        {names[5], ToFarProc(&LibGetLineInfo<K>)},
        {names[6], ToFarProc(&LibGetLineControls<K>)},
        {names[7], ToFarProc(&LibGetControlDetails<K>)},
        {names[8], ToFarProc(&LibSetControlDetails<K>)},
    };
    for (const std::string& missing : library.missingEntries)
    {
        exports.erase(missing);
    }
    return exports;
}

} // namespace

// The link is copied under the lock so the round trip runs unlocked. With no link the result is
// nullopt, which callers turn into MMSYSERR_NODRIVER, or into zero devices in DeviceCount's case.
std::optional<Message> RemoteMixer::Call(MixerOp op, UINT device, DWORD query, std::vector<BYTE> record,
                                         std::vector<BYTE> array)
{
    Message request;
    request.type = MsgType::MixerCall;
    request.code = static_cast<std::uint32_t>(op);
    request.device = device;
    request.size = query;
    request.data = std::move(record);
    request.data2 = std::move(array);
    std::shared_ptr<SimHwConnection> link;
    {
        std::lock_guard lock(m_mutex);
        link = m_connection;
    }
    return link ? link->Call(request) : std::nullopt;
}

void RemoteMixer::SetLink(std::shared_ptr<SimHwConnection> connection)
{
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
}

UINT RemoteMixer::DeviceCount()
{
    std::optional<Message> reply = Call(MixerOp::DeviceCount, 0, 0);
    // The count comes back in the status field.
    return reply ? reply->status : 0;
}

MMRESULT RemoteMixer::GetDevCaps(UINT device, MIXERCAPSA& caps)
{
    std::optional<Message> reply = Call(MixerOp::GetDevCaps, device, 0);
    if (!reply)
    {
        return MMSYSERR_NODRIVER;
    }
    // The caps are left untouched unless the call succeeded with a record of exactly the expected
    // size.
    if (reply->status == MMSYSERR_NOERROR && reply->data.size() == sizeof caps)
    {
        std::memcpy(&caps, reply->data.data(), sizeof caps);
    }
    return reply->status;
}

MMRESULT RemoteMixer::Open(UINT device)
{
    std::optional<Message> reply = Call(MixerOp::Open, device, 0);
    return reply ? reply->status : MMSYSERR_NODRIVER;
}

void RemoteMixer::Close(UINT device)
{
    Call(MixerOp::Close, device, 0);
}

MMRESULT RemoteMixer::GetLineInfo(UINT device, MIXERLINEA& line, DWORD query)
{
    // The whole caller-filled structure is sent, because the query flags decide which of its
    // fields select the line.
    std::vector<BYTE> record(sizeof line);
    std::memcpy(record.data(), &line, sizeof line);
    std::optional<Message> reply = Call(MixerOp::GetLineInfo, device, query, std::move(record));
    if (!reply)
    {
        return MMSYSERR_NODRIVER;
    }
    if (reply->status == MMSYSERR_NOERROR && reply->data.size() == sizeof line)
    {
        const DWORD cbStruct = line.cbStruct;
        std::memcpy(&line, reply->data.data(), sizeof line);
        // The caller's cbStruct is kept rather than the one that came back.
        line.cbStruct = cbStruct;
    }
    return reply->status;
}

MMRESULT RemoteMixer::GetLineControls(UINT device, MIXERLINECONTROLSA& request, DWORD query)
{
    // Only the ALL query sends cControls records; every other query sends one. For example,
    // cControls 3 and cbmxctrl 100 give a 300-byte array.
    const std::uint64_t records = query == MIXER_GETLINECONTROLSF_ALL ? request.cControls : 1;
    const std::uint64_t size = records * request.cbmxctrl;
    // A zero or oversized request is turned away before any caller memory is read.
    if (size == 0 || size > MAX_DATA - 64)
    {
        return MMSYSERR_INVALPARAM;
    }
    std::vector<BYTE> array(static_cast<std::size_t>(size));
    std::memcpy(array.data(), request.pamxctrl, array.size());
    std::optional<Message> reply = Call(MixerOp::GetLineControls, device, query,
                                        Dwords({request.cbStruct, request.dwLineID, request.dwControlID,
                                                request.cControls, request.cbmxctrl}),
                                        std::move(array));
    if (!reply)
    {
        return MMSYSERR_NODRIVER;
    }
    // The header fields are copied back whenever both parts have the sent shape, even on failure,
    // but the array only on success.
    if (reply->data.size() == FIXED && reply->data2.size() == size)
    {
        request.dwLineID = DwordAt(reply->data, 1);
        request.dwControlID = DwordAt(reply->data, 2);
        request.cControls = DwordAt(reply->data, 3);
        if (reply->status == MMSYSERR_NOERROR)
        {
            std::memcpy(request.pamxctrl, reply->data2.data(), reply->data2.size());
        }
    }
    return reply->status;
}

MMRESULT RemoteMixer::GetControlDetails(UINT device, MIXERCONTROLDETAILS& details, DWORD query)
{
    const std::uint64_t size = DetailsSize(details);
    if (size == 0 || size > MAX_DATA - 64)
    {
        return MMSYSERR_INVALPARAM;
    }
    std::vector<BYTE> array(static_cast<std::size_t>(size));
    std::memcpy(array.data(), details.paDetails, array.size());
    std::optional<Message> reply = Call(MixerOp::GetControlDetails, device, query,
                                        Dwords({details.cbStruct, details.dwControlID, details.cChannels,
                                                details.cMultipleItems, details.cbDetails}),
                                        std::move(array));
    if (!reply)
    {
        return MMSYSERR_NODRIVER;
    }
    // The caller's buffer is overwritten only on success with an array of the same size that was
    // sent.
    if (reply->status == MMSYSERR_NOERROR && reply->data2.size() == size)
    {
        std::memcpy(details.paDetails, reply->data2.data(), reply->data2.size());
    }
    return reply->status;
}

MMRESULT RemoteMixer::SetControlDetails(UINT device, const MIXERCONTROLDETAILS& details, DWORD query)
{
    const std::uint64_t size = DetailsSize(details);
    if (size == 0 || size > MAX_DATA - 64)
    {
        return MMSYSERR_INVALPARAM;
    }
    std::vector<BYTE> array(static_cast<std::size_t>(size));
    std::memcpy(array.data(), details.paDetails, array.size());
    std::optional<Message> reply = Call(MixerOp::SetControlDetails, device, query,
                                        Dwords({details.cbStruct, details.dwControlID, details.cChannels,
                                                details.cMultipleItems, details.cbDetails}),
                                        std::move(array));
    // Only the status is used; the reply's arrays are ignored.
    return reply ? reply->status : MMSYSERR_NODRIVER;
}

void RegisterRemoteMixerLibraries(const WorldInfo& info)
{
    // Taking both libraries out first means a library that simhw no longer has does not linger
    // from an earlier world.
    UnregisterRemoteMixerLibraries();
    if (info.makerLibrary.present)
    {
        RegisterLibrary(MAKER_MIXER_LIBRARY, Entries<0>(MixerLibraryKind::Maker, info.makerLibrary));
    }
    if (info.systemLibrary.present)
    {
        RegisterLibrary(SYSTEM_MIXER_LIBRARY, Entries<1>(MixerLibraryKind::System, info.systemLibrary));
    }
}

void UnregisterRemoteMixerLibraries()
{
    UnregisterLibrary(MAKER_MIXER_LIBRARY);
    UnregisterLibrary(SYSTEM_MIXER_LIBRARY);
}

} // namespace sim::simhw
