# Compile settings shared by every target of our own.
# Several stored results are single-precision values that depend on the compiler
# not fusing multiply-adds and not reassociating, so contraction and fast-math stay off.
# Nothing reads errno after a math call, so sqrt and friends may compile to plain
# instructions and loops around them can vectorise; results are unchanged.
add_library(mirelume_options INTERFACE)
target_compile_options(mirelume_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math -fno-math-errno
  $<$<BOOL:${MIRELUME_WERROR}>:-Werror>)

if(MIRELUME_LIGHT_DEBUG)
  # Comes after the build type's flags, so it replaces a full -g.
  target_compile_options(mirelume_options INTERFACE -g1)
endif()

if(MIRELUME_SANITIZE)
  target_compile_options(mirelume_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mirelume_options INTERFACE -fsanitize=address,undefined)
endif()

if(MIRELUME_FUZZ)
  # Coverage for libFuzzer in every library a fuzz target links, plus the sanitizers that make
  # a bad read or an undefined conversion stop the run.
  target_compile_options(mirelume_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mirelume_options INTERFACE -fsanitize=address,undefined)
endif()

if(MIRELUME_TSAN)
  # ThreadSanitizer cannot run functions the loader picks per processor (target clones).
  target_compile_definitions(mirelume_options INTERFACE MIRELUME_NO_TARGET_CLONES)
  target_compile_options(mirelume_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(mirelume_options INTERFACE -fsanitize=thread)
endif()

# Adds every source in and below the given folders to a target, so a file's place
# in the tree decides its target and new files need no list edits.
function(mirelume_add_sources target)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    target_sources(${target} PRIVATE ${_srcs})
  endforeach()
endfunction()

# A library made of every source in and below one folder. A folder without sources
# yet becomes an interface library, so modules can grow one at a time.
# Usage: mirelume_module(<target> <folder> [FLAT] [DIRS <more folders>...] [DEPS <targets>...]);
# FLAT skips subfolders. A module without sources yet becomes an interface library.
function(mirelume_module target dir)
  cmake_parse_arguments(M "FLAT" "" "DIRS;DEPS" ${ARGN})
  set(_srcs "")
  foreach(_dir IN ITEMS ${dir} ${M_DIRS})
    if(M_FLAT)
      file(GLOB _found CONFIGURE_DEPENDS "${_dir}/*.cpp" "${_dir}/*.c")
    else()
      file(GLOB_RECURSE _found CONFIGURE_DEPENDS "${_dir}/*.cpp" "${_dir}/*.c")
    endif()
    list(APPEND _srcs ${_found})
  endforeach()
  if(_srcs)
    add_library(${target} STATIC ${_srcs})
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE mirelume_options)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# Include folders for users of a module, whether it is static or interface so far.
function(mirelume_public_includes target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${ARGN})
  else()
    target_include_directories(${target} PUBLIC ${ARGN})
  endif()
endfunction()
