# README's first command on a fresh Debian machine that has only cmake, ninja-build and g++:
# the sample preset is configured and built in a scratch folder with a PATH that holds those
# programs and the tools they come with, and no GoogleTest, JSON library, emscripten or npm
# to be found. It must build every program (one for each doc/NAME.1), cut the sample image and
# say where they are.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P sample_test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(bin ${WORK_DIR}/bin)
file(MAKE_DIRECTORY ${bin})
# cmake, ninja-build, g++ and what they bring: binutils, and the base system's sh and gzip.
foreach(tool cmake ninja g++ gcc c++ cc ar ranlib ld as nm strip objdump readelf sh gzip)
  find_program(found_${tool} ${tool} REQUIRED)
  file(CREATE_LINK ${found_${tool}} ${bin}/${tool} SYMBOLIC)
endforeach()
# A folder whose name holds the page's tools' names, as a checkout's may: the build must
# not be taken to reach for them because its paths name them.
set(build ${WORK_DIR}/npm-emcc-emscripten/build)
set(fresh ${CMAKE_COMMAND} -E env PATH=${bin})
run(${fresh} ${CMAKE_COMMAND} --preset sample -S ${SOURCE_DIR} -B ${build}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
set(configured "${out}")
run(${fresh} ${CMAKE_COMMAND} --build ${build} --target run-sample --parallel 4)
set(built "${out}")

string(REGEX MATCHALL "\ncutting \\.\\.\\. [A-Z0-9]+" lines "${built}")
list(LENGTH lines cut)
if(NOT cut EQUAL 15)
  message(FATAL_ERROR "the sample build cut ${cut} files:\n${built}")
endif()
# The last line names every program, one for each doc/NAME.1, by the path of the file built.
file(GLOB manuals RELATIVE ${SOURCE_DIR}/doc ${SOURCE_DIR}/doc/*.1)
list(SORT manuals)
if(NOT built MATCHES "\nThe programs: ([^\n]*)\n")
  message(FATAL_ERROR "the sample build does not say where the programs are:\n${built}")
endif()
separate_arguments(said UNIX_COMMAND "${CMAKE_MATCH_1}")
set(expected)
foreach(manual ${manuals})
  string(REGEX REPLACE "\\.1$" "" program ${manual})
  list(APPEND expected ${program})
endforeach()
set(named)
foreach(path ${said})
  get_filename_component(program ${path} NAME)
  list(APPEND named ${program})
  string(FIND "${path}" "${build}/" at)
  if(NOT at EQUAL 0 OR NOT EXISTS ${path})
    message(FATAL_ERROR "the sample build names ${path}, which it did not build:\n${built}")
  endif()
endforeach()
if(NOT named STREQUAL expected)
  message(FATAL_ERROR "the sample build names the programs ${named}, not ${expected}:\n${built}")
endif()
# Words of the build's own, not of the folders it runs in, whatever those are called.
string(REPLACE "${build}" "BUILD" said "${configured}${built}")
string(REPLACE "${SOURCE_DIR}" "SOURCE" said "${said}")
if(said MATCHES "npm|emscripten|emcc")
  message(FATAL_ERROR "the sample build reaches for the page's tools:\n${configured}${built}")
endif()
