/*
 * Numeric ids shared by the resource tables and by the code that loads or addresses them. Each
 * kind uses its own range: templates from 100, menus, accelerators and icons from 128, controls
 * from 1000, commands from 32771 and strings from 61205. IDR_MAINFRAME serves as the menu, the
 * accelerator table and the main icon at once. A table and its code find each other only through
 * these values, so changing one here changes both.
 */
#pragma once

// KIV_CPL's resource ids: templates, menus, icons, commands, controls and strings. The
// framework's own ids (ID_APP_EXIT, AFX_IDS_APP_TITLE, ...) come from FrameworkIds.h.

#include "platform/base/WinTypes.h"
#include "platform/framework/FrameworkIds.h"

// --- menus, accelerators and icons
constexpr win::UINT IDR_MAINFRAME = 128;
// The notification-area menu needs its own id, apart from IDR_MAINFRAME's menu.
constexpr win::UINT IDR_TRAY_MENU = 150;
// The page tree's images, in image-list order (image 0 is not used by any item).
constexpr win::UINT IDI_PAGE_NONE = 130;
// These values are not contiguous (131, 132, 135, 136, 146). Image-list order comes from the order
// of entries in Icons(), not from the numbers.
constexpr win::UINT IDI_PAGE_DEVICES = 131;
constexpr win::UINT IDI_PAGE_SETTINGS = 132;
constexpr win::UINT IDI_PAGE_CHANNELS = 135;
constexpr win::UINT IDI_PAGE_STREAMS = 136;
constexpr win::UINT IDI_PAGE_SYNCHRONISATION = 146;

// --- dialog templates
constexpr win::UINT IDD_ABOUTBOX = 100;
// The form that holds the page tree.
constexpr win::UINT IDD_MAIN_FORM = 101;
// The ASIO Settings page, registered by AsioSettingsResources.
constexpr win::UINT IDD_PAGE_ASIO_SETTINGS = 103;
constexpr win::UINT IDD_PAGE_DEVICES = 104;
// One template for both the input and output channels pages.
constexpr win::UINT IDD_PAGE_CHANNELS = 105;
// The device-name and channel-name dialogs are separate templates with the same layout.
constexpr win::UINT IDD_EDIT_DEVICE_NAME = 137;
constexpr win::UINT IDD_EDIT_CHANNEL_NAME = 138;
constexpr win::UINT IDD_PAGE_STREAMS = 143;
constexpr win::UINT IDD_PAGE_SYNCHRONISATION = 145;
// The dialog that reuses IDC_SYNCH_LIST for its list.
constexpr win::UINT IDD_DEVICE_SYNCH_MODE = 147;

// --- commands
constexpr win::UINT ID_TRAY_OPEN = 32771;
// The tray's Quit is a command of its own, apart from the framework's ID_APP_EXIT.
constexpr win::UINT ID_TRAY_QUIT = 32772;
// File "&Close" sends this command; it hides the window rather than ending the program.
constexpr win::UINT ID_FILE_HIDE = 32773;

// --- controls
// Main form and About box.
constexpr int IDC_PAGE_TREE = 1000;
// The static in the About box that receives its text.
constexpr int IDC_ABOUT_TEXT = 1062;
// Devices page and its name dialog.
constexpr int IDC_DEVICE_LIST = 1001;
// Control ids need to be distinct only within the dialog that holds them.
constexpr int IDC_EDIT_DEVICE_NAME = 1079;
constexpr int IDC_DEVICE_UP = 1085;
// Down has the lower value, 1084, although it sits below Up; the values do not follow screen
// order.
constexpr int IDC_DEVICE_DOWN = 1084;
constexpr int IDC_RANKING_HINT = 1087;
constexpr int IDC_APPLY_RANKING = 1086;
// The label and edit box of the device-name dialog.
constexpr int IDC_DEVICE_NAME_LABEL = 1004;
constexpr int IDC_DEVICE_NAME = 1005;
// Channels pages and their name dialog.
constexpr int IDC_CHANNEL_LIST = 1007;
// The check box for including the device name in the ASIO display name.
constexpr int IDC_INCLUDE_DEVICE_NAME = 1027;
constexpr int IDC_HARDWARE_NAME = 1081;
constexpr int IDC_HARDWARE_NAME_LABEL = 1082;
// The button that opens the channel-name dialog.
constexpr int IDC_EDIT_CHANNEL_NAME = 1080;
constexpr int IDC_CHANNEL_NAME_LABEL = 1020;
constexpr int IDC_CHANNEL_NAME = 1021;
// Streams page.
constexpr int IDC_STREAM_LIST = 1039;
// The streams list and its details control.
constexpr int IDC_STREAM_DETAILS = 1040;
// Synchronisation page and the mode dialog (which reuses the list id).
constexpr int IDC_SYNCH_LIST = 1063;
// The synchronisation page's mode button and its Apply button.
constexpr int IDC_CHANGE_SYNCH_MODE = 1071;
constexpr int IDC_APPLY_SYNCH = 1070;
// The manual and automatic rate buttons have adjacent values, 1088 and 1089.
constexpr int IDC_RATE_MANUAL = 1088;
constexpr int IDC_RATE_AUTOMATIC = 1089;
// The sample-rate control and its Apply button.
constexpr int IDC_SAMPLE_RATE = 1044;
constexpr int IDC_APPLY_SAMPLE_RATE = 1073;
// ASIO settings page.
constexpr int IDC_STREAM_GROUP = 1047;
// Each depth row has a label, a slider, a value text and an Apply button. The stream row uses 1048
// to 1058.
constexpr int IDC_STREAM_DEPTH_LABEL = 1058;
constexpr int IDC_STREAM_DEPTH_SLIDER = 1048;
constexpr int IDC_STREAM_DEPTH_TEXT = 1050;
constexpr int IDC_APPLY_STREAM_DEPTH = 1051;
constexpr int IDC_AUDIO_BUFFERS_GROUP = 1052;
// The ASIO row. Its Apply button is 1035, outside the 1047 to 1060 run the other page controls
// use.
constexpr int IDC_ASIO_DEPTH_LABEL = 1059;
constexpr int IDC_ASIO_DEPTH_SLIDER = 1053;
constexpr int IDC_ASIO_DEPTH_TEXT = 1054;
constexpr int IDC_APPLY_ASIO_DEPTH = 1035;
// The WDM row.
constexpr int IDC_WDM_DEPTH_LABEL = 1060;
constexpr int IDC_WDM_DEPTH_SLIDER = 1056;
constexpr int IDC_WDM_DEPTH_TEXT = 1057;
constexpr int IDC_APPLY_WDM_DEPTH = 1055;
// The static that receives the drop-out count; its label has no id.
constexpr int IDC_DROP_OUTS = 1038;

// --- strings
// Page labels (tree items and status pane 0).
constexpr win::UINT IDS_PAGE_DEVICES = 61205;
// The page labels are shown both as tree items and in status pane 0.
constexpr win::UINT IDS_PAGE_SETTINGS = 61206;
constexpr win::UINT IDS_PAGE_INPUT_CHANNELS = 61207;
constexpr win::UINT IDS_PAGE_OUTPUT_CHANNELS = 61208;
constexpr win::UINT IDS_PAGE_STREAMS = 61210;
constexpr win::UINT IDS_PAGE_SYNCHRONISATION = 61243;
// The window title, the icon's tip and the name other instances look for.
constexpr win::UINT IDS_PANEL_TITLE = 61234;
// Devices page.
constexpr win::UINT IDS_COL_DEVICE_NAME = 61212;
// Column titles and texts for the Devices page.
constexpr win::UINT IDS_COL_SERIAL_NUMBER = 61213;
constexpr win::UINT IDS_DEVICES_CONNECTED = 61215;
constexpr win::UINT IDS_RANKING_HINT = 61259;
// Channels pages.
constexpr win::UINT IDS_COL_CHANNEL_NAME = 61218;
// The channels pages' second column title.
constexpr win::UINT IDS_COL_ASIO_DISPLAY_NAME = 61219;
// Streams page.
constexpr win::UINT IDS_COL_AUDIO_OUT_PLUG = 61220;
// Column titles for the streams list, one per plug kind.
constexpr win::UINT IDS_COL_AUDIO_IN_PLUG = 61221;
constexpr win::UINT IDS_COL_SYNCH_OUT_PLUG = 61222;
constexpr win::UINT IDS_COL_SYNCH_IN_PLUG = 61223;
// Labels for the plug kinds.
constexpr win::UINT IDS_LABEL_AUDIO_OUT_PLUG = 61226;
constexpr win::UINT IDS_LABEL_AUDIO_IN_PLUG = 61227;
constexpr win::UINT IDS_LABEL_SYNCH_OUT_PLUG = 61228;
constexpr win::UINT IDS_LABEL_SYNCH_IN_PLUG = 61229;
// Messages for connecting plugs and streams.
constexpr win::UINT IDS_PLUG_CONNECT_FAILED = 61230;
constexpr win::UINT IDS_PLUG_CONNECTED_DETAIL = 61231;
constexpr win::UINT IDS_ISOCHRONOUS_STREAM_NUMBER = 61232;
constexpr win::UINT IDS_PLUG_CONNECTED = 61233;
constexpr win::UINT IDS_ERROR_CODE = 61235;
// Failure texts.
constexpr win::UINT IDS_ERR_FCP_NEGATIVE_RESPONSE = 61236;
constexpr win::UINT IDS_ERR_BANDWIDTH_ALLOCATION = 61237;
constexpr win::UINT IDS_ERR_CHANNEL_ALLOCATION = 61238;
constexpr win::UINT IDS_ERR_ISO_RESOURCE_ALLOCATION = 61239;
constexpr win::UINT IDS_ERR_START_STREAMING = 61240;
constexpr win::UINT IDS_ERR_CHANNEL_CHANGED_BY_BUS_RESET = 61241;
constexpr win::UINT IDS_ERR_RATE_NOT_SUPPORTED = 61242;
// Texts for supported rates, for when there are no streams, and for the streaming state.
constexpr win::UINT IDS_SUPPORTED_RATES = 61260;
constexpr win::UINT IDS_NO_STREAMS = 61264;
constexpr win::UINT IDS_STREAMS_CONNECT_FAILED = 61265;
constexpr win::UINT IDS_STREAMING = 61266;
// Synchronisation page and the mode dialog.
constexpr win::UINT IDS_COL_DEVICES = 61244;
// Column titles for the synchronisation list.
constexpr win::UINT IDS_COL_SYNCH_SOURCE = 61245;
constexpr win::UINT IDS_COL_CLK_MASTER = 61246;
constexpr win::UINT IDS_PC_DRIVER = 61247;
// Clock-domain and synchronisation-source texts.
constexpr win::UINT IDS_DOMAIN_INTERNAL = 61248;
constexpr win::UINT IDS_DOMAIN_EXTERNAL = 61249;
constexpr win::UINT IDS_SYNCH_CSP = 61251;
constexpr win::UINT IDS_SYNCH_SYT_2 = 61252;
constexpr win::UINT IDS_SYNCH_SYT_3 = 61253;
constexpr win::UINT IDS_SYNCH_EXTERNAL_CLOCK = 61254;
constexpr win::UINT IDS_SYNCH_DIGITAL_INPUT = 61255;
constexpr win::UINT IDS_SYNCH_UNSPECIFIED = 61256;
// The internal source's string is 61268, out of sequence with the other sources' 61251 to 61256.
constexpr win::UINT IDS_SYNCH_INTERNAL = 61268;
constexpr win::UINT IDS_COL_MODE = 61257;
constexpr win::UINT IDS_DEVICE_IN_USE = 61258;
// Texts for the current sample rate and the cases where it is unknown or unavailable.
constexpr win::UINT IDS_CURRENT_RATE = 61261;
constexpr win::UINT IDS_RATE_UNKNOWN = 61262;
constexpr win::UINT IDS_RATE_UNAVAILABLE = 61263;
// ASIO settings page.
constexpr win::UINT IDS_SAMPLES = 61224;
// Unit texts for the depth values: samples, microseconds and milliseconds.
constexpr win::UINT IDS_MICROSECONDS = 61225;
constexpr win::UINT IDS_MILLISECONDS = 61267;
