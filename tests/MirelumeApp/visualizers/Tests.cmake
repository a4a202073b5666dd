# The visualizers' model: frame records and the renderers' CPU planners, no Qt, no GPU.
# The editor model brings the engine after the kit; listing the engine here again would put it
# before the kit on the link line.
if(TARGET mirelume_editor_model)
  mirelume_test_suite(viz_model_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK mirelume_editor_model)
endif()

# The renderers, the pipeline cache and the factory on the real GPU layer (llvmpipe in CI).
if(TARGET mirelume_viz_gpu)
  find_package(PNG REQUIRED)
  set(_gpu_support ${PROJECT_SOURCE_DIR}/tests/platform/gpu/support)
  mirelume_test_suite(viz_gpu_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/gpu
    LINK mirelume_viz_gpu mirelume_editor_model PNG::PNG EXTRA ${_gpu_support}/GpuTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/viz/VizDemoPhrase.cpp)
  if(TARGET viz_gpu_tests)
    target_include_directories(viz_gpu_tests PRIVATE ${_gpu_support} ${PROJECT_SOURCE_DIR}/tests/support/viz)
    target_compile_definitions(viz_gpu_tests PRIVATE MIRELUME_PICTURES_DIR="${PROJECT_BINARY_DIR}/pictures"
                              MIRELUME_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # The oscilloscope reads the standard preferences: never the user's own.
    mirelume_private_user_folders(viz_gpu_tests KEEP_CACHE)
    # Pictures of further skins of a look the fast set already draws, and large pictures of skins
    # that ray-march, run under the slow label.
    set(_slow_file "${CMAKE_CURRENT_BINARY_DIR}/viz_gpu_tests_slow.cmake")
    file(GENERATE OUTPUT "${_slow_file}" CONTENT
"foreach(_test IN LISTS viz_gpu_tests_TESTS)\n  if(_test MATCHES \"^SlowSkins/\" OR _test MATCHES \"^SlowPictures[.]\")\n    set_tests_properties(\"\${_test}\" PROPERTIES LABELS slow)\n  endif()\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_slow_file}")
  endif()
endif()

# The word board's block list is outside text: any bytes through its reader and the guard.
if(TARGET mirelume_editor_model)
  mirelume_fuzz_target(flap_blocklist SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/flap_blocklist_fuzz.cpp
    LINK mirelume_editor_model)
endif()

# The oscilloscope's preferences, read once per process: a program of their own, with its own
# configuration folder.
if(TARGET mirelume_editor_model)
  mirelume_test_suite(viz_osc_settings_tests DIRS ${CMAKE_CURRENT_LIST_DIR}/settings LINK mirelume_editor_model)
  if(TARGET viz_osc_settings_tests)
    mirelume_private_user_folders(viz_osc_settings_tests)
  endif()
endif()
