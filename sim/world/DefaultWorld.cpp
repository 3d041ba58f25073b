/*
 * Builds the default world from one description: a MIDI-linked converter on the named port pair,
 * and the FireWire driver with default options.
 */
#include "sim/world/DefaultWorld.h"

namespace sim
{

WorldBuilder DefaultWorldBuilder()
{
    WorldBuilder builder;
    builder.Converter(DEFAULT_CONVERTER_NAME, ConverterConfig::Ondine16(), ConverterLink::Midi)
        .MidiPair(DEFAULT_MIDI_IN_NAME, DEFAULT_MIDI_OUT_NAME, DEFAULT_CONVERTER_NAME)
        .FireWire(FireWireOptions{});
    return builder;
}

std::unique_ptr<World> MakeDefaultWorld(std::string* error)
{
    return DefaultWorldBuilder().Build(error);
}

} // namespace sim
