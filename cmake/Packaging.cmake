# Packages made by cpack from a build: on Linux a Debian package of everything the build
# installs, varnop_VERSION_amd64.deb; from the Windows build a zip of the two programs, README
# and the licence, varnop-VERSION-win64.zip.

# README and the licence go with every package; Debian keeps the licence as the package's
# copyright file.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
          COMPONENT documents)
else()
  set(VARNOP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/varnop)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VARNOP_DOC_DIR} COMPONENT documents)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${VARNOP_DOC_DIR} RENAME copyright
          COMPONENT documents)
endif()

set(CPACK_PACKAGE_NAME varnop)
set(CPACK_PACKAGE_VENDOR "the varnop authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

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
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the varnop authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library version the programs need, as dpkg-shlibdeps finds it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"varnop cuts fifteen fixed files (DRIVER, MUS00 to MUS04, PCM00 to PCM08) out of
a D88 floppy-disk image, byte for byte, and says clearly when the image cannot
give them. d88info shows the disks and the sector IDs of every track of a D88
file. Also the d88 image reader they are built on: a static C++17 library, its
headers and a CMake package (find_package(d88)). MIT licence.")
endif()

include(CPack)
