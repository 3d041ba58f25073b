# The application object, document, main frame, main view with the tab views, the About box and
# their resources.
list(APPEND remote_app_sources
  OndineApp.cpp
  OndineDoc.cpp
  MainFrm.cpp
  OndineView.cpp
  TabView.cpp
  AboutDlg.cpp
  res/ProgramResources.cpp
)
