// One COndineRemote::Service call with a converter reply waiting in the MIDI transport: the read
// of the finished receive buffer, the framing and decoding of the status reply into the register
// shadow, and the next poll request sent. The converter is the simulated one on simulated MIDI
// ports and the clock is virtual: the time the reply takes on the wire passes outside the
// measurement.

#include <benchmark/benchmark.h>

#include <memory>

#include "converter_link/OndineRemote.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/testing/VirtualTime.h"
#include "sim/converter/MidiConverterPort.h"
#include "sim/converter/SimConverter.h"

namespace
{

// Long enough for the longest reply of the schedule (64 registers) to reach the host.
constexpr win::DWORD REPLY_WAIT_MS = 100;

void BM_ServiceWithReplyPending(benchmark::State& state)
{
    win::testing::VirtualTime time;
    win::SimMidiPorts::Instance().Clear();
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    config.metersMoving = false;
    auto converter = std::make_shared<sim::SimConverter>(config);
    sim::PlugConverterIntoMidi(win::SimMidiPorts::Instance(), converter, "Ondine In", "Ondine Out");

    {
        COndineRemote remote;
        if (remote.Open() != RESULT_OK || remote.SelectConnection(0) != RESULT_OK)
        {
            state.SkipWithError("the simulated converter was not found");
            return;
        }
        // Start the schedule: one request out, its reply on its way.
        remote.Service();
        converter->ClearLog();

        for (auto _ : state)
        {
            state.PauseTiming();
            time.Advance(REPLY_WAIT_MS);
            state.ResumeTiming();
            benchmark::DoNotOptimize(remote.Service());
        }

        // Every measured call found its reply and sent the next request at once.
        const auto requests = converter->ReceivedCommands(CMD_REQUEST_STATUS).size();
        state.counters["requests_per_call"] =
            benchmark::Counter(static_cast<double>(requests) / static_cast<double>(state.iterations()));
        remote.Close();
    }
    win::SimMidiPorts::Instance().Clear();
}

} // namespace

BENCHMARK(BM_ServiceWithReplyPending);
