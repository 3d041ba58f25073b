#pragma once

// The transport under the register-protocol converter: finds the converters on one kind of link
// (MIDI port pairs, the infrared IrCOMM socket), makes one of them current and moves whole
// system-exclusive messages both ways. Every result is RESULT_OK or RESULT_FAILED except IsOpen.

#include "platform/base/WinTypes.h"

class COndineInterface
{
public:
    // The owner always calls Close before it destroys a transport; the destructor being virtual
    // only makes destruction through this interface well defined.
    virtual ~COndineInterface() = default;

    virtual win::WORD Open() = 0;
    virtual win::WORD Close() = 0;
    virtual bool IsOpen() = 0;
    virtual win::WORD GetNumConnections(win::WORD* count) = 0;
    virtual win::WORD SelectConnection(win::WORD index) = 0;
    virtual win::WORD GetSelectedConnection(win::WORD* index) = 0;
    // Callers pass a buffer of at least 80 bytes.
    virtual win::WORD GetConnectionName(win::WORD index, char* name, int size) = 0;
    // Sends one whole message and waits until it has gone out.
    virtual win::WORD Write(const win::BYTE* data, int length) = 0;
    // Hands over what has been received, if anything, without waiting.
    virtual win::WORD Read(win::BYTE* buffer, int size, int* received) = 0;
};
