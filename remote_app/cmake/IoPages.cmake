# The analog and digital I/O pages with their dialog templates and bitmaps.
list(APPEND remote_app_sources
  AnalogPage.cpp
  DigitalPage.cpp
  IoPageBanks.cpp
  res/IoPageResources.cpp
)
list(APPEND remote_app_images
  NamePlate16Png res/NamePlate16.png
  NamePlate8Png res/NamePlate8.png
  LampOffPng res/LampOff.png
  LampOnPng res/LampOn.png
  TrimPlus4dBuPng res/TrimPlus4dBu.png
  TrimMinus10dBVPng res/TrimMinus10dBV.png
)
