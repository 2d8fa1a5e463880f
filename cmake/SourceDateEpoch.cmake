# source_date_epoch(SOURCE_DIR RESULT): the time that a build of the sources in SOURCE_DIR
# gives what it makes, in seconds since 1970: SOURCE_DATE_EPOCH when set, else the time of
# the last commit, else 1980-01-01 (the earliest time a zip can hold).
function(source_date_epoch source_dir result)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    find_program(VARNOP_GIT git)
    if(VARNOP_GIT)
      execute_process(COMMAND ${VARNOP_GIT} -C ${source_dir} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0)
        set(epoch "")
      endif()
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 315532800)
  endif()
  set(${result} ${epoch} PARENT_SCOPE)
endfunction()
