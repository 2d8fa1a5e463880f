# Writes NAME.zip of the build's installed COMPONENTS under the folder NAME, the same bytes from
# every build of the same sources: the files in sorted order, each with the same time
# (SOURCE_DATE_EPOCH, by default the time of the last commit) and mode, and no owner or other
# extra field. Beside it NAME.zip.sha256, as sha256sum writes it. The programs are installed
# as linked (without symbols, and with no time in them): not stripped here, since a PE strip
# writes the time it runs into each program.
#
# cmake -DBUILD_DIR=... -DNAME=... -DOUTPUT_DIR=... -DSOURCE_DIR=... -DCOMPONENTS=a|b
#       -P ReproducibleZip.cmake

find_program(ZIP zip REQUIRED)
set(stage ${BUILD_DIR}/zip-stage)
file(REMOVE_RECURSE ${stage})
string(REPLACE "|" ";" COMPONENTS "${COMPONENTS}")
foreach(component ${COMPONENTS})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component}
                          --prefix ${stage}/${NAME}
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing ${component} into ${stage} failed")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
source_date_epoch(${SOURCE_DIR} epoch)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(SORT files)
foreach(file ${files})
  if(file MATCHES "\\.exe$")
    file(CHMOD ${stage}/${file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${stage}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
execute_process(COMMAND touch -d @${epoch} ${files} WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "touch could not set the files' time")
endif()

# A zip keeps local time: UTC, so that the time zone of the build does not count. -X keeps
# no owner and no extra time field, -D no folder entries.
set(zip ${OUTPUT_DIR}/${NAME}.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -9 -q ${zip} ${files}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zip could not write ${zip}")
endif()
file(SHA256 ${zip} digest)
file(WRITE ${zip}.sha256 "${digest}  ${NAME}.zip\n")
