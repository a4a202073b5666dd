# The media layer against the real libsndfile and FFmpeg: files checked with ffprobe and, for
# movies, decoded back with libavcodec in the test.
set(_media_tests ${CMAKE_CURRENT_LIST_DIR})
find_package(nlohmann_json 3 REQUIRED)
mirelume_test_suite(media_tests DIRS ${_media_tests} LINK media foundation nlohmann_json::nlohmann_json)
if(TARGET media_tests)
  # The picture converter is the writer's own piece; its test reads it directly.
  target_include_directories(media_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/media
                                                 ${PROJECT_SOURCE_DIR}/platform/media/src)
endif()

# Audio files are kept and shared: any bytes through the CAF reader.
mirelume_fuzz_target(caf_reader SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/targets/caf_reader_fuzz.cpp LINK media)
