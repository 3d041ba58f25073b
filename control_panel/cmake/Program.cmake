# The program's core: application object, main frame with the notification-area icon, the view
# with the page tree, the About box and the program's own resources.
list(APPEND control_panel_sources
  ${CMAKE_CURRENT_LIST_DIR}/../AboutDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../KIV_CPL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../KIV_CPLDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../KIV_CPLView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../MainFrm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../NotifyAreaIcon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../res/ProgramResources.cpp
)
