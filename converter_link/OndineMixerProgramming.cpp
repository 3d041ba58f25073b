// Programming the converter behind a PCI card: the card device's requests, the waits on the
// card's response counter and input lock, preparing converter and card for programming, and the
// serial-number write.

#include <cstdio>
#include <cstring>

#include "converter_link/OndineMixer.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/time/Clock.h"
#include "platform/ui/MessageBox.h"

using namespace win;

namespace
{

constexpr const char* CAPTION = "COndineMixer";
constexpr UINT MESSAGE_STYLE = MB_OK | MB_ICONWARNING;

// The card's response counter must move this often within RESPONSE_TIMEOUT_MS.
constexpr int RESPONSE_CHANGES = 8;
constexpr DWORD RESPONSE_TIMEOUT_MS = 3000;
constexpr DWORD LOCK_TIMEOUT_MS = 3000;
constexpr DWORD SETTLE_TIMEOUT_MS = 3000;
constexpr int SERIAL_NUMBER_ROUNDS = 64;

void Message(const char* text)
{
    MixerMessageBox(text, CAPTION, MESSAGE_STYLE);
}

// A spin of a busy wait gives up the rest of its time slice and nothing more: no pause, no
// message dispatch. It also lets a virtual clock move, so a wait on a silent card still ends.
void Spin()
{
    Sleep(0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Card device

HANDLE COndineMixer::OpenCardDevice(DWORD deviceIndex)
{
    char path[64];
    std::snprintf(path, sizeof(path), CARD_DEVICE_PATH_FORMAT, static_cast<unsigned>(deviceIndex));
    HANDLE device =
        CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
    {
        return nullptr;
    }
    return device;
}

bool COndineMixer::CardRequest(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize)
{
    if (m_hCardDevice == nullptr)
    {
        return false;
    }
    DWORD bytes = 0;
    if (!DeviceIoControl(m_hCardDevice, code, in, inSize, out, outSize, &bytes, nullptr))
    {
        // Fetched so it is not left for an unrelated caller; the operations report only failure.
        (void)GetLastError();
        return false;
    }
    return true;
}

bool COndineMixer::SelectedDeviceIndex(DWORD& deviceIndex) const
{
    if (m_wSelectedConnection >= m_wNumConnections)
    {
        return false;
    }
    deviceIndex = m_dwMixerDeviceIndex[m_wSelectedConnection];
    return true;
}

WORD COndineMixer::GetRevisionBits(BYTE* value)
{
    *value = m_AdapterInfo.ucRevisionBits;
    return RESULT_OK;
}

WORD COndineMixer::GetResponseCounter(BYTE* counter)
{
    DWORD value = 0;
    if (!CardRequest(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &value, sizeof(value)))
    {
        return RESULT_FAILED;
    }
    *counter = LOBYTE(value);
    return RESULT_OK;
}

WORD COndineMixer::GetProgrammingStatus(BYTE* status)
{
    DWORD value = 0;
    if (!CardRequest(IOCTL_CARD_GET_PROGRAMMING_STATUS, nullptr, 0, &value, sizeof(value)))
    {
        return RESULT_FAILED;
    }
    *status = LOBYTE(value);
    return RESULT_OK;
}

WORD COndineMixer::SelectAlternateBank()
{
    if (!CardRequest(IOCTL_CARD_SELECT_ALTERNATE_BANK, nullptr, 0, nullptr, 0))
    {
        // The driver's one message for both bank requests.
        Message("Unable to retrieve erase the Ondine firmware!");
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineMixer::EraseFirmware()
{
    if (!CardRequest(IOCTL_CARD_ERASE_FIRMWARE, nullptr, 0, nullptr, 0))
    {
        Message("Unable to retrieve erase the Ondine firmware!");
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineMixer::WriteFirmwareBlock(const BYTE* data, int length)
{
    // A negative length would reach the driver as a huge size.
    if (length < 0 || (data == nullptr && length > 0))
    {
        return RESULT_OUT_OF_RANGE;
    }
    if (!CardRequest(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, const_cast<BYTE*>(data), static_cast<DWORD>(length),
                     nullptr, 0))
    {
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineMixer::RequestReadBack()
{
    return CardRequest(IOCTL_CARD_REQUEST_READ_BACK, nullptr, 0, nullptr, 0) ? RESULT_OK : RESULT_FAILED;
}

WORD COndineMixer::ReadBackBlock(BYTE* buffer, int length)
{
    if (length < 0 || (buffer == nullptr && length > 0))
    {
        return RESULT_OUT_OF_RANGE;
    }
    const auto size = static_cast<DWORD>(length);
    return CardRequest(IOCTL_CARD_READ_BACK_BLOCK, buffer, size, buffer, size) ? RESULT_OK : RESULT_FAILED;
}

WORD COndineMixer::ActivateAlternateBank()
{
    return CardRequest(IOCTL_CARD_ACTIVATE_ALTERNATE_BANK, nullptr, 0, nullptr, 0) ? RESULT_OK
                                                                                   : RESULT_FAILED;
}

WORD COndineMixer::AbortFirmwareUpdate()
{
    return CardRequest(IOCTL_CARD_ABORT_FIRMWARE_UPDATE, nullptr, 0, nullptr, 0) ? RESULT_OK : RESULT_FAILED;
}

WORD COndineMixer::SetRegister5Bit4(BYTE flag)
{
    DWORD value = flag;
    if (!CardRequest(IOCTL_CARD_SET_REGISTER5_BIT4, &value, sizeof(value), nullptr, 0))
    {
        // Clearing the bit is reported done even when the card refused it.
        return flag != 0 ? RESULT_FAILED : RESULT_OK;
    }
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------
// Waits

WORD COndineMixer::WaitForResponse()
{
    const DWORD t0 = GetTickCount();
    BYTE previous = 0;
    GetResponseCounter(&previous);
    int changes = 0;
    while (changes < RESPONSE_CHANGES)
    {
        if (GetTickCount() - t0 > RESPONSE_TIMEOUT_MS)
        {
            return RESULT_FAILED;
        }
        BYTE counter = previous;
        if (GetResponseCounter(&counter) == RESULT_OK && counter != previous)
        {
            ++changes;
            previous = counter;
        }
        else
        {
            Spin();
        }
    }
    // One block read, so a getter right after the wait sees fresh values once the slow block
    // is due.
    Service();
    return RESULT_OK;
}

WORD COndineMixer::WaitForLock(DWORD timeoutMs)
{
    const DWORD t0 = GetTickCount();
    DWORD value = 1;
    for (;;)
    {
        if (GetTickCount() - t0 > timeoutMs)
        {
            return RESULT_FAILED;
        }
        m_AdapterDigIn1Status.GetValue(&value, sizeof(value));
        if ((value & 1) == 0)
        {
            return RESULT_OK;
        }
        Spin();
    }
}

// ---------------------------------------------------------------------------------------------
// Programming sequences

WORD COndineMixer::PrepareForProgramming()
{
    if (m_hCardDevice != nullptr)
    {
        CloseHandle(m_hCardDevice);
        m_hCardDevice = nullptr;
    }
    DWORD deviceIndex = 0;
    if (SelectedDeviceIndex(deviceIndex))
    {
        m_hCardDevice = OpenCardDevice(deviceIndex);
    }
    if (m_hCardDevice == nullptr)
    {
        Message("Unable to locate the Tern driver!");
        return RESULT_FAILED;
    }

    std::memset(&m_AdapterInfo, 0, sizeof(m_AdapterInfo));
    m_AdapterInfo.dwDeviceIndex = deviceIndex;
    if (!CardRequest(IOCTL_CARD_GET_ADAPTER_INFO, &m_AdapterInfo, sizeof(m_AdapterInfo), &m_AdapterInfo,
                     sizeof(m_AdapterInfo)))
    {
        std::memset(&m_AdapterInfo, 0, sizeof(m_AdapterInfo));
    }

    // The converter on its internal clock. The write goes out again on every pass until the
    // slow block reports it taken.
    DWORD t0 = GetTickCount();
    BYTE value = 255;
    do
    {
        SetSyncSource(SYNC_SOURCE_INTERNAL);
        if (WaitForResponse() != RESULT_OK)
        {
            Message("PrepareForProgramming WaitForResponse (Set SyncSource) Failed!");
            Message("Unable to set Ondine Clock Source to Internal!");
            return RESULT_FAILED;
        }
        if (GetSyncSource(&value) != RESULT_OK)
        {
            Message("Getting Ondine Clock Source Failed!");
            Message("Unable to set Ondine Clock Source to Internal!");
            return RESULT_FAILED;
        }
        if (GetTickCount() - t0 > SETTLE_TIMEOUT_MS)
        {
            Message("TIMEOUT: Unable to set Ondine Clock Source to Internal!");
            return RESULT_FAILED;
        }
    } while (value != SYNC_SOURCE_INTERNAL);

    // The card follows the converter over its link, single-wire, without PhaseHold.
    m_AdapterPreferredSource.SetValue(CARD_PREFERRED_CONVERTER_LINK);
    m_AdapterWideWireIn.SetValue(0);
    m_AdapterWideWireOut.SetValue(0);
    m_AdapterPhaseHold.SetValue(0);
    if (WaitForLock(LOCK_TIMEOUT_MS) != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForLock1 Failed!");
        return RESULT_FAILED;
    }
    if (WaitForResponse() != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForResponse1 Failed!");
        return RESULT_FAILED;
    }

    // The converter at 192 kHz.
    t0 = GetTickCount();
    value = 255;
    do
    {
        SetSampleRate(SAMPLE_RATE_192000);
        if (WaitForResponse() != RESULT_OK)
        {
            Message("PrepareForProgramming WaitForResponse (Set SampleRate) Failed!");
            return RESULT_FAILED;
        }
        // A rate without a code leaves value as it was, so the loop goes round again.
        GetSampleRate(&value);
        if (GetTickCount() - t0 > SETTLE_TIMEOUT_MS)
        {
            Message("TIMEOUT: Unable to set Ondine Samplerate!");
            return RESULT_FAILED;
        }
    } while (value != SAMPLE_RATE_192000);

    if (WaitForLock(LOCK_TIMEOUT_MS) != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForLock2 Failed!");
        return RESULT_FAILED;
    }
    if (WaitForResponse() != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForResponse2 Failed!");
        return RESULT_FAILED;
    }

    SetPhaseHold(1);
    SetDualWireIn(0);
    SetDualWireOut(0);
    if (WaitForLock(LOCK_TIMEOUT_MS) != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForLock3 Failed!");
        return RESULT_FAILED;
    }
    if (WaitForResponse() != RESULT_OK)
    {
        Message("PrepareForProgramming WaitForResponse3 Failed!");
        return RESULT_FAILED;
    }
    return RESULT_OK;
}

WORD COndineMixer::WriteSerialNumber(DWORD serial)
{
    m_SerialNumber.SetValue(serial);
    bool matched = false;
    for (int round = 0; round < SERIAL_NUMBER_ROUNDS && !matched; ++round)
    {
        if (WaitForResponse() != RESULT_OK)
        {
            Message("WriteSerialNumber WaitForResponse Failed!");
            return RESULT_FAILED;
        }
        DWORD value = 0;
        matched = m_SerialNumber.GetValue(&value, sizeof(value)) && value == serial;
    }
    if (!matched)
    {
        Message("COndineMixer::WriteSerialNumber Timeout!");
        return RESULT_FAILED;
    }
    DWORD value = serial;
    if (!CardRequest(IOCTL_CARD_WRITE_SERIAL_NUMBER, &value, sizeof(value), nullptr, 0))
    {
        Message("WriteSerialNumber Unable to write Serial Number!");
        return RESULT_FAILED;
    }
    return RESULT_OK;
}
