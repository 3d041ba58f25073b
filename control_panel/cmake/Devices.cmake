# The Devices page and its device-name dialog.
list(APPEND control_panel_sources
  ${CMAKE_CURRENT_LIST_DIR}/../DlgPgDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/DevicesResources.cpp
)
