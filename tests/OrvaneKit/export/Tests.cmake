# Exports in the kit: the choices and estimate, the frame timeline, and the audio pump reading
# real CAF files into the real movie writer (movies decoded back with libavcodec).
find_package(nlohmann_json 3 REQUIRED)
mirelume_test_suite(kit_export_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK orvane_kit media foundation
  nlohmann_json::nlohmann_json EXTRA ${PROJECT_SOURCE_DIR}/tests/support/PrivateUserFolders.cpp)
if(TARGET kit_export_tests)
  target_include_directories(kit_export_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/media)
endif()
