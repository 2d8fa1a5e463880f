# What the installation holds besides the programs and the reader: the man pages, the browser
# page when one is built, and the notes for those who unpack or install it. On Linux the
# Debian package is built from debian/ (dpkg-buildpackage), from this installation; the
# Windows build makes the zip of the programs, their manuals as text, a README and the
# licence: the target `zip`, varnop-VERSION-win64.zip with its SHA-256 beside it in
# varnop-VERSION-win64.zip.sha256.

# The browser page, when one is built (build/web/varnop.html): the installation takes it
# along, beside the programs in the zip and in share/varnop elsewhere.
set(VARNOP_WEB_PAGE "" CACHE FILEPATH "The browser page for the packages to hold, if any")
set(VARNOP_WEB_PAGE_IN_PACKAGES "")
if(VARNOP_WEB_PAGE AND EXISTS ${VARNOP_WEB_PAGE})
  get_filename_component(VARNOP_WEB_PAGE_IN_PACKAGES ${VARNOP_WEB_PAGE} NAME)
endif()

set(VARNOP_DOCUMENTS_DIR ${PROJECT_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${VARNOP_DOCUMENTS_DIR})

# Every program's man page, doc/NAME.1.
file(GLOB VARNOP_MANUAL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
list(SORT VARNOP_MANUAL_SOURCES)
set(manual_names)
foreach(source ${VARNOP_MANUAL_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  list(APPEND manual_names ${name})
endforeach()
set(documents)

# The man pages, compressed as Debian wants them, with gzip -9n: the most compression, and
# neither the name nor the time in the header, so that the same source gives the same bytes.
# (The zip holds them as text instead.)
find_program(VARNOP_GZIP gzip REQUIRED)
set(manual_pages)
foreach(name ${manual_names})
  set(page ${VARNOP_DOCUMENTS_DIR}/${name}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${VARNOP_GZIP} -9n --stdout ${PROJECT_SOURCE_DIR}/doc/${name}.1 > ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${name}.1 VERBATIM)
  list(APPEND manual_pages ${page})
endforeach()
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
list(APPEND documents ${manual_pages})

if(WIN32)
  # The manuals as plain UTF-8 text for Windows' editors: a byte-order mark so that Notepad of
  # any age reads it as UTF-8, lines that end in CR LF, no hyphenation, no overstriking.
  find_program(VARNOP_GROFF groff REQUIRED)
  set(manual_texts)
  foreach(name ${manual_names})
    set(text ${VARNOP_DOCUMENTS_DIR}/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${VARNOP_GROFF} -DSOURCE=${PROJECT_SOURCE_DIR}/doc/${name}.1
              -DOUTPUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/ManualText.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${name}.1 ${PROJECT_SOURCE_DIR}/cmake/ManualText.cmake
      VERBATIM)
    list(APPEND manual_texts ${text})
  endforeach()
  install(FILES ${manual_texts} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT documents)
  list(APPEND documents ${manual_texts})

  # For people who unpack the zip: a plain text README with Windows' line ends.
  list(TRANSFORM manual_names APPEND .txt OUTPUT_VARIABLE VARNOP_MANUAL_TEXTS)
  list(JOIN VARNOP_MANUAL_TEXTS ", " VARNOP_MANUAL_TEXTS)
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
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${VARNOP_DOCUMENTS_DIR}/LICENSE.txt @ONLY
    NEWLINE_STYLE CRLF)
  install(FILES ${VARNOP_DOCUMENTS_DIR}/README.txt ${VARNOP_DOCUMENTS_DIR}/LICENSE.txt
          DESTINATION . COMPONENT documents)

  # The zip: what a Windows user runs and reads, no reader library, headers or man pages.
  set(zip_name varnop-${PROJECT_VERSION}-win64)
  add_custom_target(zip
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DNAME=${zip_name}
            -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            "-DCOMPONENTS=programs|documents" -P ${PROJECT_SOURCE_DIR}/cmake/ReproducibleZip.cmake
    COMMENT "Writing ${zip_name}.zip" VERBATIM)
  add_dependencies(zip ${VARNOP_PROGRAMS} documents)
  if(TARGET web_page)
    add_dependencies(zip web_page)
  endif()
else()

  # varnop_install_in_prefix(TEMPLATE TYPE DESTINATION COMPONENT): installs TEMPLATE, its
  # variables filled in now and the marker %PREFIX% at install time, so that the paths it
  # names are those of the prefix it goes to (cmake --install --prefix), not the configured one.
  # TYPE is FILE or PROGRAM.
  function(varnop_install_in_prefix template type destination component)
    get_filename_component(name ${template} NAME_WLE)
    set(made ${VARNOP_DOCUMENTS_DIR}/${name})
    configure_file(${template} ${made} @ONLY)
    set(installed ${VARNOP_DOCUMENTS_DIR}/installed/${name})
    install(CODE "
      file(READ \"${made}\" text)
      string(REPLACE %PREFIX% \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
      file(WRITE \"${installed}\" \"\${text}\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE ${type}
           FILES \"${installed}\")" COMPONENT ${component})
  endfunction()

  # The user's README: what the programs do, their manuals and where the page is. Where the
  # page is packaged apart (VARNOP_PAGE_PACKAGE), the README names its package whether this
  # build makes the page or not, so that the programs' package is the same either way.
  set(VARNOP_PAGE_PACKAGE "" CACHE STRING
      "The package that holds the browser page, when it is not the programs' own")
  list(TRANSFORM manual_names PREPEND "man " OUTPUT_VARIABLE VARNOP_MANUAL_COMMANDS)
  list(JOIN VARNOP_MANUAL_COMMANDS ", " VARNOP_MANUAL_COMMANDS)
  set(VARNOP_README_PAGE "")
  set(page_dir ${CMAKE_INSTALL_DATAROOTDIR}/varnop)
  set(VARNOP_PAGE_PATH %PREFIX%/${page_dir}/varnop.html)
  if(VARNOP_WEB_PAGE_IN_PACKAGES)
    set(VARNOP_PAGE_PATH %PREFIX%/${page_dir}/${VARNOP_WEB_PAGE_IN_PACKAGES})
    install(FILES ${VARNOP_WEB_PAGE} DESTINATION ${page_dir} COMPONENT programs)
    # The page in the desktop's menu, opened in the user's browser by a launcher beside it.
    set(VARNOP_PAGE_LAUNCHER %PREFIX%/${page_dir}/varnop-page)
    varnop_install_in_prefix(${PROJECT_SOURCE_DIR}/packaging/varnop-page.in PROGRAM ${page_dir}
                             programs)
    varnop_install_in_prefix(${PROJECT_SOURCE_DIR}/packaging/varnop.desktop.in FILE
                             ${CMAKE_INSTALL_DATAROOTDIR}/applications programs)
  endif()
  if(VARNOP_WEB_PAGE_IN_PACKAGES OR VARNOP_PAGE_PACKAGE)
    set(page_from "")
    if(VARNOP_PAGE_PACKAGE)
      set(page_from " (in the package ${VARNOP_PAGE_PACKAGE})")
    endif()
    set(VARNOP_README_PAGE "
No terminal? The same tool is a page for the browser${page_from},
which \"varnop\" in the desktop's menu opens:

    ${VARNOP_PAGE_PATH}

Drop an image on it to see its disks and problems and to save the fifteen files
as a zip. It works offline; the image never leaves the computer.
")
  endif()
  varnop_install_in_prefix(${PROJECT_SOURCE_DIR}/packaging/README.in FILE
                           ${CMAKE_INSTALL_DOCDIR} documents)
endif()
add_custom_target(documents ALL DEPENDS ${documents})
