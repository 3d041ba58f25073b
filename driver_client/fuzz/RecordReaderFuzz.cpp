// Feeds arbitrary bytes as driver records through the bounded readers: every count is clamped
// before it indexes an array and every text field is read within its width.

#include <cstdint>
#include <cstring>

#include "driver_client/KivRecordReaders.h"

namespace
{

// Copies at most sizeof(Record) bytes from the start of the input. A short input leaves the rest
// of the record zero, and a long one is cut, so every record type reads the same bytes.
template <class Record> Record FromBytes(const std::uint8_t* data, std::size_t size)
{
    Record record{};
    std::memcpy(&record, data, size < sizeof(Record) ? size : sizeof(Record));
    return record;
}

// The sink is volatile, so the compiler must keep every read that feeds it.
volatile std::size_t g_sink = 0;

// back() reads the view's last character, so any view that ran past its field would be read here.
void Consume(std::string_view text) { g_sink = g_sink + text.size() + (text.empty() ? 0 : text.back()); }
void Consume(win::DWORD value) { g_sink = g_sink + value; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same input is read as each record type in turn.
    auto list = FromBytes<_KIV_DEVICE_ID_LIST>(data, size);
    for (win::DWORD i = 0; i < DeviceIdCount(list); ++i)
    {
        Consume(list.DeviceIDs[i]);
    }

    auto channels = FromBytes<_KIV_CHANNEL_ID_LISTS>(data, size);
    for (bool output : {false, true})
    {
        const win::DWORD* ids = ChannelIds(channels, output);
        for (win::DWORD i = 0; i < ChannelIdCount(channels, output); ++i)
        {
            Consume(ids[i]);
        }
    }

    auto synch = FromBytes<_KIV_DEVICE_SYNCH_MODE_INFO>(data, size);
    Consume(FieldText(synch.CurrentMode.Name));
    Consume(SynchModeTypeText(synch.CurrentMode.Type));
    for (win::DWORD i = 0; i < SynchModeCount(synch); ++i)
    {
        Consume(FieldText(synch.Modes[i].Name));
        Consume(SynchModeTypeText(synch.Modes[i].Type));
    }

    auto rates = FromBytes<_KIV_SAMPLE_RATE_INFO>(data, size);
    for (win::DWORD i = 0; i < SampleRateCount(rates); ++i)
    {
        Consume(rates.SampleRates[i]);
    }

    auto stream = FromBytes<_KIV_STREAM_STATUS>(data, size);
    // Plugs has a fixed four entries and no count, so only each plug's rate count needs clamping.
    for (const _KIV_PLUG_STATUS& plug : stream.Plugs)
    {
        Consume(PlugStateText(plug.State));
        Consume(PlugErrorCodeText(plug.ErrorCode));
        for (win::DWORD i = 0; i < SampleRateCount(plug); ++i)
        {
            Consume(plug.SampleRates[i]);
        }
    }

    auto device = FromBytes<_KIV_DEVICE_PROPERTIES>(data, size);
    Consume(FieldText(device.Name));
    Consume(FieldText(device.SerialNumber));

    auto channel = FromBytes<_KIV_CHANNEL_PROPERTIES>(data, size);
    Consume(FieldText(channel.HardwareName));
    Consume(FieldText(channel.Name));

    auto version = FromBytes<_KIV_DRIVER_VERSION>(data, size);
    // The input size stands in for the reply's byte count. So any input under 2 bytes must be
    // refused, whatever it holds, and the minimum minor here is 13.
    Consume(IsSupportedKivVersion(version, static_cast<win::DWORD>(size), 13) ? 1u : 0u);

    auto domain = FromBytes<_KIV_DOMAIN_SYNCH_MODE_INFO>(data, size);
    Consume(DomainSynchModeText(domain.DomainSynchMode));
    return 0;
}
