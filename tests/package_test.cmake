# Builds the packages as they are released and checks them: on Linux the Debian source and
# binary packages, made by dpkg-buildpackage from a copy of the sources, on Windows the zip. Checks their file
# lists, runs Debian's checker where lintian is installed, and runs the packaged varnop on
# the sample image: the fifteen files must be those of tests/sample_files.sha256, the same on
# every platform. What a package must hold follows from the sources: a program and its
# manual for every doc/NAME.1, and the headers the build installs.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DIMAGE=... -DVERSION=... -DDIGESTS=...
#       -DKIND=deb|zip [-DWEB_PAGE=NAME] [-DGENERATOR=... -DCXX_COMPILER=...]
#       [-DEMULATOR=word|word...] -P package_test.cmake
#
# WEB_PAGE names the browser page when the Windows build has one for the zip; the Debian
# packages always hold it.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)

# Fails unless `listed` (one path a line, folders ending in /) holds exactly the files `expected`.
function(expect_files what listed)
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  list(FILTER listed EXCLUDE REGEX "^$|/$")
  list(SORT listed)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT listed STREQUAL expected)
    string(REPLACE ";" "\n  " listed "${listed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "${what} holds:\n  ${listed}\nexpected:\n  ${expected}")
  endif()
endfunction()

# Fails unless `text` holds every one of the pieces after it.
function(expect_mentions what text)
  foreach(piece ${ARGN})
    string(FIND "${text}" "${piece}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} does not mention '${piece}':\n${text}")
    endif()
  endforeach()
endfunction()

# The programs, one for each manual page.
file(GLOB manuals RELATIVE ${SOURCE_DIR}/doc ${SOURCE_DIR}/doc/*.1)
set(programs)
foreach(manual ${manuals})
  string(REGEX REPLACE "\\.1$" "" program ${manual})
  list(APPEND programs ${program})
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(unpacked ${WORK_DIR}/unpacked)

if(KIND STREQUAL "deb")
  # A copy of the sources as git sees them (uncommitted changes and new files included,
  # what git ignores left out), or the whole tree but build/ where there is no git.
  set(copy ${WORK_DIR}/varnop-${VERSION})
  execute_process(COMMAND git -C ${SOURCE_DIR} ls-files --cached --others --exclude-standard
                  RESULT_VARIABLE status OUTPUT_VARIABLE tracked ERROR_QUIET)
  if(status EQUAL 0)
    string(REGEX REPLACE "\n$" "" tracked "${tracked}")
    string(REPLACE "\n" ";" tracked "${tracked}")
    set(sources)
    foreach(path ${tracked})
      # A file deleted but not yet committed is listed still.
      if(EXISTS ${SOURCE_DIR}/${path})
        list(APPEND sources ${path})
      endif()
    endforeach()
    string(REPLACE ";" "\n" sources "${sources}")
    file(WRITE ${WORK_DIR}/sources.txt "${sources}\n")
  else()
    file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.[a-z]*)
    list(REMOVE_ITEM sources build .git)
    string(REPLACE ";" "\n" sources "${sources}")
    file(WRITE ${WORK_DIR}/sources.txt "${sources}\n")
  endif()
  run(${CMAKE_COMMAND} -E chdir ${SOURCE_DIR} ${CMAKE_COMMAND} -E tar cf ${WORK_DIR}/sources.tar
      --files-from=${WORK_DIR}/sources.txt)
  file(MAKE_DIRECTORY ${copy})
  run(${CMAKE_COMMAND} -E chdir ${copy} ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/sources.tar)
  # The source package and the binary ones, as an upload is built. The build's own tests have
  # run already: the packages are built without them.
  run(${CMAKE_COMMAND} -E chdir ${copy} ${CMAKE_COMMAND} -E env "DEB_BUILD_OPTIONS=nocheck parallel=8"
      DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc)

  run(dpkg-architecture -qDEB_HOST_ARCH)
  string(STRIP "${out}" arch)
  run(dpkg-architecture -qDEB_HOST_MULTIARCH)
  string(STRIP "${out}" multiarch)
  # A native package: its version is the release's, with no Debian revision.
  set(source_dsc ${WORK_DIR}/varnop_${VERSION}.dsc)
  set(varnop_deb ${WORK_DIR}/varnop_${VERSION}_${arch}.deb)
  set(library_deb ${WORK_DIR}/libd88-dev_${VERSION}_${arch}.deb)
  set(page_deb ${WORK_DIR}/varnop-page_${VERSION}_all.deb)

  # The headers are those the build installs.
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed)
  file(GLOB headers RELATIVE ${WORK_DIR}/installed ${WORK_DIR}/installed/include/d88/*)
  list(TRANSFORM headers PREPEND usr/)
  list(TRANSFORM programs PREPEND usr/bin/ OUTPUT_VARIABLE in_bin)
  list(TRANSFORM manuals PREPEND usr/share/man/man1/ OUTPUT_VARIABLE in_man)
  list(TRANSFORM in_man APPEND .gz)
  set(cmake_package usr/lib/${multiarch}/cmake/d88)

  foreach(package varnop varnop-page libd88-dev)
    if(package STREQUAL "varnop")
      set(deb ${varnop_deb})
      set(expected ${in_bin} ${in_man} usr/share/doc/varnop/README)
      set(fields "Package: varnop\nVersion: ${VERSION}\nArchitecture: ${arch}\nDepends: [^\n]*libc6")
    elseif(package STREQUAL "varnop-page")
      # The page is the same on every architecture.
      set(deb ${page_deb})
      set(expected usr/share/varnop/varnop.html usr/share/varnop/varnop-page
                   usr/share/applications/varnop.desktop)
      set(fields "Package: varnop-page\nVersion: ${VERSION}\nArchitecture: all\n")
    else()
      set(deb ${library_deb})
      set(expected ${headers} usr/lib/${multiarch}/libd88.a ${cmake_package}/d88Config.cmake
                   ${cmake_package}/d88ConfigVersion.cmake ${cmake_package}/d88Targets.cmake
                   ${cmake_package}/d88Targets-none.cmake usr/lib/${multiarch}/pkgconfig/d88.pc
                   usr/share/doc/libd88-dev/README
                   usr/share/doc/libd88-dev/examples/CMakeLists.txt
                   usr/share/doc/libd88-dev/examples/example.cpp)
      set(fields "Package: libd88-dev\nVersion: ${VERSION}\nArchitecture: ${arch}\nMulti-Arch: same")
    endif()
    list(APPEND expected usr/share/doc/${package}/copyright
                         usr/share/doc/${package}/changelog.gz)
    run(dpkg-deb --contents ${deb})
    # tar's listing: the path is the sixth column.
    string(REGEX REPLACE "[^\n]* \\./" "" listed "${out}")
    expect_files(${package} "${listed}" ${expected})
    run(dpkg-deb --field ${deb} Package Version Architecture Multi-Arch Depends)
    if(NOT out MATCHES "${fields}")
      message(FATAL_ERROR "the fields of ${package}:\n${out}")
    endif()
    run(dpkg-deb --extract ${deb} ${unpacked})
  endforeach()

  # Debian's checker on the source package and the binary ones, every tag shown: no error, no
  # warning, and the programs hardened.
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} -EvIL +pedantic ${source_dsc} ${varnop_deb} ${page_deb}
                            ${library_deb}
                    RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR tags MATCHES "(^|\n)[EW]: " OR tags MATCHES "hardening-")
      message(FATAL_ERROR "lintian (${status}) on the packages:\n${tags}${err}")
    endif()
    message(STATUS "lintian on the packages:\n${tags}")
  else()
    message(STATUS "lintian is not installed: the packages are not checked by it")
  endif()

  # This version everywhere the package says one: the man pages and the newest changelog entry.
  set(documents ${unpacked}/usr/share)
  foreach(page ${in_man} usr/share/doc/varnop/changelog.gz)
    run(gzip -dc ${unpacked}/${page})
    if(NOT out MATCHES "(^|\n)\\.TH [A-Z0-9]+ 1 \"[^\"]*\" \"varnop ${VERSION}\""
       AND NOT out MATCHES "^varnop \\(${VERSION}\\) ")
      string(SUBSTRING "${out}" 0 200 start)
      message(FATAL_ERROR "${page} is not of version ${VERSION}:\n${start}")
    endif()
  endforeach()

  # The menu entry opens the page where the package puts it, through the launcher; the
  # README says where the page is and names every manual.
  file(READ ${documents}/applications/varnop.desktop entry)
  file(READ ${documents}/varnop/varnop-page launcher)
  if(NOT entry MATCHES "\nExec=/usr/share/varnop/varnop-page\n"
     OR NOT launcher MATCHES "\npage='/usr/share/varnop/varnop.html'\n")
    message(FATAL_ERROR "the menu entry does not open the installed page:\n${entry}${launcher}")
  endif()
  file(READ ${documents}/doc/varnop/README readme)
  list(TRANSFORM programs PREPEND "man " OUTPUT_VARIABLE man_commands)
  expect_mentions(README "${readme}" /usr/share/varnop/varnop.html varnop-page ${man_commands})

  # An architecture's own build (-B) needs no emscripten and no node: with them out of PATH it
  # makes the same varnop and libd88-dev, byte for byte, and no page.
  set(path_without_page_tools ${WORK_DIR}/path-without-page-tools)
  file(MAKE_DIRECTORY ${path_without_page_tools})
  # (A program's name may be one a CMake list cannot hold, such as "[": sh makes the links.)
  file(WRITE ${WORK_DIR}/path-without-page-tools.sh [[
IFS=:
for dir in $PATH; do
  for tool in "$dir"/*; do
    name="${tool##*/}"
    case "$name" in em*|node|nodejs|npm|npx) continue ;; esac
    [ -e "$1/$name" ] || ln -s "$tool" "$1/$name"
  done
done
]])
  run(sh ${WORK_DIR}/path-without-page-tools.sh ${path_without_page_tools})
  set(arch_copy ${WORK_DIR}/arch/varnop-${VERSION})
  file(MAKE_DIRECTORY ${arch_copy})
  run(${CMAKE_COMMAND} -E chdir ${arch_copy} ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/sources.tar)
  run(${CMAKE_COMMAND} -E chdir ${arch_copy} ${CMAKE_COMMAND} -E env
      PATH=${path_without_page_tools} "DEB_BUILD_OPTIONS=nocheck parallel=8"
      DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -us -uc -B)
  file(GLOB arch_debs RELATIVE ${WORK_DIR}/arch ${WORK_DIR}/arch/*.deb)
  list(SORT arch_debs)
  set(expected_arch_debs libd88-dev_${VERSION}_${arch}.deb varnop-dbgsym_${VERSION}_${arch}.deb
                         varnop_${VERSION}_${arch}.deb)
  if(NOT arch_debs STREQUAL expected_arch_debs)
    message(FATAL_ERROR "dpkg-buildpackage -B made ${arch_debs}, not ${expected_arch_debs}")
  endif()
  foreach(deb ${varnop_deb} ${library_deb})
    get_filename_component(name ${deb} NAME)
    file(SHA256 ${deb} full_build)
    file(SHA256 ${WORK_DIR}/arch/${name} arch_build)
    if(NOT full_build STREQUAL arch_build)
      message(FATAL_ERROR "${name} from dpkg-buildpackage -B differs from the full build's")
    endif()
  endforeach()

  # The CMake package finds the library in the multiarch folder from wherever it is unpacked.
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -Dd88_DIR=${unpacked}/${cmake_package})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
  run(${WORK_DIR}/consumer/d88_consumer ${IMAGE})
  set(consumed "disks 1 name VARNOP SAMPLE track 0 ids 16 first sector 256 bytes\n")
  if(NOT out STREQUAL consumed)
    message(FATAL_ERROR "the consumer built on libd88-dev printed:\n${out}")
  endif()
  set(program ${unpacked}/usr/bin/varnop)
elseif(KIND STREQUAL "zip")
  set(top varnop-${VERSION}-win64)
  run(${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -DNAME=${top} -DOUTPUT_DIR=${WORK_DIR}
      -DSOURCE_DIR=${SOURCE_DIR} "-DCOMPONENTS=programs|documents"
      -P ${SOURCE_DIR}/cmake/ReproducibleZip.cmake)
  set(package ${WORK_DIR}/${top}.zip)
  run(unzip -Z1 ${package})
  set(page)
  if(WEB_PAGE)
    set(page ${top}/${WEB_PAGE})
  endif()
  list(TRANSFORM programs PREPEND ${top}/bin/ OUTPUT_VARIABLE in_bin)
  list(TRANSFORM in_bin APPEND .exe OUTPUT_VARIABLE executables)
  list(TRANSFORM in_bin APPEND .txt OUTPUT_VARIABLE manual_texts)
  expect_files(zip "${out}" ${page} ${executables} ${manual_texts} ${top}/README.txt
               ${top}/LICENSE.txt)
  # The checksum file beside the zip: its SHA-256 and its name, as sha256sum writes them.
  file(SHA256 ${package} digest)
  file(READ ${package}.sha256 listed)
  if(NOT listed STREQUAL "${digest}  ${top}.zip\n")
    message(FATAL_ERROR "${top}.zip.sha256 holds '${listed}', not the zip's SHA-256 ${digest}")
  endif()
  run(unzip -q ${package} -d ${unpacked})

  # Windows' line ends in every text, every one of them, for Notepad of any age.
  # (file(READ) as text would drop every CR: the bytes are read in hexadecimal.)
  foreach(text README.txt LICENSE.txt ${manual_texts})
    string(REPLACE "${top}/" "" text "${text}")
    file(READ ${unpacked}/${top}/${text} bytes HEX)
    string(REGEX MATCHALL ".." bytes "${bytes}")
    set(previous "")
    set(line_ends 0)
    foreach(byte ${bytes})
      if(byte STREQUAL "0a")
        if(NOT previous STREQUAL "0d")
          message(FATAL_ERROR "${text} has a line that does not end in CR LF")
        endif()
        math(EXPR line_ends "${line_ends} + 1")
      elseif(byte STREQUAL "08" OR byte STREQUAL "1b")
        message(FATAL_ERROR "${text} holds a backspace or an escape: not plain text")
      endif()
      set(previous ${byte})
    endforeach()
    if(line_ends LESS 10 OR NOT previous STREQUAL "0a")
      message(FATAL_ERROR "${text} holds ${line_ends} lines, the last one not ended")
    endif()
  endforeach()
  # The manuals are the man pages, of this version, as UTF-8 that Notepad knows for it (read
  # as text, without the CRs).
  string(ASCII 239 187 191 byte_order_mark)
  foreach(program ${programs})
    file(READ ${unpacked}/${top}/bin/${program}.txt manual)
    string(TOUPPER ${program} title)
    if(NOT manual MATCHES "^${byte_order_mark}${title}\\(1\\)" OR NOT manual MATCHES "\nSYNOPSIS\n"
       OR NOT manual MATCHES "\nvarnop ${VERSION} ")
      string(SUBSTRING "${manual}" 0 300 start)
      message(FATAL_ERROR "bin/${program}.txt is not the manual of ${VERSION}:\n${start}")
    endif()
  endforeach()
  file(READ ${unpacked}/${top}/README.txt readme)
  list(TRANSFORM programs APPEND .txt OUTPUT_VARIABLE manual_names)
  expect_mentions(README.txt "${readme}" LICENSE.txt ${manual_names})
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
