# Writes a man page as plain UTF-8 text for Windows: a byte-order mark, lines ending in CR LF,
# no hyphenation, no overstriking for bold or underline.
#
# cmake -DGROFF=groff -DSOURCE=doc/NAME.1 -DOUTPUT=NAME.txt -P ManualText.cmake

# -k reads the page as UTF-8 (preconv); HY=0 keeps words whole, -cbou leaves plain characters.
execute_process(COMMAND ${GROFF} -k -man -rHY=0 -Tutf8 -P-cbou ${SOURCE}
  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${SOURCE} (${status}): ${err}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
# U+FEFF in UTF-8.
string(ASCII 239 187 191 bom)
file(WRITE ${OUTPUT} "${bom}${text}")
