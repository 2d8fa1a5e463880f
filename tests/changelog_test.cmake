# debian/changelog is NEWS.md as cmake/DebianChangelog.cmake writes it, signed by the source
# package's maintainer; a release in the making keeps the day the changelog gives it. After a
# change to NEWS.md:
#
# cmake -DNEWS=NEWS.md -DOUTPUT=debian/changelog -DPACKAGE=varnop
#       -DMAINTAINER="$(sed -n 's/^Maintainer: //p' debian/control)" -P cmake/DebianChangelog.cmake
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P changelog_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)

file(STRINGS ${SOURCE_DIR}/debian/control maintainer REGEX "^Maintainer: ")
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")
file(READ ${SOURCE_DIR}/debian/changelog committed)
set(unreleased_date)
# The newest entry's signature is the first.
string(FIND "${committed}" "\n -- " signature)
string(SUBSTRING "${committed}" ${signature} -1 signature)
if(committed MATCHES "^[^\n]* UNRELEASED;" AND
   signature MATCHES "^\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(unreleased_date -DUNRELEASED_DATE=${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1})
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
set(made ${WORK_DIR}/changelog)
run(${CMAKE_COMMAND} -DNEWS=${SOURCE_DIR}/NEWS.md -DOUTPUT=${made} -DPACKAGE=varnop
    "-DMAINTAINER=${maintainer}" ${unreleased_date}
    -P ${SOURCE_DIR}/cmake/DebianChangelog.cmake)
file(READ ${made} expected)
if(NOT committed STREQUAL expected)
  message(FATAL_ERROR "debian/changelog is not NEWS.md's; it should be:\n${expected}")
endif()
