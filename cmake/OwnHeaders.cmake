# varnop_own_headers(TARGET [SCOPE]): TARGET's headers, and only those, for TARGET and for the
# targets that link it.
#
# Headers are included by their path from the top of the tree ("d88/D88Image.h"), yet the top
# of the tree is on no include path, since that would let any file reach any folder. Each
# folder has an include folder of its own in the build, include/FOLDER, that holds one link,
# FOLDER, to the folder's sources. A file so finds the headers of its own folder and of the
# targets it links, and the build fails on a header of any other. SCOPE is PUBLIC by default,
# INTERFACE for a library of headers alone; PRIVATE for a program whose headers no other
# target uses.
function(varnop_own_headers target)
  set(scope PUBLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  if(ARGC GREATER 1)
    set(scope ${ARGV1})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
