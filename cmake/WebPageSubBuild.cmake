# The browser page for the packages, from a build of its own with emscripten beside this one
# (build/NAME/web-page), when VARNOP_PAGE_SUB_BUILD is on and emscripten is found. The page is
# made once at configure time, so that the packages know they hold it, and again by every
# build, so that it follows its sources. Leaves VARNOP_WEB_PAGE naming it for the packages.
# VARNOP_PAGE_REQUIRED makes a page that cannot be built an error rather than a warning: the
# Debian package always holds it, whatever the machine it is built on has.
option(VARNOP_PAGE_SUB_BUILD "Build the browser page with emscripten for the packages" OFF)
option(VARNOP_PAGE_REQUIRED "Fail when the browser page cannot be built" OFF)
set(VARNOP_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(VARNOP_PAGE_REQUIRED)
  set(page_missing FATAL_ERROR)
  set(VARNOP_PAGE_SUB_BUILD ON)
else()
  set(page_missing WARNING)
endif()
if(VARNOP_PAGE_SUB_BUILD AND NOT VARNOP_WEB_PAGE)
  # emcc as PATH finds it, so that a build with it out of PATH goes without the page.
  find_program(VARNOP_EMCC emcc NO_CMAKE_SYSTEM_PATH)
  if(NOT VARNOP_EMCC OR NOT EXISTS ${VARNOP_EMSCRIPTEN_TOOLCHAIN})
    message(${page_missing} "emscripten is not installed: the packages go without the page")
  else()
    set(page_build ${PROJECT_BINARY_DIR}/web-page)
    # Debian's emscripten finds Debian's acorn through NODE_PATH when node is not Debian's.
    # The native build's flags (those of dpkg-buildflags in a Debian build) are not emcc's.
    set(page_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs --unset=CFLAGS
        --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)
    set(page_build_command ${page_env} ${CMAKE_COMMAND} --build ${page_build} --target page)
    if(NOT EXISTS ${page_build}/varnop.html)
      message(STATUS "Building the browser page in ${page_build}")
      execute_process(
        COMMAND ${page_env} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${page_build} -G Ninja
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=${VARNOP_EMSCRIPTEN_TOOLCHAIN}
          -DVARNOP_BUILD_TESTS=OFF
        OUTPUT_QUIET RESULT_VARIABLE configured)
      if(configured EQUAL 0)
        execute_process(COMMAND ${page_build_command} OUTPUT_QUIET RESULT_VARIABLE built)
      endif()
    endif()
    if(EXISTS ${page_build}/varnop.html)
      set(VARNOP_WEB_PAGE ${page_build}/varnop.html)
      add_custom_target(web_page ALL COMMAND ${page_build_command}
        COMMENT "Bringing the browser page up to date" USES_TERMINAL)
    else()
      message(${page_missing} "The browser page could not be built in ${page_build}; the packages go without it")
    endif()
  endif()
endif()
