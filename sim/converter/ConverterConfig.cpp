/*
 * Builds a simulated converter's display name and its two preset configurations: Ondine16 keeps
 * every default member, while Ondine8 changes the model code and the serial number.
 */
#include "sim/converter/ConverterConfig.h"

namespace sim
{

std::string ConverterConfig::Name() const
{
    std::string name = deviceId == DEVICE_ID_ONDINE_8 ? "Ondine 8" : deviceId == DEVICE_ID_ONDINE_16 ? "Ondine 16" : "Unknown!";
    // The edition shows in the name only from firmware revision 18; at the default revision of 20,
    // Ondine8 with the XR edition gives "Ondine 8/XR".
    if (firmwareRev >= 18)
    {
        if (edition == ConverterEdition::XR)
        {
            name += "/XR";
        }
        else if (edition == ConverterEdition::QS)
        {
            name += "/QS";
        }
    }
    return name;
}

ConverterConfig ConverterConfig::Ondine16(ConverterEdition edition)
{
    ConverterConfig config;
    config.edition = edition;
    return config;
}

ConverterConfig ConverterConfig::Ondine8(ConverterEdition edition)
{
    ConverterConfig config;
    config.deviceId = DEVICE_ID_ONDINE_8;
    config.edition = edition;
    config.serialLow24 = 0x054321;
    return config;
}

} // namespace sim
