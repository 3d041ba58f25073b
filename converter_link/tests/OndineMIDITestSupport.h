#pragma once

// What the MIDI transport's tests share: virtual time, an empty port registry and profile for
// each test, devices that answer the probe (or answer it wrongly, or not at all), and a backend
// whose output ports never finish sending.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "converter_link/OndineMIDI.h"
#include "converter_link/SysExProtocol.h"
#include "platform/midi/Midi.h"
#include "platform/midi/MidiBackend.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/testing/SimPortsBackend.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "sim/converter/MidiConverterPort.h"

namespace transport_testing
{

using namespace win;

// A device on a port pair that hears whole frames and answers each one with what answer()
// makes of it (nothing when it returns no bytes).
class AnsweringPeer final : public MidiPeer
{
public:
    using Answer = std::function<std::vector<BYTE>(const std::vector<BYTE>& frame)>;
    explicit AnsweringPeer(Answer answer = nullptr) : m_answer(std::move(answer)) {}

    void Attach(std::shared_ptr<MidiSender> toHost) override { m_toHost = std::move(toHost); }
    void OnByte(BYTE byte, Micros arrival) override
    {
        (void)arrival;
        std::vector<BYTE> reply;
        {
            std::lock_guard lock(m_mutex);
            m_heard.push_back(byte);
            m_frame.push_back(byte);
            if (byte != SYSEX_END)
            {
                return;
            }
            if (m_answer)
            {
                reply = m_answer(m_frame);
            }
            m_frame.clear();
        }
        if (!reply.empty() && m_toHost)
        {
            m_toHost->Send(reply.data(), reply.size());
        }
    }
    std::vector<BYTE> Heard() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }

private:
    mutable std::mutex m_mutex;
    Answer m_answer;
    std::shared_ptr<MidiSender> m_toHost;
    std::vector<BYTE> m_heard;
    std::vector<BYTE> m_frame;
};

// The register a host frame asks for, as a converter reads it.
inline WORD RequestedRegister(const std::vector<BYTE>& frame)
{
    return frame.size() >= 7 ? DecodeHeader(frame.data() + FRAME_HEADER_OFFSET).reg : 0;
}

// A one-register status reply for reg.
inline std::vector<BYTE> ReplyFor(WORD reg, BYTE value = 0)
{
    std::vector<BYTE> reply(StatusReplySize(1));
    reply.resize(EncodeStatusReply(reply.data(), reply.size(), reg, &value, 1));
    return reply;
}

// Output ports whose bytes never go out: a long message stays queued until the port is reset.
class StalledOutputBackend final : public win::testing::SimPortsBackend
{
public:
    MMRESULT OpenOutput(UINT id, std::unique_ptr<MidiOutputConnection>& connection) override
    {
        std::unique_ptr<MidiOutputConnection> real;
        MMRESULT r = Ports().OpenOutput(id, real);
        if (r == MMSYSERR_NOERROR)
        {
            connection = std::make_unique<Stalled>(std::move(real));
        }
        return r;
    }

private:
    struct Stalled final : MidiOutputConnection
    {
        explicit Stalled(std::unique_ptr<MidiOutputConnection> real) : m_real(std::move(real)) {}
        void Transmit(std::vector<BYTE>, std::function<void()>) override {}
        void Abort() override {}
        std::unique_ptr<MidiOutputConnection> m_real; // keeps the port taken
    };
};

class MidiTransportFixture : public ::testing::Test
{
protected:
    MidiTransportFixture() { SimMidiPorts::Instance().Clear(); }
    ~MidiTransportFixture() override
    {
        SetMidiBackend(nullptr);
        EXPECT_EQ(MidiOpenHandleCount(), 0u);
        SimMidiPorts::Instance().Clear();
    }

    SimMidiPorts& Ports() { return SimMidiPorts::Instance(); }

    std::shared_ptr<sim::SimConverter> PlugConverter(const std::string& in = "Ondine In",
                                                     const std::string& out = "Ondine Out",
                                                     SimMidiPorts::Pair* pair = nullptr)
    {
        auto converter = std::make_shared<sim::SimConverter>();
        converter->SetMetersMoving(false);
        auto p = sim::PlugConverterIntoMidi(Ports(), converter, in, out);
        if (pair != nullptr)
        {
            *pair = p;
        }
        return converter;
    }

    std::shared_ptr<AnsweringPeer> PlugPeer(AnsweringPeer::Answer answer, const std::string& in = "Other In",
                                            const std::string& out = "Other Out",
                                            SimMidiPorts::Pair* pair = nullptr)
    {
        auto peer = std::make_shared<AnsweringPeer>(std::move(answer));
        auto p = Ports().AddPair(in, out, peer);
        if (pair != nullptr)
        {
            *pair = p;
        }
        return peer;
    }

    // Reads from the transport, letting time pass, until at least want bytes arrived in total
    // or maxMs passed. Returns every read that brought bytes.
    std::vector<std::vector<BYTE>> ReadFrames(COndineInterface& link, std::size_t frames, DWORD maxMs = 200,
                                              int size = 310)
    {
        std::vector<std::vector<BYTE>> out;
        const DWORD start = GetTickCount();
        while (out.size() < frames && GetTickCount() - start < maxMs)
        {
            std::vector<BYTE> buffer(static_cast<std::size_t>(size));
            int received = 0;
            EXPECT_EQ(link.Read(buffer.data(), size, &received), 0);
            if (received > 0)
            {
                buffer.resize(static_cast<std::size_t>(received));
                out.push_back(buffer);
            }
            else
            {
                Sleep(1);
            }
        }
        return out;
    }

    win::testing::VirtualTime m_time;
    ScopedMemoryRegistry m_registry;
};

} // namespace transport_testing
