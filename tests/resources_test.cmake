# The Windows programs' resources, as objdump shows the system what a program carries: a
# manifest (type 24, RT_MANIFEST, ID 1, the one a process is started with) declaring long
# paths and the supported Windows versions, a version resource (type 16, RT_VERSION) with the
# build's version, and ASLR and NX, which PE programs get from the linker.
#
# cmake -DOBJDUMP=... -DVERSION=... -DPROGRAMS=a.exe|b.exe -P resources_test.cmake

string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")

# The bytes of `text` in UTF-16LE, as the version resource holds its strings, in hexadecimal.
function(utf16_hex text result)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${result} ${hex} PARENT_SCOPE)
endfunction()

foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${OBJDUMP} -p ${program} RESULT_VARIABLE status OUTPUT_VARIABLE headers
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${name} failed (${status}): ${err}")
  endif()
  # The type table's entries, each followed by its name table: the manifest must be ID 1.
  set(entry "\n[0-9a-f]+   Entry: ID: 0x0000")
  string(REGEX MATCH "${entry}18, [^\n]*\n[^\n]*Name Table[^\n]*\n[^\n]*Entry: ID: 0x000001,"
         manifest "${headers}")
  string(REGEX MATCH "${entry}10, " version "${headers}")
  if(NOT manifest OR NOT version)
    message(FATAL_ERROR
            "${name} lacks its manifest (24, ID 1) or version resource (16):\n${headers}")
  endif()
  foreach(flag DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA)
    if(NOT headers MATCHES "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*\t+${flag}\n")
      message(FATAL_ERROR "${name} is not marked ${flag}:\n${headers}")
    endif()
  endforeach()

  file(READ ${program} bytes HEX)
  set(wanted)
  set(settings "http://schemas.microsoft.com/SMI/2016/WindowsSettings")
  foreach(text "<longPathAware xmlns=\"${settings}\">true</longPathAware>"
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
    string(HEX "${text}" hex)
    list(APPEND wanted "${text}=${hex}")
  endforeach()
  foreach(text "FileVersion" "${VERSION}" "ProductName" "varnop" "OriginalFilename" "${name}")
    utf16_hex("${text}" hex)
    list(APPEND wanted "${text} (UTF-16)=${hex}")
  endforeach()
  foreach(item ${wanted})
    string(REGEX MATCH "^(.*)=([0-9a-f]+)$" ignored "${item}")
    string(FIND "${bytes}" "${CMAKE_MATCH_2}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name} does not hold ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  message(STATUS "${name}: manifest, version resource ${VERSION}, ASLR and NX")
endforeach()
