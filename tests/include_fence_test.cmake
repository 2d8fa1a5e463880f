# A file reaches only the headers of its own target and of the targets it links: a small
# project builds this tree's targets and files that include across them, and a file of the
# reports that includes a header of the cut without linking it must fail to build. No file of
# the reader includes anything of the folders built on it, and no include climbs out of its
# folder with "..".
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#       [-DTOOLCHAIN_FILE=...] -P include_fence_test.cmake
cmake_minimum_required(VERSION 3.25)

# Fails when a line of one of FILES matches REGEX, saying WHAT it is.
function(forbid_lines regex what)
  foreach(file ${ARGN})
    file(STRINGS ${file} found REGEX "${regex}")
    if(found)
      message(FATAL_ERROR "${file} ${what}: ${found}")
    endif()
  endforeach()
endfunction()

# The reader is the bottom of the tree: nothing of what is built on it.
file(GLOB reader_files ${SOURCE_DIR}/d88/*.h ${SOURCE_DIR}/d88/*.cpp)
forbid_lines("^#include \"(bench|cli|cut|diff|driver|dumps|fuzz|inspect|merge|output|split|testing|tests|web)/"
  "includes from a folder built on the reader" ${reader_files})
# Sources lie one or two folders deep; builds are left out (a Windows build's wine prefix
# links the whole file system).
file(GLOB sources ${SOURCE_DIR}/*/*.h ${SOURCE_DIR}/*/*.cpp ${SOURCE_DIR}/*/*/*.h
  ${SOURCE_DIR}/*/*/*.cpp)
list(FILTER sources EXCLUDE REGEX "^${SOURCE_DIR}/build/")
forbid_lines("^#include \"[^\"]*\\.\\./" "climbs out of its folder" ${sources})

# The project: this tree's targets, and one object library a case, each a file in a folder of
# the target it links.
set(project_dir ${WORK_DIR}/project)
file(REMOVE_RECURSE ${WORK_DIR})
# NAME|FOLDER|TARGET LINKED|HEADER INCLUDED|builds or fails
set(cases
  "inspect_own|inspect|d88info_reports|inspect/TextReport.h|builds"
  "inspect_reader|inspect|d88info_reports|d88/Analysis.h|builds"
  "inspect_driver|inspect|d88info_reports|driver/Varnop.h|fails"
  "driver_linked|inspect|varnop_driver|driver/Varnop.h|builds"
  "reader_cli|d88|d88|cli/Console.h|fails"
  "reader_output|d88|d88|output/Output.h|fails"
  "driver_inspect|driver|varnop_driver|inspect/TextReport.h|fails"
  "dumps_inspect|dumps|dumps_shared|inspect/JsonReport.h|fails"
  "merge_inspect|merge|d88merge_run|inspect/Report.h|fails"
  "split_inspect|split|d88split_run|inspect/JsonReport.h|fails"
  "diff_output|diff|d88diff_run|output/Json.h|builds"
  "testing_tests|testing|d88_testing|tests/support/Run.h|fails")
set(lists "cmake_minimum_required(VERSION 3.25)\nproject(include_fence LANGUAGES CXX)\n"
  "set(VARNOP_BUILD_TESTS OFF)\nadd_subdirectory(${SOURCE_DIR} varnop)\n")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 folder)
  list(GET case 2 linked)
  list(GET case 3 header)
  file(WRITE ${project_dir}/${folder}/${name}.cpp "#include \"${header}\"\n")
  string(APPEND lists "add_library(${name} OBJECT EXCLUDE_FROM_ALL ${folder}/${name}.cpp)\n"
    "target_link_libraries(${name} PRIVATE ${linked})\n")
endforeach()
file(WRITE ${project_dir}/CMakeLists.txt ${lists})

set(toolchain)
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${project_dir} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${toolchain}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project does not configure:\n${out}${err}")
endif()

foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 3 header)
  list(GET case 4 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ${name}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "builds" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: including ${header} does not build:\n${out}${err}")
  endif()
  if(expected STREQUAL "fails")
    # It must fail for the header, not for anything else.
    string(FIND "${out}${err}" "${header}" named)
    if(status EQUAL 0 OR named EQUAL -1)
      message(FATAL_ERROR "${name}: including ${header} does not fail as it should:\n${out}${err}")
    endif()
  endif()
endforeach()
