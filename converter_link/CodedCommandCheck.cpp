/*
 * Computes the converter's coded-command check byte, so the host and the simulated converter share
 * the same bitwise shift-register loop.
 */
#include "converter_link/CodedCommandCheck.h"

win::BYTE CodedCommandCheckOver(const win::BYTE* data, std::size_t size)
{
    win::BYTE check = CODED_CHECK_INITIAL;
    for (std::size_t i = 0; i < size; ++i)
    {
        check ^= data[i];
        // Each input byte is folded in and then shifted eight times; when the top bit is set
        // before a shift, the polynomial is XORed in after it.
        for (int bit = 0; bit < 8; ++bit)
        {
            if (check & 0x80)
            {
                check = static_cast<win::BYTE>((check << 1) ^ CODED_CHECK_POLYNOMIAL);
            }
            else
            {
                check = static_cast<win::BYTE>(check << 1);
            }
        }
    }
    return check;
}

win::BYTE CodedCommandCheck(win::BYTE command, win::BYTE complement)
{
    const win::BYTE bytes[2] = {command, complement};
    return CodedCommandCheckOver(bytes, sizeof bytes);
}
