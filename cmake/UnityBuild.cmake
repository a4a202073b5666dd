# Unity builds: each target's sources compile in batches, so the headers they share (Qt's, the
# standard library's, GoogleTest's and our own) are parsed once per batch instead of once per file;
# parsing is most of a cold build's time. Files of one target must therefore not clash when they
# are compiled together: names private to a file stay distinct within its target. Turn it off for
# the quickest rebuild of one file while working on it (-DMIRELUME_UNITY=OFF).
option(MIRELUME_UNITY "Compile each target's sources in batches (quicker full builds)" ON)
set(MIRELUME_UNITY_BATCH 16 CACHE STRING
    "Sources per batch in a unity build; 0 puts all of a target's sources in one batch")
if(MIRELUME_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${MIRELUME_UNITY_BATCH})
endif()

# Some files must stay translation units of their own:
# - the allocation counter replaces the global operator new and delete; compiled beside code that
#   allocates, the compiler checks the replacement's pairs against the callers' and rejects it;
# - a file that builds a region for the wider vector unit includes its headers before the region,
#   so their inline functions keep the build's own instruction set; in a batch those headers have
#   already been read outside the region;
# - a file that includes Xlib: its macros (None, Bool, Status …) would rewrite the Qt and standard
#   headers of the files after it.
function(_mirelume_unity_must_stand_alone source out)
  get_filename_component(_name ${source} NAME)
  if(_name STREQUAL "AllocationCounter.cpp")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${source} _marks REGEX "DSPKIT_WIDE_REGION_BEGIN|#include <X11/Xlib.h>" LIMIT_COUNT 1)
  if(_marks)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_mirelume_unity_targets_in dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _mirelume_unity_targets_in(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Call once, after every target is defined.
function(mirelume_unity_exclusions)
  if(NOT MIRELUME_UNITY)
    return()
  endif()
  _mirelume_unity_targets_in(${PROJECT_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_dir ${_t} SOURCE_DIR)
    get_target_property(_sources ${_t} SOURCES)
    foreach(_src IN LISTS _sources)
      if(_src MATCHES "^\\$<" OR NOT _src MATCHES "\\.(cpp|c)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${_src})
        set(_src ${_dir}/${_src})
      endif()
      if(NOT EXISTS ${_src})
        continue() # generated while building; none of them needs to stand alone
      endif()
      _mirelume_unity_must_stand_alone(${_src} _alone)
      if(_alone)
        set_source_files_properties(${_src} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
