// The basic AmigaOS types and truth values, as the program and its modules
// spell them, on a 64-bit Linux host.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t BYTE;
typedef uint8_t UBYTE;
typedef int16_t WORD;
typedef uint16_t UWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t BOOL;
typedef void* APTR;
typedef const void* CONST_APTR;
typedef char* STRPTR;
typedef const char* CONST_STRPTR;
typedef unsigned char TEXT;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int8_t int8;
typedef uint8_t uint8;
typedef uintptr_t TAG_DATA;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

// Builds a four-letter identifier ("FORM", "FTXT") as a 32-bit number.
#define MAKE_ID(a, b, c, d)                                                                                            \
    ((ULONG)(UBYTE)(a) << 24 | (ULONG)(UBYTE)(b) << 16 | (ULONG)(UBYTE)(c) << 8 | (ULONG)(UBYTE)(d))
