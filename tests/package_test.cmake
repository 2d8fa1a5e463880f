# Makes the build's package with cpack, checks its file list and its checksum file, runs
# Debian's checker on the Debian package where lintian is installed, unpacks the package and
# runs its varnop on the sample image: the fifteen files must be those of
# tests/sample_files.sha256, the same on every platform.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DIMAGE=... -DCPACK=... -DVERSION=... -DDIGESTS=...
#       -DBUILD_TYPE=... -DKIND=deb|zip [-DWEB_PAGE=NAME] [-DEMULATOR=word|word...]
#       -P package_test.cmake
#
# WEB_PAGE names the browser page when the build has one for the packages.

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

# The checksum file beside the package: its SHA-256 and its name, as sha256sum writes them.
function(expect_checksum package)
  get_filename_component(name ${package} NAME)
  file(SHA256 ${package} digest)
  file(READ ${package}.sha256 listed)
  if(NOT listed MATCHES "^${digest}  ${name}\n?$")
    message(FATAL_ERROR "${name}.sha256 holds '${listed}', not the package's SHA-256 ${digest}")
  endif()
endfunction()

if(KIND STREQUAL "deb")
  set(package ${WORK_DIR}/varnop_${VERSION}-1_amd64.deb)
  string(TOLOWER "${BUILD_TYPE}" configuration)
  run(dpkg-deb --contents ${package})
  # tar's listing: the path is the sixth column.
  string(REGEX REPLACE "[^\n]* \\./" "" listed "${out}")
  set(page)
  if(WEB_PAGE)
    set(page usr/share/varnop/${WEB_PAGE})
  endif()
  expect_files("${listed}" ${page}
    usr/bin/varnop usr/bin/d88info
    usr/share/man/man1/varnop.1.gz usr/share/man/man1/d88info.1.gz
    usr/share/doc/varnop/README.md usr/share/doc/varnop/copyright
    usr/share/doc/varnop/changelog.Debian.gz
    usr/include/d88/Analysis.h usr/include/d88/D88Image.h usr/include/d88/ImageFile.h
    usr/include/d88/ImageStream.h
    usr/include/d88/Layout.h usr/include/d88/SectorSearch.h usr/lib/libd88.a
    usr/lib/cmake/d88/d88Config.cmake usr/lib/cmake/d88/d88ConfigVersion.cmake
    usr/lib/cmake/d88/d88Targets.cmake usr/lib/cmake/d88/d88Targets-${configuration}.cmake)
  run(dpkg-deb --field ${package} Package Version Architecture Depends)
  set(fields "Package: varnop\nVersion: ${VERSION}-1\nArchitecture: amd64\nDepends: [^\n]*libc6")
  if(NOT out MATCHES "${fields}")
    message(FATAL_ERROR "the package's fields:\n${out}")
  endif()
  expect_checksum(${package})
  # Debian's checker, every tag shown: no error, no warning, and the programs hardened (but
  # in a debug build, which is not optimised, so the string functions are not fortified).
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} -EvIL +pedantic ${package}
                    RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE err)
    set(unhardened FALSE)
    if(NOT configuration STREQUAL "debug" AND tags MATCHES "hardening-")
      set(unhardened TRUE)
    endif()
    if(NOT status EQUAL 0 OR tags MATCHES "(^|\n)[EW]: " OR unhardened)
      message(FATAL_ERROR "lintian (${status}) on the package:\n${tags}${err}")
    endif()
    message(STATUS "lintian on the package:\n${tags}")
  else()
    message(STATUS "lintian is not installed: the package is not checked by it")
  endif()
  run(dpkg-deb --extract ${package} ${unpacked})
  # This version everywhere the package says one: the man pages and the newest changelog entry.
  set(documents ${unpacked}/usr/share)
  foreach(page man/man1/varnop.1.gz man/man1/d88info.1.gz doc/varnop/changelog.Debian.gz)
    run(gzip -dc ${documents}/${page})
    if(NOT out MATCHES "(^|\n)\\.TH [A-Z0-9]+ 1 \"[^\"]*\" \"varnop ${VERSION}\""
       AND NOT out MATCHES "^varnop \\(${VERSION}-1\\) ")
      string(SUBSTRING "${out}" 0 200 start)
      message(FATAL_ERROR "${page} is not of version ${VERSION}:\n${start}")
    endif()
  endforeach()
  set(program ${unpacked}/usr/bin/varnop)
elseif(KIND STREQUAL "zip")
  set(top varnop-${VERSION}-win64)
  set(package ${WORK_DIR}/${top}.zip)
  run(unzip -Z1 ${package})
  set(page)
  if(WEB_PAGE)
    set(page ${top}/${WEB_PAGE})
  endif()
  expect_files("${out}" ${page} ${top}/bin/varnop.exe ${top}/bin/d88info.exe ${top}/README.txt
               ${top}/LICENSE)
  expect_checksum(${package})
  run(unzip -q ${package} -d ${unpacked})
  # Windows' line ends in README.txt, every one of them, for Notepad of any age.
  # (file(READ) as text would drop every CR: the bytes are read in hexadecimal.)
  file(READ ${unpacked}/${top}/README.txt readme HEX)
  string(REGEX MATCHALL ".." bytes "${readme}")
  set(previous "")
  set(line_ends 0)
  foreach(byte ${bytes})
    if(byte STREQUAL "0a")
      if(NOT previous STREQUAL "0d")
        message(FATAL_ERROR "README.txt has a line that does not end in CR LF")
      endif()
      math(EXPR line_ends "${line_ends} + 1")
    endif()
    set(previous ${byte})
  endforeach()
  if(line_ends LESS 10 OR NOT previous STREQUAL "0a")
    message(FATAL_ERROR "README.txt holds ${line_ends} lines, the last one not ended")
  endif()
  set(program ${unpacked}/${top}/bin/varnop.exe)
else()
  message(FATAL_ERROR "KIND must be deb or zip, not '${KIND}'")
endif()

# The packaged varnop is this version.
run(${EMULATOR} ${program} --version)
if(NOT out STREQUAL "varnop ${VERSION}\n")
  message(FATAL_ERROR "the packaged varnop --version printed '${out}'")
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
