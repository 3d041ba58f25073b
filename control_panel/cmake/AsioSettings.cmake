# The Settings page: the three buffer depths and the ASIO drop-out count.
list(APPEND control_panel_sources
  ${CMAKE_CURRENT_LIST_DIR}/../DlgPgASIOSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/AsioSettingsResources.cpp
)
