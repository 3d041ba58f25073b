# The converter behind the maker's PCI cards: the mixer-API loader, mixer controls and the
# PCI-card implementation of the converter interface.
add_library(converter_mixer STATIC
  ${CMAKE_SOURCE_DIR}/converter_link/MixerAPI.cpp
  ${CMAKE_SOURCE_DIR}/converter_link/MixerControl.cpp
  ${CMAKE_SOURCE_DIR}/converter_link/OndineMixer.cpp
  ${CMAKE_SOURCE_DIR}/converter_link/OndineMixerOperations.cpp
  ${CMAKE_SOURCE_DIR}/converter_link/OndineMixerProgramming.cpp
)
target_link_libraries(converter_mixer PUBLIC converter_protocol platform_mixer platform_devices platform_ui
                                             platform_core)

if(ONDINE_BUILD_TESTS AND TARGET sim_pci_card)
  ondine_add_test(converter_mixer_tests SOURCES
    ${CMAKE_SOURCE_DIR}/converter_link/tests/MixerAPITest.cpp
    ${CMAKE_SOURCE_DIR}/converter_link/tests/OndineMixerTest.cpp
    ${CMAKE_SOURCE_DIR}/converter_link/tests/OndineMixerOperationsTest.cpp
    ${CMAKE_SOURCE_DIR}/converter_link/tests/OndineMixerProgrammingTest.cpp
    LIBS converter_mixer sim_pci_card)
endif()
