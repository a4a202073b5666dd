# The binary-interface declarations are tested inside the platform program.
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE vst3_interface)
endif()
