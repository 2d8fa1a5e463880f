# What the packages hold besides the programs and the reader, and the packages cpack makes:
# on Linux a Debian package of everything the build installs, varnop_VERSION-1_amd64.deb; from
# the Windows build a zip of the programs, a README and the licence, varnop-VERSION-win64.zip.
# Beside each package, its SHA-256 in PACKAGE.sha256.

set(VARNOP_PACKAGE_MAINTAINER "varnop maintainers <maintainers@varnop.invalid>" CACHE STRING
  "The Debian package's maintainer, a name and a mail address")
# The browser page, when one is built (build/web/varnop.html): the packages take it along,
# beside the programs in the zip and in /usr/share/varnop in the Debian package.
set(VARNOP_WEB_PAGE "" CACHE FILEPATH "The browser page for the packages to hold, if any")
set(VARNOP_WEB_PAGE_IN_PACKAGES "")
if(VARNOP_WEB_PAGE AND EXISTS ${VARNOP_WEB_PAGE})
  get_filename_component(VARNOP_WEB_PAGE_IN_PACKAGES ${VARNOP_WEB_PAGE} NAME)
endif()

find_program(VARNOP_GZIP gzip REQUIRED)
set(VARNOP_DOCUMENTS_DIR ${PROJECT_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${VARNOP_DOCUMENTS_DIR})

# varnop_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian wants it, with gzip -9n:
# the most compression, and neither the name nor the time in the header, so that the same
# source gives the same bytes.
function(varnop_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VARNOP_GZIP} -9n --stdout ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# The man pages, compressed.
set(manual_pages)
foreach(page varnop d88info d88diff d88merge d88split)
  varnop_gzip(${PROJECT_SOURCE_DIR}/doc/${page}.1 ${VARNOP_DOCUMENTS_DIR}/${page}.1.gz)
  list(APPEND manual_pages ${VARNOP_DOCUMENTS_DIR}/${page}.1.gz)
endforeach()
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)

if(WIN32)
  # For people who unpack the zip: a plain text README with Windows' line ends.
  if(VARNOP_WEB_PAGE_IN_PACKAGES)
    # configure_file gives the template's own lines Windows' ends, not those inside a value.
    set(VARNOP_README_PAGE
"\r\n${VARNOP_WEB_PAGE_IN_PACKAGES} is the same tool as a page for the browser: open it with a\r
double-click, drop an image on it, and save the files it cuts. It works offline.\r\n")
    install(FILES ${VARNOP_WEB_PAGE} DESTINATION . COMPONENT programs)
  else()
    set(VARNOP_README_PAGE "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in
    ${VARNOP_DOCUMENTS_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${VARNOP_DOCUMENTS_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
          COMPONENT documents)
else()
  set(VARNOP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnop)
  if(VARNOP_WEB_PAGE_IN_PACKAGES)
    install(FILES ${VARNOP_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/varnop
            COMPONENT programs)
  endif()
  # Debian's machine-readable copyright file, the licence taken from LICENSE.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n+" copyright_line "${licence}")
  set(VARNOP_COPYRIGHT "${CMAKE_MATCH_1}")
  # The text after the copyright line, each line indented by a space, blank lines as " .".
  string(FIND "${licence}" "${copyright_line}" at)
  string(LENGTH "${copyright_line}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${licence}" ${at} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  set(VARNOP_LICENSE_TEXT " ${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${VARNOP_DOCUMENTS_DIR}/copyright
                 @ONLY)

  # Debian's changelog, made from NEWS.md.
  set(changelog ${VARNOP_DOCUMENTS_DIR}/changelog.Debian)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DOUTPUT=${changelog}
            -DPACKAGE=varnop -DREVISION=1 "-DMAINTAINER=${VARNOP_PACKAGE_MAINTAINER}"
            -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    VERBATIM)
  varnop_gzip(${changelog} ${changelog}.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${changelog}.gz
          ${VARNOP_DOCUMENTS_DIR}/copyright
          DESTINATION ${VARNOP_DOC_DIR} COMPONENT documents)
  set(changelog_gz ${changelog}.gz)
endif()
add_custom_target(documents ALL DEPENDS ${manual_pages} ${changelog_gz})

set(CPACK_PACKAGE_NAME varnop)
set(CPACK_PACKAGE_VENDOR "the varnop authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME varnop-${PROJECT_VERSION}-win64)
  # Only what a Windows user runs and reads: no reader library, headers or man pages.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL programs documents)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Debian revision 1 of the upstream version: varnop_VERSION-1_amd64.deb.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNOP_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The C library version the programs need, as dpkg-shlibdeps finds it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"varnop cuts fifteen fixed files (DRIVER, MUS00 to MUS04, PCM00 to PCM08) out of
a D88 floppy-disk image, byte for byte, and says clearly when the image cannot
give them. d88info shows the disks and the sector IDs of every track of a D88
file. d88diff compares two dumps of a disk sector by sector, d88merge merges
the sound sectors of several dumps into one image, and d88split writes each
disk of a file of several as a file of its own. Also the d88 image reader
they are built on: a static C++17 library, its headers and a CMake package
(find_package(d88)). MIT licence.")
endif()

include(CPack)
