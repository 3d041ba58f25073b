#include "converter_link/OndineMIDI.h"

#include <algorithm>
#include <cstring>

#include "converter_link/OndineMixerInterface.h"
#include "converter_link/RegisterMap.h"
#include "converter_link/SysExProtocol.h"
#include "platform/base/StringBounded.h"
#include "platform/midi/Midi.h"
#include "platform/time/Clock.h"

#ifndef CONVERTER_LINK_ASIO
#include "converter_link/MidiPortsDialog.h"
#endif

using namespace win;

namespace
{

// Loopback and software ports of this name answer anything sent to them and must not be
// mistaken for a converter.
bool IsVirtualPort(const char* name)
{
    static constexpr char SUFFIX[] = "Virtual MIDI";
    constexpr std::size_t suffixLength = sizeof(SUFFIX) - 1;
    std::size_t length = BoundedLength(name, MAXPNAMELEN);
    return length >= suffixLength && std::memcmp(name + length - suffixLength, SUFFIX, suffixLength) == 0;
}

// The probe's answer: a one-register status reply. Returns the register it names, or -1.
int ProbeReplyRegister(const MIDIHDR& header)
{
    if (header.dwBytesRecorded != StatusReplySize(1))
    {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(header.lpData);
    if (bytes[0] != SYSEX_START || std::memcmp(bytes + 1, ONDINE_MANUFACTURER_ID, MANUFACTURER_ID_SIZE) != 0)
    {
        return -1;
    }
    SysExHeader reply = DecodeHeader(bytes + FRAME_HEADER_OFFSET);
    if (reply.command != CMD_STATUS_REPLY)
    {
        return -1;
    }
    return reply.reg;
}

// The converter may still be sending the program that held its ports before the reply to its
// last request when the probe opens them: that reply, up to the longest one, fills the first
// receive buffers, and an answer that then finds no buffer queued is lost. So each input gets
// as many 32-byte buffers as hold the longest reply, and one more for the answer.
constexpr DWORD PROBE_BUFFERS =
    static_cast<DWORD>((STATUS_REPLY_MAX_SIZE + COndineMIDI::PROBE_BUFFER_SIZE - 1) / COndineMIDI::PROBE_BUFFER_SIZE) + 1;

// One input candidate of the probe with its receive buffers.
struct ProbeInput
{
    UINT id = 0;
    HMIDIIN handle = nullptr;
    MIDIHDR headers[PROBE_BUFFERS]{};
    char data[PROBE_BUFFERS][COndineMIDI::PROBE_BUFFER_SIZE]{};
    // A buffer held the answer from this output; or one could not be queued again.
    bool answered = false;
    DWORD answeredBy = 0;
    bool stuck = false;
};

struct ProbeOutput
{
    UINT id = 0;
    HMIDIOUT handle = nullptr;
};

// Whether a finished buffer holds the probe's answer: a one-register reply naming an output
// port that was probed (the register comes from the device, so it is checked against the list).
// outputId gets that port's id.
bool IsAnswerToProbe(const MIDIHDR& header, const ProbeOutput* outputs, const bool* probed, DWORD outputCount,
                     DWORD& outputId)
{
    const int reg = ProbeReplyRegister(header);
    if (reg < REG_METER)
    {
        return false;
    }
    for (DWORD j = 0; j < outputCount; ++j)
    {
        if (probed[j] && outputs[j].id == static_cast<DWORD>(reg - REG_METER))
        {
            outputId = outputs[j].id;
            return true;
        }
    }
    return false;
}

void UnprepareProbeBuffers(ProbeInput& input)
{
    for (MIDIHDR& header : input.headers)
    {
        if (header.dwFlags & MHDR_PREPARED)
        {
            midiInUnprepareHeader(input.handle, &header, sizeof(MIDIHDR));
        }
    }
}

void CloseProbeInput(ProbeInput& input)
{
    if (input.handle == nullptr)
    {
        return;
    }
    midiInReset(input.handle);
    midiInStop(input.handle);
    UnprepareProbeBuffers(input);
    midiInClose(input.handle);
    input.handle = nullptr;
}

} // namespace

COndineMIDI::COndineMIDI() = default;

COndineMIDI::~COndineMIDI()
{
    // The owner closes first; this only keeps a forgotten port from staying open for good.
    ClosePorts();
}

void COndineMIDI::ClosePorts()
{
    if (m_hMidiOut != nullptr)
    {
        midiOutReset(m_hMidiOut);
        midiOutClose(m_hMidiOut);
        m_hMidiOut = nullptr;
    }
    if (m_hMidiIn != nullptr)
    {
        midiInReset(m_hMidiIn);
        midiInStop(m_hMidiIn);
        midiInClose(m_hMidiIn);
        m_hMidiIn = nullptr;
    }
}

WORD COndineMIDI::Open()
{
    LINK_TRACE("COndineMIDI::Open");
    // A SelectConnection that failed at its input port may have left the output port open; an
    // exclusive port left open would never answer a probe again.
    ClosePorts();
    m_usSelected = NO_CONNECTION;
    m_dwNumConnections = 0;

    // Output candidates: hardware ports that are not loopbacks.
    ProbeOutput outputs[MAX_CONNECTIONS];
    DWORD outputCount = 0;
    const UINT numOutDevs = std::min<UINT>(midiOutGetNumDevs(), MAX_CONNECTIONS);
    for (UINT id = 0; id < numOutDevs; ++id)
    {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        {
            continue;
        }
        if (caps.wTechnology == MOD_MIDIPORT && !IsVirtualPort(caps.szPname))
        {
            outputs[outputCount++].id = id;
        }
    }
    if (outputCount == 0)
    {
        LINK_TRACE("COndineMIDI::Open: No Output Ports");
        return RESULT_FAILED;
    }

    ProbeInput inputs[MAX_CONNECTIONS];
    DWORD inputCount = 0;
    const UINT numInDevs = std::min<UINT>(midiInGetNumDevs(), MAX_CONNECTIONS);
    for (UINT id = 0; id < numInDevs; ++id)
    {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
        {
            continue;
        }
        if (!IsVirtualPort(caps.szPname))
        {
            inputs[inputCount++].id = id;
        }
    }
    if (inputCount == 0)
    {
        LINK_TRACE("COndineMIDI::Open: No Input Ports");
        return RESULT_FAILED;
    }

    // Every port opened here is closed again on every way out.
    auto closeAll = [&]
    {
        for (DWORD k = 0; k < inputCount; ++k)
        {
            CloseProbeInput(inputs[k]);
        }
        for (DWORD k = 0; k < outputCount; ++k)
        {
            if (outputs[k].handle != nullptr)
            {
                midiOutReset(outputs[k].handle);
                midiOutClose(outputs[k].handle);
                outputs[k].handle = nullptr;
            }
        }
    };

    for (DWORD k = 0; k < inputCount; ++k)
    {
        ProbeInput& input = inputs[k];
        if (midiInOpen(&input.handle, input.id, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        {
            LINK_TRACE("COndineMIDI::Open: midiInOpen failed for input %u", input.id);
            input.handle = nullptr;
            continue;
        }
        bool queued = true;
        for (DWORD b = 0; b < PROBE_BUFFERS && queued; ++b)
        {
            MIDIHDR& header = input.headers[b];
            header.lpData = input.data[b];
            header.dwBufferLength = PROBE_BUFFER_SIZE;
            queued = midiInPrepareHeader(input.handle, &header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR &&
                     midiInAddBuffer(input.handle, &header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR;
        }
        if (!queued || midiInStart(input.handle) != MMSYSERR_NOERROR)
        {
            LINK_TRACE("COndineMIDI::Open: unable to start input %u", input.id);
            closeAll();
            return RESULT_FAILED;
        }
    }

    bool probed[MAX_CONNECTIONS] = {};
    // Looks at an input's returned buffers until one holds the answer. Every other one goes back
    // at once (before each probe, and while waiting below), so the answer always finds buffers
    // queued; one that cannot go back leaves the input stuck.
    auto lookAtReturned = [&](ProbeInput& input)
    {
        for (MIDIHDR& header : input.headers)
        {
            if (input.answered || input.stuck)
            {
                return;
            }
            if (!(header.dwFlags & MHDR_DONE) || !(header.dwFlags & MHDR_PREPARED) || (header.dwFlags & MHDR_INQUEUE))
            {
                continue;
            }
            if (IsAnswerToProbe(header, outputs, probed, outputCount, input.answeredBy))
            {
                input.answered = true;
                return;
            }
            LINK_TRACE("COndineMIDI::Open: input %u: %u bytes that are not the answer (first 0x%02X)", input.id,
                       static_cast<unsigned>(header.dwBytesRecorded),
                       header.dwBytesRecorded > 0 ? static_cast<unsigned>(static_cast<BYTE>(header.lpData[0])) : 0u);
            input.stuck = midiInAddBuffer(input.handle, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR;
        }
    };
    for (DWORD k = 0; k < outputCount; ++k)
    {
        for (DWORD j = 0; j < inputCount; ++j)
        {
            if (inputs[j].handle != nullptr)
            {
                lookAtReturned(inputs[j]);
            }
        }
        ProbeOutput& output = outputs[k];
        if (midiOutOpen(&output.handle, output.id, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        {
            LINK_TRACE("COndineMIDI::Open: midiOutOpen failed for output %u", output.id);
            output.handle = nullptr;
            continue;
        }
        // The converter names the register it was asked for in its reply, so the reply tells
        // which output port reached it.
        ShortFrame probe = MakeShortFrame(CMD_REQUEST_STATUS, static_cast<BYTE>(REG_METER + output.id), 0, 0);
        if (SendLongMessage(output.handle, probe.data(), static_cast<int>(probe.size())) != RESULT_OK)
        {
            LINK_TRACE("COndineMIDI::Open: probe of output %u failed", output.id);
            closeAll();
            return RESULT_FAILED;
        }
        probed[k] = true;
    }

    // One deadline for all input ports, counted from the last probe.
    const DWORD probeEnd = GetTickCount();
    bool failed = false;
    for (DWORD k = 0; k < inputCount; ++k)
    {
        ProbeInput& input = inputs[k];
        if (input.handle == nullptr)
        {
            continue;
        }
        // Whatever is not the answer goes back and the wait goes on to the same deadline; a
        // buffer that cannot go back ends the wait as a buffer that came back does.
        for (;;)
        {
            lookAtReturned(input);
            if (input.answered || input.stuck || GetTickCount() - probeEnd >= PROBE_TIMEOUT_MS)
            {
                break;
            }
            Sleep(0);
        }
        if (!input.answered && !input.stuck)
        {
            LINK_TRACE("COndineMIDI::Open: no answer on input %u", input.id);
            CloseProbeInput(input);
            continue;
        }
        if (input.answered && m_dwNumConnections < MAX_CONNECTIONS)
        {
            LINK_TRACE("COndineMIDI::Open: converter on input %u, output %u", input.id, input.answeredBy);
            m_dwInputIds[m_dwNumConnections] = input.id;
            m_dwOutputIds[m_dwNumConnections] = input.answeredBy;
            ++m_dwNumConnections;
        }
        if (midiInReset(input.handle) != MMSYSERR_NOERROR || midiInStop(input.handle) != MMSYSERR_NOERROR)
        {
            failed = true;
        }
        UnprepareProbeBuffers(input);
        if (midiInClose(input.handle) != MMSYSERR_NOERROR)
        {
            failed = true;
        }
        input.handle = nullptr;
    }
    closeAll();
    if (failed)
    {
        LINK_TRACE("COndineMIDI::Open: unable to close an input port");
        m_dwNumConnections = 0;
        return RESULT_FAILED;
    }

    if (m_dwNumConnections > 0)
    {
        return RESULT_OK;
    }
    LINK_TRACE("COndineMIDI::Open: No Ondine found");

#ifdef CONVERTER_LINK_ASIO
    return RESULT_FAILED;
#else
    if (!m_bMayAsk)
    {
        return RESULT_FAILED;
    }
    m_bMayAsk = false;
    if (!AskForPorts())
    {
        m_bMayAsk = true;
        return RESULT_FAILED;
    }
    return RESULT_OK;
#endif
}

#ifndef CONVERTER_LINK_ASIO
bool COndineMIDI::AskForPorts()
{
    return RunMidiPortsDialog(*this);
}

void COndineMIDI::SetChosenPorts(DWORD inputId, DWORD outputId)
{
    m_dwInputIds[0] = inputId;
    m_dwOutputIds[0] = outputId;
    m_dwNumConnections = 1;
}
#endif

WORD COndineMIDI::Close()
{
    LINK_TRACE("COndineMIDI::Close");
    ClosePorts();
    m_usSelected = NO_CONNECTION;
    m_bMayAsk = false;
    return RESULT_OK;
}

bool COndineMIDI::IsOpen()
{
    return m_hMidiIn != nullptr && m_hMidiOut != nullptr;
}

WORD COndineMIDI::GetNumConnections(WORD* count)
{
    if (count != nullptr)
    {
        *count = static_cast<WORD>(m_dwNumConnections);
    }
    return RESULT_OK;
}

WORD COndineMIDI::SelectConnection(WORD index)
{
    if (index == m_usSelected)
    {
        return RESULT_OK;
    }
    if (index >= m_dwNumConnections)
    {
        LINK_TRACE("COndineMIDI::SelectConnection: no connection %u", index);
        return RESULT_FAILED;
    }
    Close();
    // Selected only once the pair is open and receiving: a pair that failed to open is not
    // taken as already selected by the next attempt.

    if (midiOutOpen(&m_hMidiOut, m_dwOutputIds[index], 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    {
        LINK_TRACE("COndineMIDI::SelectConnection: midiOutOpen failed");
        m_hMidiOut = nullptr;
        return RESULT_FAILED;
    }
    if (midiInOpen(&m_hMidiIn, m_dwInputIds[index], 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    {
        LINK_TRACE("COndineMIDI::SelectConnection: midiInOpen failed");
        m_hMidiIn = nullptr;
        // An output port held alone would stay locked to this process and fail the next probe.
        midiOutClose(m_hMidiOut);
        m_hMidiOut = nullptr;
        return RESULT_FAILED;
    }
    for (WORD k = 0; k < INPUT_BUFFERS; ++k)
    {
        AddInputBuffer(k);
    }
    m_usCurrentBuffer = 0;
    if (midiInStart(m_hMidiIn) != MMSYSERR_NOERROR)
    {
        LINK_TRACE("COndineMIDI::SelectConnection: midiInStart failed");
        ClosePorts();
        return RESULT_FAILED;
    }
    m_usSelected = index;
    return RESULT_OK;
}

WORD COndineMIDI::GetSelectedConnection(WORD* index)
{
    if (index != nullptr)
    {
        *index = m_usSelected;
    }
    return RESULT_OK;
}

WORD COndineMIDI::GetConnectionName(WORD index, char* name, int size)
{
    if (name == nullptr || size <= 0)
    {
        return RESULT_FAILED;
    }
    if (index >= m_dwNumConnections)
    {
        return RESULT_FAILED;
    }
    MIDIOUTCAPS caps{};
    if (midiOutGetDevCaps(m_dwOutputIds[index], &caps, sizeof(caps)) != MMSYSERR_NOERROR)
    {
        FormatBounded(name, static_cast<std::size_t>(size), "%s", "midiOutGetDevCaps Error");
        return RESULT_FAILED;
    }
    FormatBounded(name, static_cast<std::size_t>(size), "%.*s", static_cast<int>(MAXPNAMELEN - 1),
                  caps.szPname);
    return RESULT_OK;
}

WORD COndineMIDI::WaitForDone(const MIDIHDR* header, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!(header->dwFlags & MHDR_DONE))
    {
        if (GetTickCount() - start > timeoutMs)
        {
            return RESULT_FAILED;
        }
        Sleep(0);
    }
    return RESULT_OK;
}

WORD COndineMIDI::SendLongMessage(HMIDIOUT out, const BYTE* data, int length)
{
    if (out == nullptr)
    {
        return RESULT_FAILED;
    }
    if (data == nullptr || length <= 0)
    {
        return RESULT_FAILED;
    }
    MIDIHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(const_cast<BYTE*>(data));
    header.dwBufferLength = static_cast<DWORD>(length);
    header.dwBytesRecorded = static_cast<DWORD>(length);
    if (midiOutPrepareHeader(out, &header, sizeof(header)) != MMSYSERR_NOERROR)
    {
        return RESULT_FAILED;
    }
    WORD result = RESULT_OK;
    if (midiOutLongMsg(out, &header, sizeof(header)) != MMSYSERR_NOERROR)
    {
        result = RESULT_FAILED;
    }
    // Twice the wire time of the message (0.32 ms per byte).
    const DWORD timeoutMs = static_cast<DWORD>(length) * 640 / 1000;
    if (WaitForDone(&header, timeoutMs) != RESULT_OK)
    {
        LINK_TRACE("COndineMIDI::Write WaitForDone Timeout!");
        result = RESULT_FAILED;
        // The header lives on this stack frame: take it back from the driver before it goes.
        midiOutReset(out);
    }
    if (midiOutUnprepareHeader(out, &header, sizeof(header)) != MMSYSERR_NOERROR)
    {
        result = RESULT_FAILED;
    }
    return result;
}

WORD COndineMIDI::Write(const BYTE* data, int length)
{
    if (m_hMidiOut == nullptr)
    {
        LINK_TRACE("COndineMIDI::Write: no output port");
        return RESULT_FAILED;
    }
    return SendLongMessage(m_hMidiOut, data, length);
}

WORD COndineMIDI::AddInputBuffer(WORD k)
{
    MIDIHDR& header = m_InputHeaders[k];
    header = MIDIHDR{};
    std::memset(m_InputData[k], 0, INPUT_BUFFER_SIZE);
    header.lpData = m_InputData[k];
    header.dwBufferLength = INPUT_BUFFER_SIZE;
    if (midiInPrepareHeader(m_hMidiIn, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
    {
        return RESULT_FAILED;
    }
    if (midiInAddBuffer(m_hMidiIn, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
    {
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineMIDI::Read(BYTE* buffer, int size, int* received)
{
    if (received != nullptr)
    {
        *received = 0;
    }
    if (m_hMidiIn == nullptr)
    {
        return RESULT_FAILED;
    }
    // A buffer the driver handed back empty (after a reset of the port, say) holds nothing, but
    // left alone it would stop the rotation for good: it goes back into the queue and the next
    // one is looked at.
    for (int k = 0; k < INPUT_BUFFERS; ++k)
    {
        MIDIHDR& empty = m_InputHeaders[m_usCurrentBuffer];
        if (!(empty.dwFlags & MHDR_DONE) || empty.dwBytesRecorded != 0)
        {
            break;
        }
        midiInUnprepareHeader(m_hMidiIn, &empty, sizeof(MIDIHDR));
        AddInputBuffer(m_usCurrentBuffer);
        m_usCurrentBuffer = static_cast<WORD>((m_usCurrentBuffer + 1) % INPUT_BUFFERS);
    }
    MIDIHDR& header = m_InputHeaders[m_usCurrentBuffer];
    if (!(header.dwFlags & MHDR_DONE) || header.dwBytesRecorded == 0)
    {
        return RESULT_OK;
    }
    // The recorded count comes from the driver: never trust it past the buffer.
    const DWORD recorded = std::min<DWORD>(header.dwBytesRecorded, INPUT_BUFFER_SIZE);
    const int count = buffer != nullptr && size > 0 ? std::min<int>(size, static_cast<int>(recorded)) : 0;
    if (count > 0)
    {
        std::memcpy(buffer, header.lpData, static_cast<std::size_t>(count));
    }
    if (midiInUnprepareHeader(m_hMidiIn, &header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
    {
        return RESULT_FAILED;
    }
    AddInputBuffer(m_usCurrentBuffer);
    m_usCurrentBuffer = static_cast<WORD>((m_usCurrentBuffer + 1) % INPUT_BUFFERS);
    if (received != nullptr)
    {
        *received = count;
    }
    return RESULT_OK;
}
