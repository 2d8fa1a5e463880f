# README's first command on a fresh Debian machine that has only cmake, ninja-build and g++:
# the sample preset is configured and built in a scratch folder with a PATH that holds those
# programs and the tools they come with, and no GoogleTest, JSON library, emscripten or npm
# to be found. It must build both programs, cut the sample image and say where they are.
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
set(build ${WORK_DIR}/build)
set(fresh ${CMAKE_COMMAND} -E env PATH=${bin})
run(${fresh} ${CMAKE_COMMAND} --preset sample -S ${SOURCE_DIR} -B ${build}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
set(configured "${out}")
run(${fresh} ${CMAKE_COMMAND} --build ${build} --target run-sample --parallel 4)
set(built "${out}")

foreach(program driver/varnop inspect/d88info)
  if(NOT EXISTS ${build}/${program})
    message(FATAL_ERROR "the sample build did not build ${program}:\n${built}")
  endif()
endforeach()
string(REGEX MATCHALL "\ncutting \\.\\.\\. [A-Z0-9]+" lines "${built}")
list(LENGTH lines cut)
if(NOT cut EQUAL 15)
  message(FATAL_ERROR "the sample build cut ${cut} files:\n${built}")
endif()
if(NOT built MATCHES "\nThe programs: ${build}/driver/varnop ${build}/inspect/d88info\n")
  message(FATAL_ERROR "the sample build does not say where the programs are:\n${built}")
endif()
if("${configured}${built}" MATCHES "npm|emscripten|emcc")
  message(FATAL_ERROR "the sample build reaches for the page's tools:\n${configured}${built}")
endif()
