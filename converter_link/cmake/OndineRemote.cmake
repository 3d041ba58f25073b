# The register-protocol converter, built once per deliverable from the same sources: Ondine's
# (infrared and MIDI) and the ASIO extension's (MIDI only, traces, objects from the extension's
# pages). The card control and its device interface carry the build's allocation, so they are
# compiled into each variant too.
set(ondine_remote_dir ${CMAKE_SOURCE_DIR}/converter_link)
set(ondine_remote_sources
  ${ondine_remote_dir}/MessageFifo.cpp
  ${ondine_remote_dir}/OndineRemote.cpp
  ${ondine_remote_dir}/OndineRemoteOperations.cpp
  ${ondine_remote_dir}/OndineRemoteProgramming.cpp
  ${ondine_remote_dir}/KivCtrl.cpp
  ${ondine_remote_dir}/VXFWAVC.cpp
)

# The extension's trace function and page allocator, one copy for every library of its build.
if(NOT TARGET converter_link_asio_support)
  add_library(converter_link_asio_support STATIC
    ${ondine_remote_dir}/DebugTrace.cpp
    ${ondine_remote_dir}/PageAllocator.cpp
  )
  target_link_libraries(converter_link_asio_support PUBLIC platform_core)
endif()

add_library(converter_remote_ondine STATIC ${ondine_remote_sources})
target_link_libraries(converter_remote_ondine PUBLIC converter_protocol driver_client_ondine platform_ui
                                                     platform_devices platform_core)

add_library(converter_remote_asio STATIC ${ondine_remote_sources})
target_compile_definitions(converter_remote_asio PUBLIC CONVERTER_LINK_ASIO)
target_link_libraries(converter_remote_asio PUBLIC converter_protocol driver_client_ondine platform_ui
                                                   platform_devices platform_core converter_link_asio_support)

# The transports come from their own libraries (defined by a later fragment); until they exist,
# Open finds no link unless a transport factory is installed.
target_compile_definitions(converter_remote_ondine PRIVATE
  $<$<TARGET_EXISTS:converter_transports_ondine>:ONDINE_REMOTE_HAVE_MIDI ONDINE_REMOTE_HAVE_IR>)
target_link_libraries(converter_remote_ondine PUBLIC $<TARGET_NAME_IF_EXISTS:converter_transports_ondine>)
target_compile_definitions(converter_remote_asio PRIVATE
  $<$<TARGET_EXISTS:converter_transports_asio>:ONDINE_REMOTE_HAVE_MIDI>)
target_link_libraries(converter_remote_asio PUBLIC $<TARGET_NAME_IF_EXISTS:converter_transports_asio>)

if(ONDINE_BUILD_TESTS AND TARGET sim_converter AND TARGET sim_world_testing)
  ondine_add_test(converter_remote_tests SOURCES
    ${ondine_remote_dir}/tests/OndineRemoteTestSupport.cpp
    ${ondine_remote_dir}/tests/OndineRemoteFifoTest.cpp
    ${ondine_remote_dir}/tests/OndineRemoteLinkTest.cpp
    ${ondine_remote_dir}/tests/OndineRemoteOperationsTest.cpp
    ${ondine_remote_dir}/tests/OndineRemoteProgrammingTest.cpp
    ${ondine_remote_dir}/tests/OndineRemoteVxfwTest.cpp
    LIBS converter_remote_ondine sim_converter sim_world_testing)
  ondine_add_test(converter_remote_asio_tests SOURCES
    ${ondine_remote_dir}/tests/OndineRemoteTestSupport.cpp
    ${ondine_remote_dir}/tests/OndineRemoteAsioTest.cpp
    LIBS converter_remote_asio sim_converter)
endif()
