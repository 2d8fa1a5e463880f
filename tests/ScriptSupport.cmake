# What the test scripts (install_test.cmake, package_test.cmake) share.

# The emulator that runs the build's programs (empty for a native build) travels joined by '|',
# since a list cannot pass through add_test whole.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

# Runs a command, failing the test unless it succeeds; its standard output is left in `out`,
# lines ending in "\n" also where a program for Windows ended them in CR LF.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}${err}")
  endif()
  string(REPLACE "\r\n" "\n" out "${out}")
  set(out "${out}" PARENT_SCOPE)
endfunction()
