# Installs the build into a fresh prefix, checks that the programs, man pages, headers and
# CMake package are there, and builds and runs a small project against the installed reader.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DIMAGE=... -DGENERATOR=...
#       -DCXX_COMPILER=... -DCXX_FLAGS=... -DLINKER_FLAGS=... -DBUILD_TYPE=...
#       [-DTOOLCHAIN_FILE=... -DEXE_SUFFIX=.exe -DEMULATOR=word|word...] -P install_test.cmake
#
# A cross build installs programs for its target: they run through the emulator, and the small
# project is built with the same toolchain.
include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(path bin/varnop${EXE_SUFFIX} bin/d88info${EXE_SUFFIX} bin/d88diff${EXE_SUFFIX}
        bin/d88merge${EXE_SUFFIX} bin/d88split${EXE_SUFFIX} bin/d88ls${EXE_SUFFIX} bin/d88conv${EXE_SUFFIX}
        bin/d88get${EXE_SUFFIX} share/man/man1/d88ls.1.gz share/man/man1/d88get.1.gz
        share/man/man1/varnop.1.gz share/man/man1/d88info.1.gz share/man/man1/d88diff.1.gz
        share/man/man1/d88merge.1.gz share/man/man1/d88split.1.gz share/man/man1/d88conv.1.gz
        include/d88/Allocate.h include/d88/Analysis.h include/d88/D88Image.h
        include/d88/FileFacts.h include/d88/ImageStream.h include/d88/Layout.h
        include/d88/D88Writer.h include/d88/SectorMatch.h include/d88/SectorSearch.h
        include/d88/ByteSource.h include/d88/ByteSink.h include/d88/Limits.h
        share/doc/libd88-dev/README share/doc/libd88-dev/examples/example.cpp
        share/doc/libd88-dev/examples/CMakeLists.txt)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# The library's own plumbing stays its own: the operating system's side of files, temporary
# files and the process-wide signal handlers of the programs that write them.
foreach(header ImageFile.h LongPath.h ReplaceFile.h TemporaryFile.h)
  if(EXISTS ${prefix}/include/d88/${header})
    message(FATAL_ERROR "installed, but the library's own: include/d88/${header}")
  endif()
endforeach()
file(GLOB installed_headers ${prefix}/include/d88/*.h)
foreach(header ${installed_headers})
  file(READ ${header} text)
  if(text MATCHES "prepareSignals|createTemporary|commitTemporary|discardTemporary|openImageFile|replaceFile\\(")
    message(FATAL_ERROR "${header} shows the library's own file plumbing")
  endif()
endforeach()
# The container's state (its file, window and tables) is the library's own too: the installed
# class shows it as room alone.
file(READ ${prefix}/include/d88/D88Image.h image_header)
string(REGEX MATCH "\nclass D88Image {.*\n};" image_class "${image_header}")
string(REGEX REPLACE "^.*\nprivate:" "" image_private "${image_class}")
string(REGEX MATCHALL "[A-Za-z0-9]+_ *[[=;]" image_fields "${image_private}")
if(NOT image_class OR NOT image_fields STREQUAL "state_[")
  message(FATAL_ERROR "the installed D88Image shows its state: ${image_fields}")
endif()
# A glob's wildcard stands for one folder where more follow it: the library's folder may be two
# deep (lib/x86_64-linux-gnu in a Debian build).
file(GLOB_RECURSE pkgconfig_file ${prefix}/*/d88.pc)
list(FILTER pkgconfig_file INCLUDE REGEX "/pkgconfig/d88\\.pc$")
if(NOT pkgconfig_file)
  message(FATAL_ERROR "not installed: the pkg-config file d88.pc")
endif()
file(GLOB_RECURSE package_config ${prefix}/*/d88Config.cmake)
if(NOT package_config)
  message(FATAL_ERROR "not installed: the CMake package d88Config.cmake")
endif()

# Installed to a prefix of its own choosing, the menu entry and the README name the page
# where it went.
if(EXISTS ${prefix}/share/applications/varnop.desktop)
  file(READ ${prefix}/share/applications/varnop.desktop entry)
  file(READ ${prefix}/share/varnop/varnop-page launcher)
  file(READ ${prefix}/share/doc/varnop/README readme)
  set(page ${prefix}/share/varnop/varnop.html)
  string(FIND "${readme}" "    ${page}\n" named)
  if(NOT EXISTS ${page} OR NOT entry MATCHES "\nExec=${prefix}/share/varnop/varnop-page\n"
     OR NOT launcher MATCHES "\npage='${page}'\n" OR named EQUAL -1)
    message(FATAL_ERROR "the menu entry or README do not name the installed page:\n"
            "${entry}${launcher}${readme}")
  endif()
endif()

run(${EMULATOR} ${prefix}/bin/d88info${EXE_SUFFIX} ${IMAGE})
string(FIND "${out}" "disk 0 offset 0 " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the installed d88info printed:\n${out}")
endif()

set(cross_options)
if(TOOLCHAIN_FILE)
  # A toolchain looks for packages under its own root only; name this one's folder outright.
  file(GLOB package_dirs ${prefix}/*/cmake/d88)
  set(cross_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -Dd88_DIR=${package_dirs})
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR} ${cross_options}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${EMULATOR} ${WORK_DIR}/consumer/d88_consumer${EXE_SUFFIX} ${IMAGE})
set(expected "disks 1 name VARNOP SAMPLE track 0 ids 16 first sector 256 bytes\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the consumer printed:\n${out}\nexpected:\n${expected}")
endif()

# The example of the guide, as a user copies it out of the installed documents: its large
# objects made by d88::allocate, so that it runs where a thread's stack is 1 MiB (Windows).
run(${CMAKE_COMMAND} -S ${prefix}/share/doc/libd88-dev/examples -B ${WORK_DIR}/example
    -G ${GENERATOR} ${cross_options} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run(${EMULATOR} ${WORK_DIR}/example/d88-example${EXE_SUFFIX} ${IMAGE})
string(REGEX REPLACE "^[^\n]*: " "" example_out "${out}")
set(expected_example "1 disks\ndisk 0 \"VARNOP SAMPLE\": 160 tracks, 0 problems\ntrack 0: 16 sectors, the first C 0 H 0 R 11 N 1\n")
if(NOT example_out STREQUAL expected_example)
  message(FATAL_ERROR "the example printed:\n${out}\nexpected:\n${expected_example}")
endif()

# pkg-config finds the same from the installed d88.pc, wherever the prefix is.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG AND NOT TOOLCHAIN_FILE)
  get_filename_component(pkgconfig_dir ${pkgconfig_file} DIRECTORY)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pkgconfig_dir} ${PKG_CONFIG} --cflags --libs d88)
  separate_arguments(pkgconfig_flags UNIX_COMMAND "${out}")
  # With the build's own flags, such as the sanitizers' that the library was compiled with.
  separate_arguments(build_flags UNIX_COMMAND "${LINKER_FLAGS} ${CXX_FLAGS}")
  run(${CXX_COMPILER} -std=c++17 ${build_flags} ${prefix}/share/doc/libd88-dev/examples/example.cpp
      ${pkgconfig_flags} -o ${WORK_DIR}/example-pkg-config)
  run(${WORK_DIR}/example-pkg-config ${IMAGE})
  string(REGEX REPLACE "^[^\n]*: " "" example_out "${out}")
  if(NOT example_out STREQUAL expected_example)
    message(FATAL_ERROR "the example built with pkg-config printed:\n${out}")
  endif()
elseif(NOT TOOLCHAIN_FILE)
  message(STATUS "pkg-config is not installed: d88.pc is not tried")
endif()
