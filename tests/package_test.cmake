# Makes the build's package with cpack, checks its file list, unpacks it and runs its varnop on
# the sample image: the fifteen files must be those of tests/sample_files.sha256, the same on
# every platform.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DIMAGE=... -DCPACK=... -DVERSION=... -DDIGESTS=...
#       -DBUILD_TYPE=... -DKIND=deb|zip [-DEMULATOR=word|word...] -P package_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)

# Fails unless `listed` (one path a line, folders ending in /) holds exactly the files `expected`.
function(expect_files listed)
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  list(FILTER listed EXCLUDE REGEX "/$")
  list(SORT listed)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT listed STREQUAL expected)
    string(REPLACE ";" "\n  " listed "${listed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "the package holds:\n  ${listed}\nexpected:\n  ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
set(unpacked ${WORK_DIR}/unpacked)

if(KIND STREQUAL "deb")
  set(package ${WORK_DIR}/varnop_${VERSION}_amd64.deb)
  string(TOLOWER "${BUILD_TYPE}" configuration)
  run(dpkg-deb --contents ${package})
  # tar's listing: the path is the sixth column.
  string(REGEX REPLACE "[^\n]* \\./" "" listed "${out}")
  expect_files("${listed}"
    usr/bin/varnop usr/bin/d88info
    usr/share/man/man1/varnop.1 usr/share/man/man1/d88info.1
    usr/share/doc/varnop/README.md usr/share/doc/varnop/copyright
    usr/include/d88/Analysis.h usr/include/d88/D88Image.h usr/include/d88/ImageFile.h
    usr/include/d88/ImageStream.h
    usr/include/d88/Layout.h usr/lib/libd88.a
    usr/lib/cmake/d88/d88Config.cmake usr/lib/cmake/d88/d88ConfigVersion.cmake
    usr/lib/cmake/d88/d88Targets.cmake usr/lib/cmake/d88/d88Targets-${configuration}.cmake)
  run(dpkg-deb --field ${package} Package Version Architecture Depends)
  if(NOT out MATCHES "Package: varnop\nVersion: ${VERSION}\nArchitecture: amd64\nDepends: [^\n]*libc6")
    message(FATAL_ERROR "the package's fields:\n${out}")
  endif()
  run(dpkg-deb --extract ${package} ${unpacked})
  set(program ${unpacked}/usr/bin/varnop)
elseif(KIND STREQUAL "zip")
  set(top varnop-${VERSION}-win64)
  set(package ${WORK_DIR}/${top}.zip)
  run(unzip -Z1 ${package})
  expect_files("${out}" ${top}/bin/varnop.exe ${top}/bin/d88info.exe ${top}/README.md
               ${top}/LICENSE)
  run(unzip -q ${package} -d ${unpacked})
  set(program ${unpacked}/${top}/bin/varnop.exe)
else()
  message(FATAL_ERROR "KIND must be deb or zip, not '${KIND}'")
endif()

set(cut ${WORK_DIR}/cut)
file(MAKE_DIRECTORY ${cut})
execute_process(COMMAND ${EMULATOR} ${program} ${IMAGE} WORKING_DIRECTORY ${cut}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "the packaged varnop ended with ${status}:\n${out}${err}")
endif()

file(STRINGS ${DIGESTS} lines REGEX "^[0-9a-f]")
set(names)
foreach(line ${lines})
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" ignored "${line}")
  set(name ${CMAKE_MATCH_2})
  list(APPEND names ${name})
  if(NOT EXISTS ${cut}/${name})
    message(FATAL_ERROR "the packaged varnop did not write ${name}")
  endif()
  file(SHA256 ${cut}/${name} digest)
  if(NOT digest STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "${name} as the packaged varnop cut it differs from ${DIGESTS}")
  endif()
endforeach()
file(GLOB written RELATIVE ${cut} ${cut}/*)
list(SORT written)
list(SORT names)
if(NOT written STREQUAL names)
  message(FATAL_ERROR "the packaged varnop wrote: ${written}")
endif()
