#pragma once

// World files: a small line-based description of a simulated world, chosen with PLATFORM_WORLD.
// Each line is a record type followed by key=value pairs; a value with spaces is written in
// double quotes (\" and \\ inside them); '#' starts a comment; blank lines are ignored.
//
//   converter name=A model=16 edition=xr vslot=vxfw link=midi serial=0x012345 firmware=20
//             pcb=3 vxfw-mode=3 meters=moving
//       model 16|8, edition standard|xr|qs, vslot vxfw|madi|hd|usb|none|<id>, link midi|irda|none,
//       meters moving|still. Only name is required.
//   midi-port in="Ondine MIDI In" out="Ondine MIDI Out" converter=A
//       A pair wired to converter A (which must have link=midi); without converter= the ports
//       lead nowhere, and in= or out= alone adds a single port. A MIDI converter without a
//       midi-port line gets its own pair "Ondine MIDI In"/"Ondine MIDI Out" ("... 2" on).
//       Ports are numbered in file order, the converters' own pairs after them.
//   irda-device converter=B id=0x4F4E4431 name="Ondine" range=in
//       The infrared device of converter B (link=irda); without the line it comes with these
//       values. range in|out.
//   firewire version=2.14 devices=1 sample-rate=48000
//       The FireWire audio driver. devices: the number on its list (default: one per VX-FW
//       card of the world's converters; more adds cards of converters not simulated).
//   pci-card model=vegae converter=16 edition=standard vslot=vxfw serial=0x001234 firmware=21
//            card-device=yes mixer-name="Tern VegaE Mixer"
//       model vegae|vegae-src|vegae-50|vega|vega-src|castor|pollux-a|pollux-b|pollux-c|<id>,
//       converter 16|8|none.
//   mixer-device name="Onboard Audio Mixer" manufacturer=1
//   mixer-library name=maker|system present=yes|no devices=yes|no missing=mixerOpen,mixerClose
//       The maker's library is present when the world has a PCI card, the system's always.
//   fault converter=A silent=2 late=1 late-by-ms=500 junk-before=1 foreign-id=1 missing-end=1
//         joined=1 link=down
//       Counts of answers that get the fault (-1: all of them).
//   fault irda=B ias-error=10060 refuse-connect=yes no-ircomm=yes
//   fault firewire refuse-opens=0xE0000047
//   fault firewire request=0x80882804 error=31 times=1 bytes=0
//   fault firewire interface-delay-ms=50        (or interface=never)
//
// A file with any error is refused as a whole; the message names the file and the line:
// `world.txt:7: unknown key "modle"`. Bytes of the file other than printable ASCII appear in
// messages escaped (\x1B). Names hold no control characters. A world holds at most 256
// converters, 256 MIDI inputs and 256 outputs, 256 mixer devices, and on the FireWire driver 64
// devices with 256 input and 256 output channels, which is all simhw and the driver can list; a
// file is at most 16 MiB.

#include <memory>
#include <optional>
#include <string>

#include "sim/world/World.h"
#include "sim/world/WorldBuilder.h"

namespace sim
{

// The description in text; sourceName names it in errors. nullopt with error set on failure.
std::optional<WorldBuilder> ParseWorldText(const std::string& text, const std::string& sourceName,
                                           std::string& error);
std::optional<WorldBuilder> ParseWorldFile(const std::string& path, std::string& error);
// Reads the file and builds its world; null with error set on failure.
std::unique_ptr<World> LoadWorldFile(const std::string& path, std::string& error);

} // namespace sim
