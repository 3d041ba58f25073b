/*
 * Opens and forwards requests on the card's control device; each file and each driver holds only a
 * weak pointer to its card, so a handle that outlives the card gets ERROR_DEVICE_NOT_CONNECTED
 * instead of reaching it.
 */
#include "sim/pci_card/CardDevice.h"

#include "platform/base/LastError.h"
#include "sim/pci_card/PciCard.h"

namespace sim
{

using namespace win;

DWORD CardDeviceFile::IoControl(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                DWORD& bytes, const std::shared_ptr<IoCompletion>& completion)
{
    (void)completion;
    bytes = 0;
    auto card = m_card.lock();
    if (!card || m_closed)
    {
        // The card left the system (its world was torn down) while the handle stayed open.
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    return card->HandleRequest(code, in, inSize, out, outSize, bytes);
}

void CardDeviceFile::Close()
{
    if (m_closed)
    {
        return;
    }
    // The flag is set before the card is told, so a second Close returns early and the card's
    // open-file count drops once per file.
    m_closed = true;
    if (auto card = m_card.lock())
    {
        card->CloseFile();
    }
}

std::shared_ptr<DeviceFile> CardDeviceDriver::Open(DWORD& error)
{
    auto card = m_card.lock();
    if (!card)
    {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    error = card->OpenFile();
    if (error != 0)
    {
        return nullptr;
    }
    return std::make_shared<CardDeviceFile>(m_card);
}

} // namespace sim
