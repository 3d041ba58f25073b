# The program's icons, compiled into the library, and the KIV_CPL executable.
foreach(icon 128 130 131 132 135 136 146)
  ondine_embed_binary(control_panel kiv_cpl_icon${icon}_png ${CMAKE_CURRENT_SOURCE_DIR}/res/icon${icon}.png)
endforeach()

# What the About box shows besides the panel's name.
set(KIV_CPL_VERSION_MAJOR 1 CACHE STRING "KIV_CPL major version")
set(KIV_CPL_VERSION_MINOR 0 CACHE STRING "KIV_CPL minor version")
set(KIV_CPL_VERSION_BUILD 0 CACHE STRING "KIV_CPL build number")
set(KIV_CPL_LEGAL_NOTICE "Copyright (C) Ostrand" CACHE STRING "KIV_CPL legal notice line")
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/AboutDlg.cpp PROPERTIES COMPILE_DEFINITIONS
  "KIV_CPL_VERSION_MAJOR=${KIV_CPL_VERSION_MAJOR};KIV_CPL_VERSION_MINOR=${KIV_CPL_VERSION_MINOR};KIV_CPL_VERSION_BUILD=${KIV_CPL_VERSION_BUILD};KIV_CPL_LEGAL_NOTICE=\"${KIV_CPL_LEGAL_NOTICE}\"")

# The Control Panel applet starts "KIV_CPL" from its own folder, so the program is built there.
add_executable(KIV_CPL ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
# Whole: the application object and the resource tables are reached only through their
# static registrations.
target_link_libraries(KIV_CPL PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,control_panel>" platform_display)
set_target_properties(KIV_CPL PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cpl_applet)
