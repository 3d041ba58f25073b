# Tests of the VX-FW card control and its device interface. The classes themselves are compiled
# into each build of the register-protocol converter (OndineRemote.cmake).
if(ONDINE_BUILD_TESTS)
  ondine_add_test(converter_card_tests SOURCES
    ${CMAKE_SOURCE_DIR}/converter_link/tests/CardControlTest.cpp
    LIBS converter_remote_ondine sim_firewire)
endif()
