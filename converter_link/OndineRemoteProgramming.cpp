// Configuration programming and the serial number. The converter keeps its configuration in two
// banks; these operations select the inactive one, erase, program and read it back, make it
// active, and store a new serial number. Nothing in the system calls them but a programming tool.

#include <cstdio>
#include <cstring>

#include "converter_link/OndineRemote.h"

win::WORD COndineRemote::PrepareForProgramming()
{
    m_nMode = ONDINE_MODE_FAST_STATUS;
    return RESULT_OK;
}

win::WORD COndineRemote::GetProgrammingStatus(win::BYTE* status)
{
    if (status == nullptr)
    {
        return RESULT_FAILED;
    }
    Service();
    *status = m_Registers[REG_PROGRAM_STATUS];
    return RESULT_OK;
}

win::WORD COndineRemote::SelectAlternateBank()
{
    const bool bank2Active = (m_Registers[REG_PROGRAM_STATUS] & PROGRAM_STATUS_BANK2_ACTIVE) != 0;
    const int active = bank2Active ? 2 : 1;
    std::fprintf(stderr, "COndineRemote::SelectAlternateBank: Active Bank is %d, Selecting Bank %d\n", active,
                 3 - active);
    SendCodedCommand(bank2Active ? CMD_CFG_BANK1_SELECT : CMD_CFG_BANK2_SELECT);
    return RESULT_OK;
}

win::WORD COndineRemote::EraseFirmware()
{
    m_Registers[REG_PROGRAM_STATUS] = PROGRAM_STATUS_BUSY;
    m_nMode = ONDINE_MODE_PROGRAMMING;
    SendCodedCommand(CMD_WRITE_ENABLE);
    SendCodedCommand(CMD_CFG_ERASE);
    return RESULT_OK;
}

win::WORD COndineRemote::WriteFirmwareBlock(const win::BYTE* data, int length)
{
    // A block longer than one frame carries, or bytes that are not there, would program garbage.
    if (length < 0 || length > static_cast<int>(FIRMWARE_BLOCK_MAX) || (data == nullptr && length > 0))
    {
        return RESULT_OUT_OF_RANGE;
    }
    m_Registers[REG_PROGRAM_STATUS] = PROGRAM_STATUS_BUSY;
    m_nMode = ONDINE_MODE_PROGRAMMING;
    SendCodedCommand(CMD_WRITE_ENABLE);
    SendCodedCommand(CMD_CFG_PROGRAM);

    win::BYTE frame[FIRMWARE_FRAME_MAX_SIZE];
    const std::size_t size =
        EncodeFirmwareDataFrame(frame, sizeof frame, data, static_cast<std::size_t>(length));
    if (size == 0 || m_pOndineIF == nullptr)
    {
        return RESULT_FAILED;
    }
    return m_pOndineIF->Write(frame, static_cast<int>(size));
}

win::WORD COndineRemote::RequestReadBack()
{
    std::memset(m_ReadBack, 0, sizeof m_ReadBack);
    m_Registers[REG_PROGRAM_STATUS] =
        static_cast<win::BYTE>(m_Registers[REG_PROGRAM_STATUS] & ~PROGRAM_STATUS_READBACK_READY);
    m_nMode = ONDINE_MODE_READBACK;
    return SendCodedCommand(CMD_CFG_READBACK);
}

win::WORD COndineRemote::ReadBackBlock(win::BYTE* buffer, int length)
{
    // The read-back buffer holds 128 bytes; a length beyond that, or below 0, is the caller's
    // mistake and copies nothing.
    if (length < 0 || length > ONDINE_READBACK_SIZE)
    {
        return RESULT_OUT_OF_RANGE;
    }
    if (buffer == nullptr)
    {
        return RESULT_FAILED;
    }
    if (length > 0)
    {
        std::memcpy(buffer, m_ReadBack, static_cast<std::size_t>(length));
    }
    return RESULT_OK;
}

win::WORD COndineRemote::ActivateAlternateBank()
{
    const bool bank2Active = (m_Registers[REG_PROGRAM_STATUS] & PROGRAM_STATUS_BANK2_ACTIVE) != 0;
    SendCodedCommand(bank2Active ? CMD_SET_CFG_BANK1_ACTIVE : CMD_SET_CFG_BANK2_ACTIVE);
    m_nMode = ONDINE_MODE_NORMAL;
    return RESULT_OK;
}

win::WORD COndineRemote::AbortFirmwareUpdate()
{
    PrepareForProgramming();
    return SendCodedCommand(CMD_CFG_ABORT);
}

win::WORD COndineRemote::WriteSerialNumber(win::DWORD serial)
{
    PrepareForProgramming();
    // The top byte of a serial number is the model code; the converter stores no other.
    if ((serial >> 24) != m_Registers[REG_DEVICE_ID])
    {
        ShowMessage("WriteSerialNumber: SerialNumber Model does not match PID!");
        return RESULT_FAILED;
    }

    const SerialNumberRegisters regs = SerialNumberToRegisters(serial);
    WriteRegister(REG_SERIAL_NUMBER, regs.reg12);
    WriteRegister(REG_SERIAL_NUMBER + 1, regs.reg13);
    WriteRegister(REG_SERIAL_NUMBER + 2, regs.reg14);
    WriteRegister(REG_SERIAL_NUMBER + 3, regs.reg15);

    // Fast status polling brings registers 12-15 back, so each pass sees the converter's values.
    bool verified = false;
    for (int pass = 0; pass < ONDINE_SERIAL_VERIFY_PASSES && !verified; ++pass)
    {
        if (WaitForResponse() != RESULT_OK)
        {
            ShowMessage("WriteSerialNumber WaitForResponse Failed!");
            return RESULT_FAILED;
        }
        win::DWORD current = 0;
        GetSerialNumber(&current);
        verified = current == serial;
    }
    if (!verified)
    {
        ShowMessage("WriteSerialNumber Timeout!");
        return RESULT_FAILED;
    }

    m_Registers[REG_PROGRAM_STATUS] = PROGRAM_STATUS_BUSY;
    m_nMode = ONDINE_MODE_PROGRAMMING;
    SendCodedCommand(CMD_WRITE_ENABLE);
    SendCodedCommand(CMD_STORE_SERIAL_NUMBER);
    return RESULT_OK;
}
