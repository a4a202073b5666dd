# Compile settings shared by every target of our own.
# Several stored results are single-precision values that depend on the compiler
# not fusing multiply-adds and not reassociating, so contraction and fast-math stay off.
add_library(mirelume_options INTERFACE)
target_compile_options(mirelume_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math
  $<$<BOOL:${MIRELUME_WERROR}>:-Werror>)

if(MIRELUME_SANITIZE)
  target_compile_options(mirelume_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mirelume_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds every source in and below the given folders to a target, so a file's place
# in the tree decides its target and new files need no list edits.
function(mirelume_add_sources target)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    target_sources(${target} PRIVATE ${_srcs})
  endforeach()
endfunction()
