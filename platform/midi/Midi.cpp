/*
 * Implements the multimedia MIDI calls over the process's MidiBackend. Each open port gets a
 * shared state record in a map keyed by its handle value, and every call looks that record up
 * under one global mutex. Received bytes arrive in OnBytesReceived, which runs them through a
 * system-exclusive state machine that fills the caller buffer at the head of a queue and marks it
 * done. Short messages are framed with running status and handed to Transmit. Long messages are
 * copied, listed in pending, and marked done from Transmit's completion unless midiOutReset took
 * them back first.
 */
#include "platform/midi/Midi.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/midi/MidiBackend.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

// Longest long message a driver takes in one buffer.
constexpr DWORD MAX_LONG_MESSAGE = 0x10000;

constexpr BYTE SYSEX_START = 0xF0;
constexpr BYTE SYSEX_END = 0xF7;

// The state carries across calls to OnBytesReceived, so one message may span several backend
// deliveries.
enum class Sysex
{
    Idle,      // outside a system-exclusive message: bytes are not recorded
    Recording, // inside one, storing into the buffer at the head of the queue
    Discarding // inside one that found no buffer: the rest of it is lost
};

// The queue holds caller headers in the order midiInAddBuffer added them, and only the front one
// is written. The record is shared so the receive callback can hold a weak pointer that expires
// once midiInClose erases the map entry.
struct InputState
{
    UINT deviceId = 0;
    std::unique_ptr<MidiInputConnection> connection;
    std::deque<MIDIHDR*> queue;
    bool started = false;
    Sysex sysex = Sysex::Idle;
};

// pending lists long-message headers given to Transmit and not yet marked done, oldest first.
// runningStatus is the last channel status sent; 0 means a short message starting with a data byte
// is refused.
struct OutputState
{
    UINT deviceId = 0;
    std::unique_ptr<MidiOutputConnection> connection;
    std::deque<MIDIHDR*> pending;
    BYTE runningStatus = 0;
};

// One lock for every open port: received bytes and send completions arrive from scheduled
// actions on whatever thread happens to wait.
std::mutex g_mutex;
// Keyed by the value AllocateHandleValue returned, which is also the handle's pointer value.
std::unordered_map<DWORD, std::shared_ptr<InputState>> g_inputs;
std::unordered_map<DWORD, std::shared_ptr<OutputState>> g_outputs;

// The open call built the handle from this DWORD, so the round trip through uintptr_t gives back
// the map key exactly.
DWORD InValue(HMIDIIN h)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(h));
}
DWORD OutValue(HMIDIOUT h)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(h));
}

// The caller must hold g_mutex; returns null for an unknown or already closed handle.
std::shared_ptr<InputState> FindInputLocked(HMIDIIN h)
{
    auto it = g_inputs.find(InValue(h));
    return it == g_inputs.end() ? nullptr : it->second;
}

std::shared_ptr<OutputState> FindOutputLocked(HMIDIOUT h)
{
    auto it = g_outputs.find(OutValue(h));
    return it == g_outputs.end() ? nullptr : it->second;
}

// headerSize may exceed sizeof(MIDIHDR); only a smaller one is refused.
bool HeaderArgsValid(const MIDIHDR* header, UINT headerSize)
{
    return header != nullptr && headerSize >= sizeof(MIDIHDR);
}

// Keeps all other flags, such as MHDR_PREPARED, so the header can be unprepared or added again
// afterwards.
void MarkDone(MIDIHDR* header)
{
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
}

// The buffer at the head of the queue goes back to the caller with what it holds.
void ReturnHead(InputState& state)
{
    MIDIHDR* header = state.queue.front();
    state.queue.pop_front();
    MarkDone(header);
}

// True only when a buffer is queued and already holds at least one byte; an empty head buffer
// stays queued.
bool HeadHasBytes(const InputState& state)
{
    return !state.queue.empty() && state.queue.front()->dwBytesRecorded > 0;
}

// Stores one byte of a system-exclusive message. A message longer than its buffer goes on in
// the next queued buffer; with none queued, the rest of the message is lost.
void StoreSysexByte(InputState& state, BYTE byte)
{
    // An F7 with nowhere to go still closes the message, so the next F0 starts cleanly; any other
    // byte switches to Discarding until F7.
    if (state.queue.empty())
    {
        state.sysex = byte == SYSEX_END ? Sysex::Idle : Sysex::Discarding;
        return;
    }
    MIDIHDR* header = state.queue.front();
    // dwBytesRecorded is below dwBufferLength here, because midiInAddBuffer refuses length 0 and
    // the head is handed back as soon as it fills.
    header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
    if (byte == SYSEX_END)
    {
        state.sysex = Sysex::Idle;
        ReturnHead(state);
    }
    else if (header->dwBytesRecorded >= header->dwBufferLength)
    {
        // Example: a 4-byte buffer receiving F0 01 02 03 04 F7 comes back holding F0 01 02 03;
        // then 04 F7 go into the next queued buffer, which returns at F7 with 2 bytes.
        ReturnHead(state);
    }
}

// Every byte is ignored until midiInStart sets started, and again after stop or reset.
void ReceiveByteLocked(InputState& state, BYTE byte)
{
    if (!state.started)
    {
        return;
    }
    if (byte >= 0xF8)
    {
        return; // real-time bytes may sit inside a message without ending it
    }
    if (byte == SYSEX_START)
    {
        if (state.sysex == Sysex::Recording && HeadHasBytes(state))
        {
            // The previous message broke off without its F7: hand back what it had, so the new
            // message starts a buffer of its own.
            ReturnHead(state);
        }
        // Recording is set before storing, so with no buffer queued StoreSysexByte switches it to
        // Discarding for the rest of the message.
        state.sysex = Sysex::Recording;
        StoreSysexByte(state, byte);
        return;
    }
    if (state.sysex == Sysex::Idle)
    {
        return; // channel and common messages are not recorded into long buffers
    }
    if (byte >= 0x80 && byte != SYSEX_END)
    {
        // Any other status byte ends the message.
        if (state.sysex == Sysex::Recording && HeadHasBytes(state))
        {
            ReturnHead(state);
        }
        state.sysex = Sysex::Idle;
        return;
    }
    // Data bytes of a message that lost its buffer are dropped; its F7 returns the state to Idle
    // so the next F0 records again.
    if (state.sysex == Sysex::Discarding)
    {
        if (byte == SYSEX_END)
        {
            state.sysex = Sysex::Idle;
        }
        return;
    }
    // A data byte or F7 while Recording is stored, and F7 also hands the buffer back.
    StoreSysexByte(state, byte);
}

// The weak pointer makes a closed port's late deliveries return without touching freed state; a
// null connection means the port is not yet fully open or is being closed.
void OnBytesReceived(const std::weak_ptr<InputState>& weak, const BYTE* bytes, std::size_t count)
{
    bool returned = false;
    {
        std::lock_guard lock(g_mutex);
        auto state = weak.lock();
        if (!state || !state->connection)
        {
            return;
        }
        const std::size_t queued = state->queue.size();
        for (std::size_t k = 0; k < count; ++k)
        {
            ReceiveByteLocked(*state, bytes[k]);
        }
        // ReturnHead pops from the queue and nothing here pushes, so a size change means at least
        // one buffer was handed back.
        returned = state->queue.size() != queued;
    }
    // A program polling the done flag may be blocked in a yield: a buffer handed back wakes it.
    if (returned)
    {
        NotifyObjectSignal();
    }
}

// Runs from Transmit's sent() callback, outside any backend lock, and takes g_mutex itself.
void OnLongMessageSent(const std::weak_ptr<OutputState>& weak, MIDIHDR* header)
{
    std::lock_guard lock(g_mutex);
    auto state = weak.lock();
    if (!state)
    {
        return;
    }
    auto it = std::find(state->pending.begin(), state->pending.end(), header);
    if (it == state->pending.end())
    {
        return; // reset took it back already
    }
    state->pending.erase(it);
    MarkDone(header);
    // Unlike input, the signal is sent with g_mutex still held.
    NotifyObjectSignal();
}

// Data bytes that follow a status byte in a short message; -1 for one that cannot be sent so.
int DataBytesOf(BYTE status)
{
    // Channel messages: program change (Cx) and channel pressure (Dx) carry one data byte, all
    // others two; e.g. 0x93 gives 2 and 0xC5 gives 1.
    if (status < 0xF0)
    {
        BYTE kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    // System messages: F1 and F3 take one data byte, F2 takes two. F0 and F7 belong in long
    // messages. Any other status, including F4 to F6 and real-time F8 to FF, takes none.
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    case SYSEX_START:
    case SYSEX_END:
        return -1;
    default:
        return 0;
    }
}

void FillName(CHAR* field, const std::string& name)
{
    // Truncates to MAXPNAMELEN - 1 characters so the terminator always fits.
    std::size_t n = std::min<std::size_t>(name.size(), MAXPNAMELEN - 1);
    std::memcpy(field, name.data(), n);
    field[n] = '\0';
}

template <class Caps> MMRESULT CopyCaps(const Caps& full, Caps* caps, UINT capsSize)
{
    // Copies at most capsSize bytes, so a smaller caller struct receives only its leading fields;
    // capsSize 0 copies nothing yet still succeeds.
    std::memcpy(caps, &full, std::min<std::size_t>(capsSize, sizeof(Caps)));
    return MMSYSERR_NOERROR;
}

MMRESULT CheckOpenFlags(DWORD flags)
{
    // Any callback type but CALLBACK_NULL is refused with MMSYSERR_NOTSUPPORTED, so the open calls
    // never use callback or instance.
    return (flags & CALLBACK_TYPEMASK) == CALLBACK_NULL ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
}

} // namespace

UINT midiInGetNumDevs()
{
    return GetMidiBackend().InputCount();
}

MMRESULT midiInGetDevCaps(UINT_PTR deviceId, MIDIINCAPS* caps, UINT capsSize)
{
    if (caps == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    MidiPortInfo info;
    // UINT_PTR may be wider than UINT; without this check a large id would truncate onto a valid
    // port.
    if (deviceId > 0xFFFFFFFFu || !GetMidiBackend().InputInfo(static_cast<UINT>(deviceId), info))
    {
        return MMSYSERR_BADDEVICEID;
    }
    // Zero-initialised so every field not set here, and the tail of the name, reads as zero.
    MIDIINCAPS full{};
    full.wMid = info.manufacturerId;
    full.wPid = info.productId;
    full.vDriverVersion = info.driverVersion;
    FillName(full.szPname, info.name);
    return CopyCaps(full, caps, capsSize);
}

MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    (void)callback;
    (void)instance;
    if (handle == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    *handle = nullptr;
    if (MMRESULT r = CheckOpenFlags(flags); r != MMSYSERR_NOERROR)
    {
        return r;
    }
    // The state is created before opening so the receive lambda can capture a weak pointer to it.
    // Bytes arriving before the connection is stored find it null and are dropped.
    auto state = std::make_shared<InputState>();
    state->deviceId = deviceId;
    std::weak_ptr<InputState> weak = state;
    std::unique_ptr<MidiInputConnection> connection;
    MMRESULT r = GetMidiBackend().OpenInput(
        deviceId, [weak](const BYTE* bytes, std::size_t count) { OnBytesReceived(weak, bytes, count); },
        connection);
    // On failure the state is discarded and *handle stays null.
    if (r != MMSYSERR_NOERROR)
    {
        return r;
    }
    DWORD value = AllocateHandleValue();
    std::lock_guard lock(g_mutex);
    // Stored under g_mutex, so OnBytesReceived sees either no connection or a fully registered
    // port.
    state->connection = std::move(connection);
    g_inputs.emplace(value, std::move(state));
    *handle = reinterpret_cast<HMIDIIN>(static_cast<std::uintptr_t>(value));
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle)
{
    std::unique_ptr<MidiInputConnection> connection;
    {
        std::lock_guard lock(g_mutex);
        auto state = FindInputLocked(handle);
        if (!state)
        {
            return MMSYSERR_INVALHANDLE;
        }
        // Close is refused while any buffer is queued, even an empty one, because the queue still
        // points at caller memory.
        if (!state->queue.empty())
        {
            return MIDIERR_STILLPLAYING;
        }
        // Erasing the map entry drops the last long-lived owner, so later receive callbacks find
        // the weak pointer expired.
        connection = std::move(state->connection);
        g_inputs.erase(InValue(handle));
    }
    // Released outside the lock: the backend's close takes its own port lock.
    connection.reset();
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle)
{
    std::lock_guard lock(g_mutex);
    auto state = FindInputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    // Only enables recording; queued buffers and the sysex state are left as they are.
    state->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle)
{
    std::lock_guard lock(g_mutex);
    auto state = FindInputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    state->started = false;
    // Only the head can hold bytes, since a later buffer is never written before the head returns.
    if (HeadHasBytes(*state))
    {
        ReturnHead(*state);
    }
    // A message cut off here is not resumed: after midiInStart, bytes are ignored until the next
    // F0.
    state->sysex = Sysex::Idle;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle)
{
    std::lock_guard lock(g_mutex);
    auto state = FindInputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    state->started = false;
    // Every header comes back, empty ones with dwBytesRecorded 0, which lets midiInClose succeed
    // afterwards.
    while (!state->queue.empty())
    {
        ReturnHead(*state);
    }
    state->sysex = Sysex::Idle;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    if (!FindInputLocked(handle))
    {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderArgsValid(header, headerSize) || header->lpData == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    // Only sets the flag; nothing is locked or copied.
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    if (!FindInputLocked(handle))
    {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderArgsValid(header, headerSize))
    {
        return MMSYSERR_INVALPARAM;
    }
    // A queued header is refused; the caller must reset the port or wait for MHDR_DONE first.
    if (header->dwFlags & MHDR_INQUEUE)
    {
        return MIDIERR_STILLPLAYING;
    }
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    auto state = FindInputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    // Zero length is refused because StoreSysexByte writes a byte before it checks for a full
    // buffer.
    if (!HeaderArgsValid(header, headerSize) || header->lpData == nullptr || header->dwBufferLength == 0)
    {
        return MMSYSERR_INVALPARAM;
    }
    if (!(header->dwFlags & MHDR_PREPARED))
    {
        return MIDIERR_UNPREPARED;
    }
    if (header->dwFlags & MHDR_INQUEUE)
    {
        return MIDIERR_STILLPLAYING;
    }
    // Resetting the count makes a re-added header start empty, and clearing MHDR_DONE lets the
    // poller wait again.
    header->dwBytesRecorded = 0;
    header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    state->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

UINT midiOutGetNumDevs()
{
    return GetMidiBackend().OutputCount();
}

MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, MIDIOUTCAPS* caps, UINT capsSize)
{
    if (caps == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    MidiPortInfo info;
    if (deviceId > 0xFFFFFFFFu || !GetMidiBackend().OutputInfo(static_cast<UINT>(deviceId), info))
    {
        return MMSYSERR_BADDEVICEID;
    }
    MIDIOUTCAPS full{};
    full.wMid = info.manufacturerId;
    full.wPid = info.productId;
    full.vDriverVersion = info.driverVersion;
    FillName(full.szPname, info.name);
    full.wTechnology = info.technology;
    // Reports all 16 channels as supported.
    full.wChannelMask = 0xFFFF;
    return CopyCaps(full, caps, capsSize);
}

MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    (void)callback;
    (void)instance;
    if (handle == nullptr)
    {
        return MMSYSERR_INVALPARAM;
    }
    *handle = nullptr;
    if (MMRESULT r = CheckOpenFlags(flags); r != MMSYSERR_NOERROR)
    {
        return r;
    }
    std::unique_ptr<MidiOutputConnection> connection;
    // Unlike input, no callback is needed at open: each long message binds its own completion in
    // Transmit.
    MMRESULT r = GetMidiBackend().OpenOutput(deviceId, connection);
    if (r != MMSYSERR_NOERROR)
    {
        return r;
    }
    auto state = std::make_shared<OutputState>();
    state->deviceId = deviceId;
    state->connection = std::move(connection);
    DWORD value = AllocateHandleValue();
    std::lock_guard lock(g_mutex);
    g_outputs.emplace(value, std::move(state));
    *handle = reinterpret_cast<HMIDIOUT>(static_cast<std::uintptr_t>(value));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    std::unique_ptr<MidiOutputConnection> connection;
    {
        std::lock_guard lock(g_mutex);
        auto state = FindOutputLocked(handle);
        if (!state)
        {
            return MMSYSERR_INVALHANDLE;
        }
        // Refused until pending is empty, that is, until every long message is done or
        // midiOutReset has taken it back.
        if (!state->pending.empty())
        {
            return MIDIERR_STILLPLAYING;
        }
        connection = std::move(state->connection);
        g_outputs.erase(OutValue(handle));
    }
    // Released outside g_mutex, as in midiInClose.
    connection.reset();
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    std::lock_guard lock(g_mutex);
    auto state = FindOutputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    if (!state->pending.empty())
    {
        return MIDIERR_NOTREADY;
    }
    // Example: 0x00403C90 gives 90 3C 40, a note on with key 0x3C and velocity 0x40.
    BYTE bytes[3] = {LOBYTE(message), LOBYTE(message >> 8), LOBYTE(message >> 16)};
    std::vector<BYTE> wire;
    if (bytes[0] < 0x80)
    {
        // Running status: the data bytes alone, under the status last sent on this port.
        if (state->runningStatus == 0)
        {
            return MMSYSERR_INVALPARAM;
        }
        // Example: after 0x90 was sent, message 0x0000403C gives 3C 40 00, and with count 2 the
        // wire carries 3C 40.
        int count = DataBytesOf(state->runningStatus);
        wire.assign(bytes, bytes + count);
    }
    else
    {
        int count = DataBytesOf(bytes[0]);
        // F0 and F7 are refused here; they go through midiOutLongMsg.
        if (count < 0)
        {
            return MMSYSERR_INVALPARAM;
        }
        wire.assign(bytes, bytes + 1 + count);
        // Channel statuses set running status and system common F1 to F7 clear it. Real-time F8 to
        // FF leave it unchanged, because they may sit between messages.
        if (bytes[0] < 0xF0)
        {
            state->runningStatus = bytes[0];
        }
        else if (bytes[0] < 0xF8)
        {
            state->runningStatus = 0;
        }
    }
    // No completion callback: short messages are never tracked in pending.
    state->connection->Transmit(std::move(wire), nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    auto state = FindOutputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    // Buffers over MAX_LONG_MESSAGE are refused; a null lpData is allowed only with zero length.
    if (!HeaderArgsValid(header, headerSize) || header->dwBufferLength > MAX_LONG_MESSAGE ||
        (header->lpData == nullptr && header->dwBufferLength > 0))
    {
        return MMSYSERR_INVALPARAM;
    }
    if (!(header->dwFlags & MHDR_PREPARED))
    {
        return MIDIERR_UNPREPARED;
    }
    if (header->dwFlags & MHDR_INQUEUE)
    {
        return MIDIERR_STILLPLAYING;
    }
    header->dwFlags &= ~MHDR_DONE;
    // An empty message completes at once and never reaches the port.
    if (header->dwBufferLength == 0)
    {
        header->dwFlags |= MHDR_DONE;
        return MMSYSERR_NOERROR;
    }
    // The bytes are copied now: the wire takes them out over the next milliseconds, and a caller
    // that gives up waiting must not leave the line reading its released buffer.
    const BYTE* data = reinterpret_cast<const BYTE*>(header->lpData);
    std::vector<BYTE> bytes(data, data + header->dwBufferLength);
    // The header is flagged and listed before Transmit so OnLongMessageSent finds it in pending.
    header->dwFlags |= MHDR_INQUEUE;
    state->pending.push_back(header);
    // A long message cancels running status, so the next short message must carry its own status
    // byte.
    state->runningStatus = 0;
    std::weak_ptr<OutputState> weak = state;
    state->connection->Transmit(std::move(bytes), [weak, header] { OnLongMessageSent(weak, header); });
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    if (!FindOutputLocked(handle))
    {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderArgsValid(header, headerSize) || (header->lpData == nullptr && header->dwBufferLength > 0))
    {
        return MMSYSERR_INVALPARAM;
    }
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize)
{
    std::lock_guard lock(g_mutex);
    if (!FindOutputLocked(handle))
    {
        return MMSYSERR_INVALHANDLE;
    }
    if (!HeaderArgsValid(header, headerSize))
    {
        return MMSYSERR_INVALPARAM;
    }
    if (header->dwFlags & MHDR_INQUEUE)
    {
        return MIDIERR_STILLPLAYING;
    }
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle)
{
    std::lock_guard lock(g_mutex);
    auto state = FindOutputLocked(handle);
    if (!state)
    {
        return MMSYSERR_INVALHANDLE;
    }
    // Reset cuts the line short; no note-offs follow, since the devices on these ports play
    // no notes and a test reads every byte on the wire.
    state->connection->Abort();
    // Abort means sent() never runs for unsent bytes, so every pending header is marked done here.
    // A callback already under way finds its header gone and returns.
    for (MIDIHDR* header : state->pending)
    {
        MarkDone(header);
    }
    state->pending.clear();
    state->runningStatus = 0;
    return MMSYSERR_NOERROR;
}

std::size_t MidiOpenHandleCount()
{
    std::lock_guard lock(g_mutex);
    return g_inputs.size() + g_outputs.size();
}

} // namespace win
