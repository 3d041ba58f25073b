#pragma once

// What the simulated card driver received, with the virtual time of each call, so tests assert
// the calls and values a program sent.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"
#include "sim/log/LogRing.h"

namespace sim
{

enum class CardRequestKind
{
    LibraryCall, // an entry point of "TernWDM.Dll" or "WINMM.DLL"
    MixerCall,   // a call that reached a mixer device
    CardRequest, // a request on the card device
};

struct CardLogEntry
{
    win::Micros time = 0;
    CardRequestKind kind = CardRequestKind::MixerCall;
    std::string source;             // library name, "mixer N" or "Q2MixerN"
    std::string operation;          // entry name, mixer operation or request name
    std::string control;            // short name of the control, when one is addressed
    win::UINT device = 0;           // mixer device index
    win::DWORD code = 0;            // request code of a card request
    std::vector<win::DWORD> values; // values written or read; a card request's output value
    std::vector<win::BYTE> input;   // a card request's input bytes
    win::DWORD result = 0;          // MMRESULT, or 0 / the error of a card request
};

class RequestLog
{
public:
    void Add(CardLogEntry entry);
    // The kept entries, oldest first, and how many older ones the log no longer holds.
    std::vector<CardLogEntry> Entries() const;
    std::size_t Dropped() const;
    void Clear();

    std::vector<CardLogEntry> Matching(const std::function<bool(const CardLogEntry&)>& match) const;
    // Values written to a control by successful and failed writes, in order (first value each).
    std::vector<win::DWORD> WritesTo(const std::string& control) const;
    std::size_t CountOperation(const std::string& operation) const;
    std::size_t CountRequests(win::DWORD code) const;

private:
    mutable std::mutex m_mutex;
    LogRing<CardLogEntry> m_entries;
};

} // namespace sim
