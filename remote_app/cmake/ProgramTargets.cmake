# The Ondine program: the static application object and main() over the remote_app library.
# The version text and the build date shown by the About box are build settings.
set(ONDINE_VERSION_TEXT "1.0.0" CACHE STRING "Version text of the Ondine program")
string(TIMESTAMP ondine_build_date "%b %d %Y")
set(ONDINE_BUILD_DATE "${ondine_build_date}" CACHE STRING "Build date shown by the Ondine program")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/AboutDlg.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ONDINE_VERSION_TEXT="${ONDINE_VERSION_TEXT}" ONDINE_BUILD_DATE="${ONDINE_BUILD_DATE}")

add_executable(Ondine main.cpp)
target_link_libraries(Ondine PRIVATE remote_app sim_world platform_display)
