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
