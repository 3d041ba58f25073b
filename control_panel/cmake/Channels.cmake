# The input and output channels pages and the channel-name dialog.
list(APPEND control_panel_sources
  ${CMAKE_CURRENT_LIST_DIR}/../DlgPgChannels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/ChannelsResources.cpp
)
