#pragma once

// The transport on MIDI ports. A converter is one pair of ports, an input and an output; Open
// finds the pairs by sending a one-register status request through every output port and
// seeing which input port answers. When none answers, the remote-control program lets the user
// name the two ports in the "Select MIDI Ports" dialog; the ASIO extension's build never offers
// it. Ports are opened without a callback: completion is seen by polling a header's done flag,
// and every wait is a busy loop that yields its time slice.

#include "converter_link/LinkBuild.h"
#include "converter_link/OndineInterface.h"
#include "platform/midi/MidiTypes.h"

class COndineMIDI : public COndineInterface
{
public:
    LINK_ALLOCATED

    static constexpr win::WORD NO_CONNECTION = 0xFFFF;
    static constexpr win::DWORD MAX_CONNECTIONS = 64;
    static constexpr int INPUT_BUFFERS = 4;
    static constexpr win::DWORD INPUT_BUFFER_SIZE = 512;
    // Every converter that hears the probe answers within this time after the last probe.
    static constexpr win::DWORD PROBE_TIMEOUT_MS = 350;
    static constexpr win::DWORD PROBE_BUFFER_SIZE = 32;

    COndineMIDI();
    ~COndineMIDI() override;
    COndineMIDI(const COndineMIDI&) = delete;
    COndineMIDI& operator=(const COndineMIDI&) = delete;

    win::WORD Open() override;
    win::WORD Close() override;
    bool IsOpen() override;
    win::WORD GetNumConnections(win::WORD* count) override;
    win::WORD SelectConnection(win::WORD index) override;
    win::WORD GetSelectedConnection(win::WORD* index) override;
    win::WORD GetConnectionName(win::WORD index, char* name, int size) override;
    win::WORD Write(const win::BYTE* data, int length) override;
    win::WORD Read(win::BYTE* buffer, int size, int* received) override;

#ifndef CONVERTER_LINK_ASIO
    // What the user confirmed in the "Select MIDI Ports" dialog: the one pair from now on.
    void SetChosenPorts(win::DWORD inputId, win::DWORD outputId);
    // The procedure of the "Select MIDI Ports" dialog; its parameter is the transport.
    static win::INT_PTR MidiPortsDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam);
#endif

protected:
    // Busy wait until the header is done or timeoutMs have passed; RESULT_FAILED on time-out.
    static win::WORD WaitForDone(const win::MIDIHDR* header, win::DWORD timeoutMs);
    // Sends one whole message on out and waits until it has gone out.
    static win::WORD SendLongMessage(win::HMIDIOUT out, const win::BYTE* data, int length);
    // Clears receive buffer k, prepares it on the input port and queues it.
    win::WORD AddInputBuffer(win::WORD k);
    // The input port of the selected pair (null when closed), for derived classes.
    win::HMIDIIN InputHandle() const
    {
        return m_hMidiIn;
    }

#ifndef CONVERTER_LINK_ASIO
    // Shows the modal "Select MIDI Ports" dialog; true when the user confirmed a pair.
    virtual bool AskForPorts();
#endif

private:
    // Closes whatever ports this object holds, ignoring failures.
    void ClosePorts();

    win::WORD m_usSelected = NO_CONNECTION;
    win::HMIDIIN m_hMidiIn = nullptr;
    win::HMIDIOUT m_hMidiOut = nullptr;
    win::DWORD m_dwNumConnections = 0;
    win::DWORD m_dwInputIds[MAX_CONNECTIONS] = {};
    win::DWORD m_dwOutputIds[MAX_CONNECTIONS] = {};
    win::MIDIHDR m_InputHeaders[INPUT_BUFFERS] = {};
    char m_InputData[INPUT_BUFFERS][INPUT_BUFFER_SIZE] = {};
    win::WORD m_usCurrentBuffer = 0;
    bool m_bMayAsk = true;
};
