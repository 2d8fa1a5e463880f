// Marks a function whose parameter `formatIndex` (counted from 1) is a printf format and whose
// arguments for it start at `firstArgument`, so that the compiler checks every call. The
// format's rules are those of the printf the program calls: mingw's <cstdio> names them
// (its own printf or the C runtime's), gcc knows GNU's, clang knows them as printf.
#pragma once

#include <cstdio>

#if defined(__MINGW_PRINTF_FORMAT)
#define VARNOP_PRINTF_LIKE(formatIndex, firstArgument) \
    __attribute__((__format__(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__clang__)
#define VARNOP_PRINTF_LIKE(formatIndex, firstArgument) \
    __attribute__((__format__(__printf__, formatIndex, firstArgument)))
#else
#define VARNOP_PRINTF_LIKE(formatIndex, firstArgument) \
    __attribute__((__format__(__gnu_printf__, formatIndex, firstArgument)))
#endif
