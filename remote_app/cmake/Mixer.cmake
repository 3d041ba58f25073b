# The monitor-mixer pages and the VX-FW settings dialog with their resources.
list(APPEND remote_app_sources
  VolumePage.cpp
  VXFWSettings.cpp
  res/MixerResources.cpp
)
list(APPEND remote_app_images
  MuteOffPng res/MuteOff.png
  MuteOnPng res/MuteOn.png
)
