# Fuzz targets for every parser of outside bytes.
#
#   mirelume_fuzz_target(<name> SOURCES <files> [LINK <targets>])
#
# The sources define LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize). Every build
# gets `fuzz_replay_<name>`, an ordinary test in the fast set that feeds each file of
# tests/fuzz/regressions/<name>/ and tests/fuzz/corpus/<name>/ to the entry point, so a past
# crash stays fixed under any compiler. With MIRELUME_FUZZ=ON (clang) the build also makes the
# libFuzzer program `fuzz_<name>` under AddressSanitizer and UndefinedBehaviorSanitizer, with a
# brief run from the seed corpus (label fuzz) and a long run of 10^7 executions (labels fuzz,
# slow); a failed run prints each crashing input in hex (tests/fuzz/run_fuzzer.sh). `ninja fuzz_all`
# builds only the fuzz programs.
set(MIRELUME_FUZZ_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz)
set(MIRELUME_FUZZ_BRIEF_SECONDS 30 CACHE STRING "Length of each brief fuzz run")

if(MIRELUME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MIRELUME_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_custom_target(fuzz_all)
endif()

function(mirelume_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LINK" ${ARGN})
  set(_corpus ${MIRELUME_FUZZ_DIR}/corpus/${name})
  set(_regress ${MIRELUME_FUZZ_DIR}/regressions/${name})

  add_executable(fuzz_replay_${name} ${F_SOURCES} ${MIRELUME_FUZZ_DIR}/ReplayMain.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE ${F_LINK} mirelume_options)
  add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${_regress} ${_corpus})

  if(MIRELUME_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LINK} mirelume_options)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${name})
    # New inputs go to a scratch corpus in the build tree; the committed seeds stay as they are.
    set(_work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME fuzz_${name}_brief
      COMMAND sh ${MIRELUME_FUZZ_DIR}/run_fuzzer.sh ${_work} $<TARGET_FILE:fuzz_${name}> ${_corpus}
              -max_total_time=${MIRELUME_FUZZ_BRIEF_SECONDS})
    set_tests_properties(fuzz_${name}_brief PROPERTIES LABELS fuzz TIMEOUT 300)
    add_test(NAME fuzz_${name}_long
      COMMAND sh ${MIRELUME_FUZZ_DIR}/run_fuzzer.sh ${_work} $<TARGET_FILE:fuzz_${name}> ${_corpus} -runs=10000000)
    set_tests_properties(fuzz_${name}_long PROPERTIES LABELS "fuzz;slow" TIMEOUT 0)
  endif()
endfunction()
