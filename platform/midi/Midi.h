#pragma once

// MIDI ports in the shape of the multimedia API. Ports are numbered per direction and opened
// exclusively, without a callback: callers see completion by polling a header's MHDR_DONE flag.
//
// Input: queued buffers fill only with system-exclusive bytes (F0 .. F7). A buffer is handed
// back (MHDR_DONE, dwBytesRecorded) at F7, when it is full (the message goes on in the next
// buffer), or by midiInStop/midiInReset. Channel and other short messages are dropped, as a
// driver drops them from long-message buffers when nobody asked for short-message callbacks.
//
// Output: midiOutLongMsg copies the bytes and returns at once; MHDR_DONE is set when the last
// byte has gone out on the port, so a completion wait sees it only after the wire time.

#include "platform/midi/MidiTypes.h"

namespace win
{

UINT midiInGetNumDevs();
MMRESULT midiInGetDevCaps(UINT_PTR deviceId, MIDIINCAPS* caps, UINT capsSize);
MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Fails with MIDIERR_STILLPLAYING while buffers are queued; reset the port first.
MMRESULT midiInClose(HMIDIIN handle);
MMRESULT midiInStart(HMIDIIN handle);
// Stops recording; a partly filled buffer is handed back, empty ones stay queued.
MMRESULT midiInStop(HMIDIIN handle);
// Stops recording and hands back every queued buffer.
MMRESULT midiInReset(HMIDIIN handle);
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT headerSize);

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, MIDIOUTCAPS* caps, UINT capsSize);
MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Fails with MIDIERR_STILLPLAYING while long messages are queued; reset the port first.
MMRESULT midiOutClose(HMIDIOUT handle);
// Status byte in bits 0-7, data bytes in bits 8-15 and 16-23; a data byte first uses the
// port's running status. Refused with MIDIERR_NOTREADY while a long message is queued, since
// it would land inside that message on the wire.
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT headerSize);
// Drops what has not gone out yet and hands back every queued long message.
MMRESULT midiOutReset(HMIDIOUT handle);

// Open MIDI handles of this process, for tests that check nothing is left open.
std::size_t MidiOpenHandleCount();

} // namespace win
