# Long renders. Every test here carries the `slow` label, so the fast set (`ctest -LE slow`) leaves
# them out; run them with `ctest --test-dir build -L slow`.
file(GLOB _slow_qvbrain CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qvbrain/*_test.cpp)
if(_slow_qvbrain)
  add_executable(qvbrain_slow_tests ${_slow_qvbrain} ${CMAKE_CURRENT_LIST_DIR}/../support/AllocationCounter.cpp)
  target_link_libraries(qvbrain_slow_tests PRIVATE orvane_qvbrain GTest::gtest GTest::gmock GTest::gtest_main
                        mirelume_options)
  target_include_directories(qvbrain_slow_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
  gtest_discover_tests(qvbrain_slow_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS slow TIMEOUT 900)
endif()

# Every sound the product ships, played as a user would play it. The whole set is slow; a short
# choice of sounds runs in the fast set.
set(_shipped ${CMAKE_CURRENT_LIST_DIR}/sounds)
add_executable(shipped_sounds_tests ${_shipped}/ShippedSounds.cpp ${_shipped}/ShippedSounds_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/AllocationCounter.cpp)
target_link_libraries(shipped_sounds_tests PRIVATE mirelume_plugin orvane_kit orvane_engine orvane_qvbrain
  mirelume_editor_model_core GTest::gtest GTest::gmock GTest::gtest_main mirelume_options)
target_include_directories(shipped_sounds_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support
  ${PROJECT_SOURCE_DIR}/engine/qvbrain ${PROJECT_SOURCE_DIR}/MirelumeApp/model)
gtest_discover_tests(shipped_sounds_tests TEST_FILTER "Every/ShippedSounds.*:ShippedSoundsList.*:ShippedSoundsRegisters.*" DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS slow TIMEOUT 900)
gtest_discover_tests(shipped_sounds_tests TEST_FILTER "OneOfEachModel/ShippedSoundsQuick.*:ShippedSoundsRuler.*:ShippedSoundsRunaway.*:ShippedSoundsPlacement.*" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300)

# The fast sung voice against the reference one, side by side over phrases and held vowels.
file(GLOB _slow_vocalith CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/vocalith/*_test.cpp)
if(_slow_vocalith)
  add_executable(vocalith_slow_tests ${_slow_vocalith})
  target_link_libraries(vocalith_slow_tests PRIVATE vocalith GTest::gtest GTest::gtest_main mirelume_options)
  gtest_discover_tests(vocalith_slow_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS slow TIMEOUT 1800)
endif()
