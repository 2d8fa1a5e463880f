# varnop_product_options: how every part of the product is compiled and linked, the reader
# library, the two programs and what they share. Link it PRIVATE; a library that is installed
# links it as $<BUILD_INTERFACE:varnop_product_options>, since the options are the build's own.
add_library(varnop_product_options INTERFACE)

# The product uses nothing of the C++ runtime, so it is built without exceptions and RTTI and
# loads only the C library. Stricter warnings than the rest of the tree: CI turns them into
# errors (CMAKE_COMPILE_WARNING_AS_ERROR).
set(product_options -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -Wpedantic -Wconversion -Wshadow)

# The hardening is for Linux's ELF programs only: mingw's linker refuses the -z flags, a PE
# program gets ASLR and NX by default, and WebAssembly has neither relocations to protect nor
# a C library with fortified functions.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Hardened as Debian builds its packages: checked forms of the C library's string and
  # stream functions where the optimiser can see the sizes (it needs optimisation), canaries
  # on the stack, a position-independent program, and relocations made read-only once
  # resolved, all of them at start.
  list(APPEND product_options
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong -fPIE)
  target_link_options(varnop_product_options INTERFACE
    -pie -Wl,-z,relro,-z,now
    # Drop the C++ runtime from what is loaded at start: nothing in the product needs it.
    -Wl,--as-needed)
endif()
# Builds that reproduce: the folders the sources and the build are in are left out of what is
# compiled (file names in messages and debugging information start at the top of the tree),
# and a PE program carries no time of its linking.
list(APPEND product_options -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
# A release's programs are linked without symbols rather than stripped afterwards: a PE strip
# writes the time it runs and a new checksum into the program's header.
if(WIN32)
  target_link_options(varnop_product_options INTERFACE -Wl,--no-insert-timestamp
    "$<$<CONFIG:Release,MinSizeRel>:-s>")
endif()

# Only for C++: the programs' Windows resources go through the resource compiler.
target_compile_options(varnop_product_options INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:${product_options}>")
