# The converter link's transports: COndineMIDI (with the "Select MIDI Ports" dialog in the
# remote-control program) and COndineIR. The ASIO extension builds COndineMIDI from the same
# source with CONVERTER_LINK_ASIO: no dialog, trace lines, objects from its own pages, and no
# infrared transport.
set(link_dir ${CMAKE_SOURCE_DIR}/converter_link)

add_library(converter_transports_ondine STATIC
  ${link_dir}/OndineMIDI.cpp
  ${link_dir}/OndineIR.cpp
  ${link_dir}/MidiPortsDialog.cpp
)
# The dialog is built with the platform's dialog manager and standard controls, and keeps its
# choice in the framework application's profile. Only the remote-control program's build has it:
# the ASIO extension's transport below links neither the framework nor the controls.
target_link_libraries(converter_transports_ondine PUBLIC
  converter_protocol platform_midi platform_irda platform_registry platform_framework platform_controls
  platform_ui platform_core)

add_library(converter_transports_asio STATIC
  ${link_dir}/OndineMIDI.cpp
)
target_compile_definitions(converter_transports_asio PUBLIC CONVERTER_LINK_ASIO)
target_link_libraries(converter_transports_asio PUBLIC converter_protocol platform_midi platform_core)
# The extension's trace function and page allocator: taken from the link's own ASIO library
# once there is one, compiled in here until then.
if(TARGET converter_link_asio_support)
  target_link_libraries(converter_transports_asio PUBLIC converter_link_asio_support)
else()
  target_sources(converter_transports_asio PRIVATE ${link_dir}/DebugTrace.cpp ${link_dir}/PageAllocator.cpp)
endif()

if(ONDINE_BUILD_TESTS)
  ondine_add_test(converter_transports_tests SOURCES
    ${link_dir}/tests/OndineMIDITest.cpp
    ${link_dir}/tests/OndineMIDIPortsDialogTest.cpp
    ${link_dir}/tests/OndineIRTest.cpp
    LIBS converter_transports_ondine sim_converter sim_irda platform_registry)
  ondine_add_test(converter_transports_asio_tests SOURCES
    ${link_dir}/tests/OndineMIDIAsioTest.cpp
    LIBS converter_transports_asio sim_converter platform_registry)
endif()
