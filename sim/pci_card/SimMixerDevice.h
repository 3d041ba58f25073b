#pragma once

// One simulated mixer device built from a table of lines and controls. It answers the mixer
// API's line, control and details queries as a driver does (line ids, control ids, list items,
// custom data, bounds), logs each call and can be told to fail. What a control's value means
// is up to the callbacks its owner gives it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mixer/MixerApi.h"
#include "sim/pci_card/CardProtocol.h"
#include "sim/pci_card/RequestLog.h"

namespace sim
{

using win::MMRESULT;

struct SimControlSpec
{
    std::string shortName;
    std::string name;
    DWORD type = win::MIXERCONTROL_CONTROLTYPE_UNSIGNED;
    DWORD flags = win::MIXERCONTROL_CONTROLF_UNIFORM;
    // Item names of a list control (single-select): its value is the selected item's index.
    std::vector<std::string> items;
    DWORD minimum = 0;
    DWORD maximum = 0xFFFFFFFF;
    DWORD steps = 0;
    // Bytes per channel of a custom control.
    DWORD customSize = 0;
    bool readOnly = false;

    std::function<MMRESULT(DWORD& value)> read;
    std::function<MMRESULT(DWORD value)> write;
    std::function<MMRESULT(BYTE* data, DWORD size)> readCustom;
};

struct SimLineSpec
{
    std::string shortName;
    std::string name;
    DWORD componentType = win::MIXERLINE_COMPONENTTYPE_DST_UNDEFINED;
    DWORD channels = 1;
    DWORD targetType = win::MIXERLINE_TARGETTYPE_UNDEFINED;
    std::vector<SimControlSpec> controls;
    std::vector<SimLineSpec> sources; // destinations only
};

struct SimMixerDeviceSpec
{
    WORD manufacturerId = 0;
    WORD productId = 0;
    win::MMVERSION driverVersion = 0x0100;
    std::string name; // at most 31 characters are reported
    std::vector<SimLineSpec> destinations;
};

class SimMixerDevice
{
public:
    SimMixerDevice(SimMixerDeviceSpec spec, std::shared_ptr<RequestLog> log);

    // Faults: the next `times` calls (-1: every call) fail with `code`. Control faults name
    // the control by short name and, when lineShortName is not empty, its line.
    void FailDevCaps(MMRESULT code, int times = -1);
    void FailOpen(MMRESULT code, int times = -1);
    void FailLineControls(MMRESULT code, int times = -1);
    void FailControlReads(const std::string& control, MMRESULT code, int times = -1,
                          const std::string& lineShortName = "");
    void FailControlWrites(const std::string& control, MMRESULT code, int times = -1,
                           const std::string& lineShortName = "");
    void ClearFaults();

    // Virtual time one call to the device takes (see PassCallTime).
    void SetCallTime(win::Micros micros) { m_callTime = micros; }

    int OpenCount() const;
    const SimMixerDeviceSpec& Spec() const { return m_spec; }
    // Control id of a control, 0 when absent.
    DWORD ControlId(const std::string& lineShortName, const std::string& control) const;

    MMRESULT GetDevCaps(win::UINT device, win::MIXERCAPSA& caps);
    MMRESULT Open(win::UINT device);
    void Close(win::UINT device);
    MMRESULT GetLineInfo(win::UINT device, win::MIXERLINEA& line, DWORD query);
    MMRESULT GetLineControls(win::UINT device, win::MIXERLINECONTROLSA& request, DWORD query);
    MMRESULT GetControlDetails(win::UINT device, win::MIXERCONTROLDETAILS& details, DWORD query);
    MMRESULT SetControlDetails(win::UINT device, const win::MIXERCONTROLDETAILS& details, DWORD query);

private:
    struct Line
    {
        const SimLineSpec* spec = nullptr;
        DWORD destination = 0;
        DWORD source = 0;
        bool isSource = false;
        DWORD lineId = 0;
        DWORD connections = 0;
    };
    struct Control
    {
        const SimControlSpec* spec = nullptr;
        std::size_t line = 0;
        DWORD id = 0;
    };
    struct Fault
    {
        int remaining = 0;
        MMRESULT code = win::MMSYSERR_ERROR;
        std::string line;
    };

    const Line* FindLine(DWORD lineId) const;
    const Control* FindControl(DWORD controlId) const;
    void FillLine(const Line& line, win::MIXERLINEA& out) const;
    void FillControl(const Control& control, win::MIXERCONTROLA& out) const;
    static bool Take(Fault& fault, MMRESULT& code);
    bool TakeControlFault(std::map<std::string, Fault>& faults, const Control& control, MMRESULT& code);
    void Log(win::UINT device, const std::string& operation, const std::string& control,
             std::vector<DWORD> values, MMRESULT result);
    void PassCallTime() const;

    SimMixerDeviceSpec m_spec;
    std::shared_ptr<RequestLog> m_log;
    std::vector<Line> m_lines; // destinations first, then every source in order
    std::vector<Control> m_controls;
    win::Micros m_callTime = 0;

    mutable std::recursive_mutex m_mutex;
    int m_openCount = 0;
    Fault m_devCapsFault;
    Fault m_openFault;
    Fault m_lineControlsFault;
    std::map<std::string, Fault> m_readFaults;
    std::map<std::string, Fault> m_writeFaults;
};

// Lets a call's virtual time pass: a program that polls the driver in a loop sees the clock
// move, as it would on a real machine. The real clock is left alone.
void PassVirtualTime(win::Micros micros);

} // namespace sim
