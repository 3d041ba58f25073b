/*
 * Holds the panel's string table as a fixed array of id and text pairs and registers a copy of it
 * with the windowing layer's resources under KIV_CPL_MODULE_NAME. The registration runs from a
 * namespace-scope object before main, so the table is in place before any code asks for text.
 * KivCplStrings gives direct read access to the array, KivCplResourceModule returns the module the
 * registration reports, and LoadText reads one entry back by id through CString.
 */
#include "control_panel/res/Strings.h"

#include <iterator>

#include "control_panel/res/Resource.h"

namespace
{

// Each id comes from Resource.h. Several texts appear under more than one id (IDS_SYNCH_SYT_2 and
// IDS_SYNCH_SYT_3, the two "connect failed" entries, the two "Internal" entries), so a caller
// picks the entry by its meaning and not by its text. Editing one of these texts leaves its twin
// unchanged.
const win::StringResource STRINGS[] = {
    {ID_FILE_HIDE, "Hide the control panel.\nHide"},
    {AFX_IDS_APP_TITLE, "KIV_CPL"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {IDS_PAGE_DEVICES, "Devices"},
    {IDS_PAGE_SETTINGS, "Settings"},
    {IDS_PAGE_INPUT_CHANNELS, "Input Channels"},
    {IDS_PAGE_OUTPUT_CHANNELS, "Output Channels"},
    {IDS_PAGE_STREAMS, "Streams"},
    {IDS_COL_DEVICE_NAME, "Device name"},
    {IDS_COL_SERIAL_NUMBER, "Serial number"},
    {IDS_DEVICES_CONNECTED, "Device(s) connected."},
    {IDS_COL_CHANNEL_NAME, "Channel name"},
    {IDS_COL_ASIO_DISPLAY_NAME, "ASIO display name"},
    {IDS_COL_AUDIO_OUT_PLUG, "Audio Out Plug"},
    {IDS_COL_AUDIO_IN_PLUG, "Audio In Plug"},
    {IDS_COL_SYNCH_OUT_PLUG, "Synch Out Plug"},
    {IDS_COL_SYNCH_IN_PLUG, "Synch In Plug"},
    {IDS_SAMPLES, "samples"},
    {IDS_MICROSECONDS, "\xB5s"}, // "µs" in code page 1252
    {IDS_LABEL_AUDIO_OUT_PLUG, "AudioOutPlug"},
    {IDS_LABEL_AUDIO_IN_PLUG, "AudioInPlug"},
    {IDS_LABEL_SYNCH_OUT_PLUG, "SynchOutPlug"},
    {IDS_LABEL_SYNCH_IN_PLUG, "SynchInPlug"},
    {IDS_PLUG_CONNECT_FAILED, "connect failed"},
    {IDS_PLUG_CONNECTED_DETAIL, "successfully connected"},
    {IDS_ISOCHRONOUS_STREAM_NUMBER, "Isochronous stream number"},
    {IDS_PLUG_CONNECTED, "connected"},
    {IDS_PANEL_TITLE, "Ostrand 1394 Driver Control Panel"},
    {IDS_ERROR_CODE, "Error code"},
    {IDS_ERR_FCP_NEGATIVE_RESPONSE, "Negative response for an FCP request."},
    {IDS_ERR_BANDWIDTH_ALLOCATION, "Bandwidth allocation failed."},
    {IDS_ERR_CHANNEL_ALLOCATION, "Channel allocation failed."},
    {IDS_ERR_ISO_RESOURCE_ALLOCATION, "ISO resource allocation failed."},
    {IDS_ERR_START_STREAMING, "Start streaming failed."},
    {IDS_ERR_CHANNEL_CHANGED_BY_BUS_RESET, "Channel number has changed because of bus reset."},
    {IDS_ERR_RATE_NOT_SUPPORTED, "Selected sampling rate not supported."},
    {IDS_PAGE_SYNCHRONISATION, "Synchronisation"},
    {IDS_COL_DEVICES, "Devices"},
    {IDS_COL_SYNCH_SOURCE, "Current Synchronisation Source"},
    {IDS_COL_CLK_MASTER, "Clk Master"},
    {IDS_PC_DRIVER, "PC Driver"},
    {IDS_DOMAIN_INTERNAL, "Internal"},
    {IDS_DOMAIN_EXTERNAL, "External"},
    {IDS_SYNCH_CSP, "CSP"},
    {IDS_SYNCH_SYT_2, "SYT"},
    {IDS_SYNCH_SYT_3, "SYT"},
    {IDS_SYNCH_EXTERNAL_CLOCK, "External Clock"},
    {IDS_SYNCH_DIGITAL_INPUT, "Digital Input"},
    {IDS_SYNCH_UNSPECIFIED, "Unspecified"},
    {IDS_COL_MODE, "Mode"},
    {IDS_DEVICE_IN_USE, "A WDM sound device is currently in use.\nSampling rate cannot be changed."},
    {IDS_RANKING_HINT, "Use Up and Down buttons to change device ranking and press Apply to store settings.\n"
                       "Device ranking defines the order of channels shown in ASIO hosts."},
    {IDS_SUPPORTED_RATES, "Supported sampling rates (Hz): "},
    {IDS_CURRENT_RATE, "Current sampling rate: "},
    {IDS_RATE_UNKNOWN, "unknown"},
    {IDS_RATE_UNAVAILABLE, "unavailable"},
    {IDS_NO_STREAMS, "no streams available"},
    {IDS_STREAMS_CONNECT_FAILED, "connect failed"},
    {IDS_STREAMING, "streaming"},
    {IDS_MILLISECONDS, "ms"},
    {IDS_SYNCH_INTERNAL, "Internal"},
};

// The table reaches the module when the program loads; KivCplResourceModule lives in this file
// so that every user of the table also links the registration.
win::ModuleResources StringTable()
{
    // Starts from a default ModuleResources, so only the string list is filled and the other
    // resource kinds stay at their defaults.
    win::ModuleResources resources;
    // Takes the whole array, first entry to last, so an entry added to STRINGS is registered with
    // no further change here.
    resources.strings.assign(std::begin(STRINGS), std::end(STRINGS));
    return resources;
}

// Constructed during static initialisation, before main. Its order relative to the stream and
// synchronisation page registrations, which use the same module name, is not fixed by the
// language.
const win::ResourceRegistration s_strings(KIV_CPL_MODULE_NAME, StringTable());

} // namespace

// The span views the static array itself, so it stays valid for the whole run; its length is the
// array's entry count.
std::span<const win::StringResource> KivCplStrings()
{
    return STRINGS;
}

// The handle comes from the registration object and not from the array, so it names the module the
// table was actually registered with.
win::HINSTANCE KivCplResourceModule()
{
    return s_strings.Module();
}

// Returns the CString by value. LoadString's success flag is not passed on, so callers see only
// the text.
CString LoadText(win::UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
