#include "converter_link/OndineRemote.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "converter_link/VXFWAVC.h"
#include "platform/base/StringBounded.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"
#include "platform/ui/MessageBox.h"

// The build names the transports whose sources it carries.
#ifdef ONDINE_REMOTE_HAVE_MIDI
#include "converter_link/OndineMIDI.h"
#define ONDINE_HAVE_MIDI_TRANSPORT 1
#endif
#if defined(ONDINE_REMOTE_HAVE_IR) && !defined(CONVERTER_LINK_ASIO)
#include "converter_link/OndineIR.h"
#define ONDINE_HAVE_IR_TRANSPORT 1
#endif

// Meters every second request, registers 1-24 every eighth, the mixer in between; a converter
// with the extended mixer has its registers 256-383 read in place of some repeats of 128-255.
const OndinePollStep ONDINE_POLL_SCHEDULE[ONDINE_POLL_STEP_COUNT] = {
    {1, 24, 1, 24},       {64, 127, 64, 127}, // 0, 1
    {128, 191, 128, 191}, {64, 127, 64, 127}, // 2, 3
    {192, 255, 192, 255}, {64, 127, 64, 127}, // 4, 5
    {128, 191, 256, 319}, {64, 127, 64, 127}, // 6, 7
    {1, 24, 1, 24},       {64, 127, 64, 127}, // 8, 9
    {192, 255, 320, 383}, {64, 127, 64, 127}, // 10, 11
    {128, 191, 128, 191}, {64, 127, 64, 127}, // 12, 13
    {192, 255, 192, 255}, {64, 127, 64, 127}, // 14, 15
    {1, 24, 1, 24},       {64, 127, 64, 127}, // 16, 17
    {128, 191, 256, 319}, {64, 127, 64, 127}, // 18, 19
    {192, 255, 320, 383}, {64, 127, 64, 127}, // 20, 21
    {128, 191, 128, 191}, {64, 127, 64, 127}, // 22, 23
    {1, 24, 1, 24},       {64, 127, 64, 127}, // 24, 25
    {192, 255, 192, 255}, {64, 127, 64, 127}, // 26, 27
    {128, 191, 256, 319}, {64, 127, 64, 127}, // 28, 29
    {192, 255, 320, 383}, {64, 127, 64, 127}, // 30, 31
    {1, 24, 1, 24},       {64, 127, 64, 127}, // 32, 33
    {128, 191, 128, 191}, {64, 127, 64, 127}, // 34, 35
    {192, 255, 192, 255}, {64, 127, 64, 127}, // 36, 37
    {128, 191, 256, 319}, {64, 127, 64, 127}, // 38, 39
};

namespace
{

COndineInterface* CreateBuiltInTransport(win::WORD connectionType)
{
#ifdef ONDINE_HAVE_IR_TRANSPORT
    if (connectionType == CONNECTION_TYPE_IRDA)
    {
        return new COndineIR;
    }
#endif
#ifdef ONDINE_HAVE_MIDI_TRANSPORT
    if (connectionType == CONNECTION_TYPE_MIDI)
    {
        return new COndineMIDI;
    }
#endif
    (void)connectionType;
    return nullptr;
}

OndineTransportFactory g_pfnTransportFactory = &CreateBuiltInTransport;

} // namespace

OndineTransportFactory COndineRemote::SetTransportFactory(OndineTransportFactory factory)
{
    OndineTransportFactory previous = g_pfnTransportFactory;
    g_pfnTransportFactory = factory != nullptr ? factory : &CreateBuiltInTransport;
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Construction

COndineRemote::COndineRemote()
{
    std::memcpy(m_ManufacturerId, ONDINE_MANUFACTURER_ID, MANUFACTURER_ID_SIZE);
    // Everything a getter or Service reads is set here, before any path can read it.
    m_Registers[REG_OSTAT_VXFW_MODE] = VXFW_MODE_UNKNOWN;
    m_ReceiveQueue.Allocate(ONDINE_RECEIVE_QUEUE_SIZE);
}

COndineRemote::~COndineRemote()
{
    if (m_pVXFW != nullptr)
    {
        m_pVXFW->Close();
        delete m_pVXFW;
        m_pVXFW = nullptr;
    }
    Close();
}

// ---------------------------------------------------------------------------------------------
// The link

win::WORD COndineRemote::Open()
{
    // A second Open must not leak the transport of the first.
    if (m_pOndineIF != nullptr)
    {
        m_pOndineIF->Close();
        delete m_pOndineIF;
        m_pOndineIF = nullptr;
        m_usSelected = ONDINE_NO_CONNECTION;
    }

#ifndef CONVERTER_LINK_ASIO
    m_usConnectionType = CONNECTION_TYPE_IRDA;
    COndineInterface* infrared = g_pfnTransportFactory(CONNECTION_TYPE_IRDA);
    if (infrared != nullptr)
    {
        if (infrared->Open() == RESULT_OK)
        {
            m_pOndineIF = infrared;
            return RESULT_OK;
        }
        delete infrared;
    }
#endif

    m_usConnectionType = CONNECTION_TYPE_MIDI;
    COndineInterface* midi = g_pfnTransportFactory(CONNECTION_TYPE_MIDI);
    if (midi != nullptr)
    {
        if (midi->Open() == RESULT_OK)
        {
            m_pOndineIF = midi;
            return RESULT_OK;
        }
        delete midi;
    }
    m_pOndineIF = nullptr;
    return RESULT_FAILED;
}

win::WORD COndineRemote::Close()
{
    if (m_pOndineIF != nullptr)
    {
        m_pOndineIF->Close();
        delete m_pOndineIF;
        m_pOndineIF = nullptr;
        m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
        // A later Open and SelectConnection of the same index must connect again instead of
        // taking the index as already selected.
        m_usSelected = ONDINE_NO_CONNECTION;
    }
    return RESULT_OK;
}

win::WORD COndineRemote::GetConnectionStatus(win::BYTE* status)
{
    if (status == nullptr)
    {
        return RESULT_FAILED;
    }
    *status = m_ucStatus;
    return RESULT_OK;
}

win::WORD COndineRemote::GetNumConnections(win::WORD* count)
{
    if (m_pOndineIF == nullptr || count == nullptr)
    {
        return RESULT_FAILED;
    }
    return m_pOndineIF->GetNumConnections(count);
}

win::WORD COndineRemote::GetSelectedConnection(win::WORD* index)
{
    if (m_pOndineIF == nullptr || index == nullptr)
    {
        return RESULT_FAILED;
    }
    return m_pOndineIF->GetSelectedConnection(index);
}

win::WORD COndineRemote::GetConnectionType(win::WORD* type)
{
    if (type == nullptr)
    {
        return RESULT_FAILED;
    }
    *type = m_usConnectionType;
    return RESULT_OK;
}

bool COndineRemote::HasExtendedMixer()
{
    return m_bExtendedMixer;
}

CKiv1394Driver* COndineRemote::GetVXFWDriver()
{
    return m_pVXFW != nullptr ? m_pVXFW->GetDriver() : nullptr;
}

bool COndineRemote::HasCardControl() const
{
    return m_pVXFW != nullptr && m_Registers[REG_VSLOT_DEVICE_ID] == VSLOT_ID_VX_FW;
}

win::WORD COndineRemote::SelectConnection(win::WORD index)
{
    if (m_pOndineIF == nullptr)
    {
        return RESULT_FAILED;
    }
    if (index == m_usSelected)
    {
        return RESULT_OK;
    }
    // A connection asked for is the one a re-opened link selects again, whether or not this
    // selection gets through (an index the transport does not have is not remembered).
    win::WORD connections = 0;
    if (m_pOndineIF->GetNumConnections(&connections) == RESULT_OK && index < connections)
    {
        m_usReconnectIndex = index;
    }
    if (m_pOndineIF->SelectConnection(index) != RESULT_OK)
    {
        return RESULT_FAILED;
    }
    // From here the transport is on the new connection: a failure must not leave the old
    // selection and status standing for a converter that is no longer the one connected.
    auto switchedAndFailed = [this]
    {
        m_usSelected = ONDINE_NO_CONNECTION;
        m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
        return RESULT_FAILED;
    };
    if (RequestRegisterStatus(1, 19) != RESULT_OK)
    {
        return switchedAndFailed();
    }
    WaitForResponse();

    // A timer handler dispatched during the wait may have closed the transport.
    if (m_pOndineIF == nullptr)
    {
        return switchedAndFailed();
    }
    if (m_Registers[REG_VSLOT_DEVICE_ID] == VSLOT_ID_VX_FW)
    {
        LINK_TRACE("RequestRegisterStatus: REG_OSTAT_VXFW_MODE\n");
        if (RequestRegisterStatus(REG_OSTAT_VXFW_MODE, REG_OSTAT_VXFW_MODE) != RESULT_OK)
        {
            return switchedAndFailed();
        }
        WaitForResponse();

        if (m_usConnectionType == CONNECTION_TYPE_MIDI && m_pVXFW == nullptr)
        {
            LINK_TRACE("new CVXFWAVC\n");
            CVXFWAVC* card = new CVXFWAVC;
            if (card != nullptr)
            {
                LINK_TRACE("m_pVXFW->Open\n");
                if (card->Open(index))
                {
                    m_pVXFW = card;
                }
                else
                {
                    // The converter is still used, only without the card's clock and rate.
                    LINK_TRACE("m_pVXFW->Open FAILED!\n");
                    delete card;
                }
            }
        }
    }

    // The converter takes the rising edge of bit 7 as the start of a remote session.
    const win::BYTE options = m_Registers[REG_OPTIONS];
    WriteRegister(REG_OPTIONS, static_cast<win::BYTE>(options | OPTIONS_BIT7));
    const win::WORD result = WriteRegister(REG_OPTIONS, static_cast<win::BYTE>(options & ~OPTIONS_BIT7));

    if ((m_Registers[REG_FIRMWARE_REV] & FIRMWARE_REV_MASK) >= EXT_MIXER_MIN_FIRMWARE_REV)
    {
        m_bExtendedMixer = true;
    }
    m_usSelected = index;
    m_ucStatus = CONNECTION_STATUS_CONNECTED;
    return result;
}

win::WORD COndineRemote::GetConnectionDescription(win::WORD index, char* text, int size)
{
    if (m_pOndineIF == nullptr || text == nullptr || size <= 0)
    {
        return RESULT_FAILED;
    }
    SelectConnection(index);
    if (m_pOndineIF == nullptr)
    {
        return RESULT_FAILED;
    }

    const char* model = "Unknown!";
    if (m_Registers[REG_DEVICE_ID] == DEVICE_ID_ONDINE_16)
    {
        model = "Ondine 16";
    }
    else if (m_Registers[REG_DEVICE_ID] == DEVICE_ID_ONDINE_8)
    {
        model = "Ondine 8";
    }
    win::BYTE flag = 0;
    const char* edition = "";
    if (IsXR(&flag) == RESULT_OK && flag != 0)
    {
        edition = "/XR";
    }
    else if (IsQS(&flag) == RESULT_OK && flag != 0)
    {
        edition = "/QS";
    }
    char name[80] = {};
    m_pOndineIF->GetConnectionName(index, name, sizeof name);
    name[sizeof name - 1] = '\0';
    win::FormatBounded(text, static_cast<std::size_t>(size), "%s%s connected via %s", model, edition, name);
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------
// Service and polling

win::WORD COndineRemote::Service()
{
    if (!m_bAllowService)
    {
        LINK_TRACE("m_bAllowService is FALSE\n");
        return RESULT_FAILED;
    }
    // Only Close and a failed Open leave no transport; there is nothing to re-open then.
    if (m_pOndineIF == nullptr)
    {
        return RESULT_FAILED;
    }
    if (!m_pOndineIF->IsOpen())
    {
        LINK_TRACE("COndineRemote::Service: Interface Not Open\n");
        LINK_TRACE("m_pOndineIF->Open\n");
        if (m_pOndineIF->Open() != RESULT_OK)
        {
            LINK_TRACE("m_pOndineIF->Open FAILED!\n");
            return RESULT_FAILED;
        }
        m_usSelected = ONDINE_NO_CONNECTION;
        if (SelectConnection(m_usReconnectIndex) != RESULT_OK)
        {
            // Left open, the transport would be polled without ever being selected again; closed,
            // the next call retries the whole re-connection.
            if (m_pOndineIF != nullptr)
            {
                m_pOndineIF->Close();
            }
            return RESULT_FAILED;
        }
        if (m_pOndineIF == nullptr)
        {
            return RESULT_FAILED;
        }
    }

    win::BYTE received[ONDINE_RECEIVE_BUFFER_SIZE];
    int count = 0;
    m_pOndineIF->Read(received, sizeof received, &count);
    // The count is the transport's word; it is never taken beyond the buffer it was read into.
    if (count > 0)
    {
        if (count > ONDINE_RECEIVE_BUFFER_SIZE)
        {
            count = ONDINE_RECEIVE_BUFFER_SIZE;
        }
        m_ReceiveQueue.Write(received, static_cast<win::DWORD>(count));
    }

    const bool decoded = TakeOneMessage();

    const win::DWORD now = win::GetTickCount();
    const win::DWORD elapsed = now - m_uLastPoll;
    bool sent = false;
    win::WORD result = RESULT_OK;
    if (m_nMode == ONDINE_MODE_NORMAL)
    {
        if (elapsed > ONDINE_POLL_INTERVAL_MS || decoded)
        {
            m_uLastPoll = now;
            result = SendPollRequest();
            sent = true;
        }
    }
    else if (m_nMode == ONDINE_MODE_FAST_STATUS)
    {
        if (elapsed > ONDINE_FAST_POLL_INTERVAL_MS)
        {
            m_uLastPoll = now;
            result = RequestRegisterStatus(1, 19);
            sent = true;
        }
    }

    if (sent && result != RESULT_OK && m_pOndineIF != nullptr)
    {
        LINK_TRACE("COndineRemote::Service: m_pOndineIF->Close\n");
        m_pOndineIF->Close();
        m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
    }
    return RESULT_OK;
}

win::WORD COndineRemote::SendPollRequest()
{
    if (m_nPollStep < 0 || m_nPollStep >= ONDINE_POLL_STEP_COUNT)
    {
        m_nPollStep = 0;
    }
    const OndinePollStep& step = ONDINE_POLL_SCHEDULE[m_nPollStep];
    win::WORD result = m_bExtendedMixer ? RequestRegisterStatus(step.extFirst, step.extLast)
                                        : RequestRegisterStatus(step.first, step.last);
    ++m_nPollStep;
    if (m_nPollStep >= ONDINE_POLL_STEP_COUNT)
    {
        if (m_Registers[REG_OSTAT_VXFW_MODE] == VXFW_MODE_UNKNOWN)
        {
            LINK_TRACE("RequestRegisterStatus: REG_OSTAT_VXFW_MODE\n");
            result = RequestRegisterStatus(REG_OSTAT_VXFW_MODE, REG_OSTAT_VXFW_MODE);
        }
        m_nPollStep = 0;
    }
    return result;
}

bool COndineRemote::TakeOneMessage()
{
    win::DWORD offset = 0;
    if (!m_bInFrame)
    {
        if (m_ReceiveQueue.Find(SYSEX_START, &offset))
        {
            m_ReceiveQueue.Read(nullptr, offset);
            m_bInFrame = true;
        }
        else
        {
            // Bytes without a start byte can never become part of a frame; kept, they would fill
            // the queue until every later reply was dropped.
            m_ReceiveQueue.Read(nullptr, m_ReceiveQueue.GetCount());
        }
    }
    if (!m_bInFrame)
    {
        return false;
    }

    if (!m_ReceiveQueue.Find(SYSEX_END, &offset))
    {
        // A start byte whose frame lost its end byte: once more is held than any frame can be
        // long, give up on it and look for the next start byte.
        if (m_ReceiveQueue.GetCount() > static_cast<win::DWORD>(ONDINE_RECEIVE_BUFFER_SIZE))
        {
            m_ReceiveQueue.Read(nullptr, 1);
            m_bInFrame = false;
        }
        return false;
    }

    const win::DWORD length = offset + 1;
    m_bInFrame = false;
    if (length > static_cast<win::DWORD>(ONDINE_RECEIVE_BUFFER_SIZE))
    {
        // Longer than any reply: two frames joined by a lost end byte. Dropped whole.
        m_ReceiveQueue.Read(nullptr, length);
        return false;
    }
    win::BYTE frame[ONDINE_RECEIVE_BUFFER_SIZE];
    m_ReceiveQueue.Read(frame, length);

    // Data bytes are seven-bit, so a later start byte means the frame before it was cut short;
    // decoding from the last start byte keeps the complete reply that follows a truncated one.
    win::DWORD start = 0;
    for (win::DWORD k = 1; k < length; ++k)
    {
        if (frame[k] == SYSEX_START)
        {
            start = k;
        }
    }
    DecodeMessage(frame + start, static_cast<int>(length - start));
    return true;
}

win::WORD COndineRemote::DecodeMessage(const win::BYTE* frame, int length)
{
    if (frame == nullptr || length <= 0)
    {
        return RESULT_FAILED;
    }
    ReceivedFrame reply;
    const ReplyVerdict verdict =
        DecodeReceivedFrame(frame, static_cast<std::size_t>(length), reply, m_ManufacturerId);
    switch (verdict)
    {
    case ReplyVerdict::Rejected:
        return RESULT_FAILED;
    case ReplyVerdict::Ignored:
        if (reply.header.command == CMD_REGISTER_WRITE)
        {
            LINK_TRACE("Error! Received CMD_REGISTER_WRITE!\n");
        }
        else if (reply.header.command == CMD_REQUEST_STATUS)
        {
            LINK_TRACE("Error! Received CMD_REQUEST_STATUS!\n");
        }
        return RESULT_OK;
    case ReplyVerdict::Dropped:
        ++m_uReplyCount;
#ifdef CONVERTER_LINK_ASIO
        LINK_TRACE(
            "COndineRemote::DecodeMessage: F7 not found at end of message, ignoring message! usSize [%u] "
            "nBytesInMessage [%d] usBytesUsed [%u]\n",
            static_cast<unsigned>(length), static_cast<int>(reply.count),
            static_cast<unsigned>(FRAME_PAYLOAD_OFFSET + reply.fieldSize));
        std::fprintf(stderr, "Message: [");
        for (int k = 0; k < length; ++k)
        {
            std::fprintf(stderr, "%02x ", frame[k]);
        }
        std::fprintf(stderr, "]\n");
#endif
        return RESULT_OK;
    case ReplyVerdict::Accepted:
        ++m_uReplyCount;
        StoreReply(reply.first, static_cast<int>(reply.count), reply.values.data(),
                   TakeAnsweredRequest(reply.first, static_cast<int>(reply.count)));
        return RESULT_OK;
    }
    return RESULT_FAILED;
}

void COndineRemote::NotePendingRequest(win::WORD first, win::WORD last)
{
    ++m_uRequestsSent;
    if (m_nPendingRequests == PENDING_REQUEST_COUNT)
    {
        // Requests whose replies never came: the oldest is forgotten.
        std::memmove(m_PendingRequests, m_PendingRequests + 1, sizeof(PendingRequest) * (PENDING_REQUEST_COUNT - 1));
        --m_nPendingRequests;
    }
    m_PendingRequests[m_nPendingRequests++] =
        PendingRequest{first, static_cast<win::WORD>(last - first + 1), m_uRequestsSent};
}

win::DWORD COndineRemote::TakeAnsweredRequest(win::WORD first, int count)
{
    for (int k = 0; k < m_nPendingRequests; ++k)
    {
        const PendingRequest& request = m_PendingRequests[k];
        if (request.first == first && request.count == count)
        {
            const win::DWORD number = request.number;
            // Those sent before it will get no reply any more: the converter answers in order.
            m_nPendingRequests -= k + 1;
            std::memmove(m_PendingRequests, m_PendingRequests + k + 1, sizeof(PendingRequest) * m_nPendingRequests);
            return number;
        }
    }
    return 0;
}

void COndineRemote::StoreReply(win::WORD first, int count, const win::BYTE* values, win::DWORD asked)
{
    if (asked == 0 || m_nMode == ONDINE_MODE_READBACK || values == nullptr)
    {
        StoreRegisters(first, count, values);
        return;
    }
    // Asked before the write means the request's number is not above the count taken at the
    // write (compared by difference, so the counter may wrap).
    auto answeredBeforeWrite = [&](int k)
    {
        const unsigned r = first + static_cast<unsigned>(k);
        return r < REG_EXT_MIXER_END && static_cast<std::int32_t>(asked - m_RequestsBeforeWrite[r]) <= 0;
    };
    // The registers left to store, as runs of consecutive ones.
    int k = 0;
    while (k < count)
    {
        if (answeredBeforeWrite(k))
        {
            ++k;
            continue;
        }
        int end = k + 1;
        while (end < count && !answeredBeforeWrite(end))
        {
            ++end;
        }
        StoreRegisters(static_cast<win::WORD>(first + k), end - k, values + k);
        k = end;
    }
}

void COndineRemote::StoreMixerValue(win::BYTE output, win::BYTE input, bool isSource, win::BYTE value)
{
    if (output >= MIXER_OUTPUT_COUNT || input >= MIXER_INPUT_COUNT)
    {
        return;
    }
    if (isSource)
    {
        m_Sources[output][input] = static_cast<win::BYTE>(value & MIXER_SOURCE_MASK);
    }
    else if (value == MIXER_VOLUME_MUTE)
    {
        // A muted input keeps its volume for the moment it is unmuted.
        m_Mutes[output][input] = 1;
    }
    else
    {
        m_Mutes[output][input] = 0;
        m_Volumes[output][input] = value;
    }
}

void COndineRemote::StoreRegisters(win::WORD first, int count, const win::BYTE* values)
{
    if (values == nullptr || count <= 0)
    {
        return;
    }
    if (count > static_cast<int>(STATUS_REPLY_MAX_REGISTERS))
    {
        count = static_cast<int>(STATUS_REPLY_MAX_REGISTERS);
    }
    for (int k = 0; k < count; ++k)
    {
        const unsigned r = first + static_cast<unsigned>(k);
        const win::BYTE v = values[k];
        if (m_nMode == ONDINE_MODE_READBACK && r >= REG_MIXER && r < REG_EXT_MIXER)
        {
            m_ReadBack[r - REG_MIXER] = v;
        }
        else if (r < SHADOW_REGISTER_COUNT)
        {
            m_Registers[r] = v;
        }
        else if (r < REG_MIXER)
        {
            const unsigned n = r - REG_METER;
            m_MeterLevels[n] = static_cast<win::BYTE>(v >> METER_LEVEL_SHIFT);
            m_Overloads[n] = (v & METER_OVERLOAD) != 0 ? 1 : 0;
        }
        else if (r < REG_EXT_MIXER)
        {
            const unsigned k4 = (r - REG_MIXER) % 4;
            StoreMixerValue(static_cast<win::BYTE>((r - REG_MIXER) / 4), static_cast<win::BYTE>(k4 / 2),
                            (k4 % 2) != 0, v);
        }
        else if (r < REG_EXT_MIXER_END)
        {
            const unsigned j = (r - REG_EXT_MIXER) % 32;
            StoreMixerValue(static_cast<win::BYTE>((r - REG_EXT_MIXER) / 32),
                            static_cast<win::BYTE>(2 + j / 2), (j % 2) != 0, v);
        }
        // Registers above 383 have no copy on the host.
    }
    if (m_nMode == ONDINE_MODE_READBACK)
    {
        m_Registers[REG_PROGRAM_STATUS] =
            static_cast<win::BYTE>(m_Registers[REG_PROGRAM_STATUS] | PROGRAM_STATUS_READBACK_READY);
    }
}

// ---------------------------------------------------------------------------------------------
// Frames out

win::WORD COndineRemote::SendFrame(win::BYTE command, win::BYTE registerLow, win::BYTE value,
                                   win::BYTE registerBit8)
{
    if (m_pOndineIF == nullptr)
    {
        return RESULT_FAILED;
    }
    const ShortFrame frame = MakeShortFrame(command, registerLow, value, registerBit8, m_ManufacturerId);
    return m_pOndineIF->Write(frame.data(), static_cast<int>(frame.size()));
}

win::WORD COndineRemote::WriteRegister(win::WORD reg, win::BYTE value)
{
    if (reg < REG_EXT_MIXER_END)
    {
        m_RequestsBeforeWrite[reg] = m_uRequestsSent;
    }
    return SendFrame(CMD_REGISTER_WRITE, static_cast<win::BYTE>(reg & 0xFF), value, reg > 0xFF ? 1 : 0);
}

win::WORD COndineRemote::RequestRegisterStatus(win::WORD first, win::WORD last)
{
    ShortFrame frame{};
    if (!MakeStatusRequest(first, last, frame))
    {
        return RESULT_FAILED;
    }
    NotePendingRequest(first, last);
    return SendFrame(CMD_REQUEST_STATUS, static_cast<win::BYTE>(first & 0xFF),
                     static_cast<win::BYTE>(last - first), static_cast<win::BYTE>((first >> 8) & 1));
}

win::WORD COndineRemote::SendCodedCommand(win::BYTE command)
{
    if (!IsCodedCommand(command))
    {
        return RESULT_FAILED;
    }
    const ShortFrame frame = MakeCodedCommand(command);
    const SysExHeader header = DecodeHeader(&frame[FRAME_HEADER_OFFSET]);
    return SendFrame(command, static_cast<win::BYTE>(header.reg & 0xFF), header.value, 0);
}

// ---------------------------------------------------------------------------------------------
// Waits

win::WORD COndineRemote::WaitForResponse()
{
    if (m_nMode == ONDINE_MODE_PROGRAMMING || m_nMode == ONDINE_MODE_READBACK)
    {
        return RESULT_OK;
    }
    const win::DWORD startCount = m_uReplyCount;
    const win::DWORD start = win::GetTickCount();
    do
    {
        if (win::GetTickCount() - start > ONDINE_RESPONSE_TIMEOUT_MS)
        {
            return RESULT_FAILED;
        }
        Service();
        win::Sleep(5);
        if (!PumpMessage())
        {
            // The program is ending: its message loop must get the quit without a 3-s delay.
            return RESULT_FAILED;
        }
    } while (m_uReplyCount - startCount < ONDINE_RESPONSE_REPLIES);
    return RESULT_OK;
}

bool COndineRemote::WaitPumping(win::DWORD ms)
{
    if (ms == 0)
    {
        return true;
    }
    const win::DWORD start = win::GetTickCount();
    do
    {
        win::Sleep(0);
        if (!PumpMessage())
        {
            return false;
        }
    } while (win::GetTickCount() - start < ms);
    return true;
}

win::WORD COndineRemote::WaitForMilliseconds(win::DWORD ms)
{
    WaitPumping(ms);
    return 0;
}

bool COndineRemote::PumpMessage()
{
    win::MSG msg;
    if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE))
    {
        return true;
    }
    if (msg.message == win::WM_QUIT)
    {
        // Swallowed here, the quit would be lost and the program would never leave its loop.
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
    return true;
}

// Every message box of the converter goes through here: warning icon, no owner.
int COndineRemote::ShowMessage(const char* text)
{
    return win::MessageBox(nullptr, text, ONDINE_REMOTE_CAPTION, win::MB_OK | win::MB_ICONWARNING);
}
