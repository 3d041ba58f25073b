#pragma once

// The channels pages' templates: the page (IDD_PAGE_CHANNELS, shared by the input and output
// instances) and the channel-name dialog (IDD_EDIT_CHANNEL_NAME), registered with module
// "KIV_CPL".

#include "platform/ui/DialogTemplate.h"

win::DialogTemplate ChannelsPageTemplate();
win::DialogTemplate ChannelNameEditTemplate();

// The module the templates are registered with; calling it also keeps the registration linked
// into every program that uses the pages.
win::HINSTANCE ChannelsResourceModule();
