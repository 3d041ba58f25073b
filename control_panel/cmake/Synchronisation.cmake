# The synchronisation page with its synch-mode dialog, and the streams page.
list(APPEND control_panel_sources
  ${CMAKE_CURRENT_LIST_DIR}/../DlgPgSynchronisation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../DlgPgStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/SynchronisationResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/StreamsResources.cpp
)
