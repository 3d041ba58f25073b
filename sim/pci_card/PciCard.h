#pragma once

// One of the maker's PCI cards with its converter: the card's mixer device (the converter
// line with its named controls and blocks, the output source lines, the adapter line), the
// card device's requests and the card's own settings.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/devices/DeviceDriver.h"
#include "sim/pci_card/CardConverter.h"
#include "sim/pci_card/RequestLog.h"
#include "sim/pci_card/SimMixerDevice.h"

namespace sim
{

struct PciCardConfig
{
    WORD cardModel = CARD_MODEL_VEGAE;
    WORD pciBus = 2;
    WORD pciDevice = 9;
    DWORD pciSlot = 3; // 0: the board reports no slot number
    BYTE revisionBits = 0x05;
    WORD manufacturerId = CARD_MANUFACTURER_ID;
    WORD productId = 0x0040;
    std::string mixerName = "Tern VegaE Mixer";

    // A card with nothing on its converter link: "Device ID" reads 0 and the converter's
    // requests fail with ERROR_DEVICE_NOT_CONNECTED.
    bool converterPresent = true;
    CardConverterState converter;

    DWORD lineChannels = 1;
    bool uniformControls = true;
    bool hasConverterLine = true;
    bool hasAdapterLine = true;
    // Short names of converter-line controls the driver leaves out.
    std::set<std::string> missingControls;
    bool cardDevicePresent = true;
};

struct CardAdapterSettings
{
    DWORD preferredSource = CARD_PREFERRED_CONVERTER_LINK;
    DWORD wideWireIn = 0;
    DWORD wideWireOut = 0;
    DWORD phaseHold = 0;
};

class PciCard : public std::enable_shared_from_this<PciCard>
{
public:
    static std::shared_ptr<PciCard> Create(PciCardConfig config, std::shared_ptr<RequestLog> log);

    const PciCardConfig& Config() const { return m_config; }
    CardConverter& Converter() { return *m_converter; }
    const std::shared_ptr<SimMixerDevice>& MixerDevice() const { return m_mixerDevice; }
    CardAdapterSettings Adapter() const;

    // The card's place in the system's mixer numbering, which also names its card device.
    win::UINT DeviceIndex() const { return m_deviceIndex; }
    void SetDeviceIndex(win::UINT index) { m_deviceIndex = index; }
    std::string CardDeviceName() const;

    // Virtual time each mixer call and card request takes.
    void SetCallTime(win::Micros micros);

    // ---- Card device ----
    std::shared_ptr<win::DeviceDriver> CardDeviceDriver();
    // The next `times` requests of `code` (0: any request; times -1: all) fail with error.
    void FailRequests(DWORD code, DWORD error, int times = -1);
    // Opens of the card device fail with error (0: opens succeed again).
    void RefuseOpen(DWORD error);
    void ClearFaults();
    int OpenCardFiles() const;

    // What one request on an open card device does; 0 or a system error code.
    DWORD HandleRequest(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD& bytes);
    DWORD OpenFile();
    void CloseFile();

private:
    PciCard(PciCardConfig config, std::shared_ptr<RequestLog> log);
    SimMixerDeviceSpec BuildSpec();
    SimControlSpec ConverterValue(const std::string& name, DWORD CardConverterState::*field, bool readOnly,
                                  DWORD type, DWORD minimum, DWORD maximum);
    SimControlSpec AdapterValue(const std::string& name, DWORD CardAdapterSettings::*field, DWORD type,
                                std::vector<std::string> items);
    SimControlSpec MixerControl(const std::string& name, int output, int input, int kind);
    DWORD Flags() const;
    bool TakeRequestFault(DWORD code, DWORD& error);

    PciCardConfig m_config;
    std::shared_ptr<RequestLog> m_log;
    std::shared_ptr<CardConverter> m_converter;
    std::shared_ptr<SimMixerDevice> m_mixerDevice;
    win::UINT m_deviceIndex = 0;
    win::Micros m_callTime = 50;

    mutable std::mutex m_mutex;
    CardAdapterSettings m_adapter;
    struct RequestFault
    {
        int remaining = 0;
        DWORD error = 0;
    };
    std::map<DWORD, RequestFault> m_requestFaults;
    DWORD m_refuseOpen = 0;
    int m_openFiles = 0;
};

} // namespace sim
