#pragma once

// The card device "\\.\Q2Mixer%u": a control device whose requests reach the card and, through
// its link, the converter. Every open is its own file; requests answer at once.

#include <memory>

#include "platform/devices/DeviceDriver.h"

namespace sim
{

class PciCard;

class CardDeviceFile final : public win::DeviceFile
{
public:
    explicit CardDeviceFile(std::weak_ptr<PciCard> card) : m_card(std::move(card)) {}

    win::DWORD IoControl(win::DWORD code, const win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                         win::DWORD outSize, win::DWORD& bytes,
                         const std::shared_ptr<win::IoCompletion>& completion) override;
    void Close() override;

private:
    std::weak_ptr<PciCard> m_card;
    bool m_closed = false;
};

class CardDeviceDriver final : public win::DeviceDriver
{
public:
    explicit CardDeviceDriver(std::weak_ptr<PciCard> card) : m_card(std::move(card)) {}

    std::shared_ptr<win::DeviceFile> Open(win::DWORD& error) override;

private:
    std::weak_ptr<PciCard> m_card;
};

} // namespace sim
