#pragma once

// The world the programs see when nothing else is chosen: one "Ondine 16" with a VX-FW card in
// its expansion slot on the MIDI port pair "Ondine MIDI In"/"Ondine MIDI Out", and the FireWire
// audio driver (interface 2.14) with that card. There is no PCI card and nothing in infrared
// range, so the programs find the converter on MIDI; the system's mixer library is there with
// no mixer devices, as on a machine without the maker's cards.

#include <memory>
#include <string>

#include "sim/world/World.h"
#include "sim/world/WorldBuilder.h"

namespace sim
{

inline constexpr char DEFAULT_CONVERTER_NAME[] = "Ondine";
inline constexpr char DEFAULT_MIDI_IN_NAME[] = "Ondine MIDI In";
inline constexpr char DEFAULT_MIDI_OUT_NAME[] = "Ondine MIDI Out";

// The default world's description, for tests that start from it and add to it.
WorldBuilder DefaultWorldBuilder();
// Null, with the reason in error, only when another world is installed.
std::unique_ptr<World> MakeDefaultWorld(std::string* error = nullptr);

} // namespace sim
