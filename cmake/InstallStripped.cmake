# Installed programs and modules carry no debug information: the build keeps it for developers,
# the install drops it (a user's copy is a tenth of the size). `cmake --install --strip` strips
# too; stripping twice is harmless.
#   mirelume_strip_installed(<destination as given to install()> <file name>)
function(mirelume_strip_installed destination file)
  if(NOT CMAKE_STRIP)
    return()
  endif()
  if(IS_ABSOLUTE "${destination}")
    set(_where "\$ENV{DESTDIR}${destination}/${file}")
  else()
    set(_where "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${file}")
  endif()
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"${_where}\" RESULT_VARIABLE _strip_result)
    if(NOT _strip_result EQUAL 0)
      message(FATAL_ERROR \"Could not strip ${_where}\")
    endif()")
endfunction()
