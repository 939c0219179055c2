// Lumbrel: the general-purpose string functions over NUL-terminated byte
// strings. Most of them accept null pointers where a caller may have no
// string; characters are compared and classified as unsigned bytes.
#pragma once

#include <platform/types.h>

// Parses a decimal, octal ("017") or hexadecimal ("0x1f") number after
// spaces, tabs and line feeds, with an optional "-"; advances *string past
// what it read. Overflow wraps in 32 bits. Neither pointer may be null.
int32 stoi(char** string);

// Copies at most n characters and always terminates: destination needs n + 1
// bytes. Nothing is written when either pointer is null.
void StringNCopy(char* destination, const char* source, int32 n);

// Copies source with its terminator; returns the copied length, 0 (and writes
// nothing) when either pointer is null.
int32 StringCopy(char* destination, const char* source);

// Length of the string, 0 for null.
int32 StringLength(const char* string);

// Comparisons: a null string orders before any other, two nulls are equal;
// only the sign of the result counts.
int32 StringComp(const char* a, const char* b);
int32 StringNComp(const char* a, const char* b, int32 n);
// Case-insensitive comparison of at most n characters.
int32 StringNIComp(const char* a, const char* b, int32 n);
// Case-insensitive comparison of as many characters as the shorter string
// has, so a prefix compares equal to the longer string.
int32 StringIComp(const char* a, const char* b);

// Size of the module buffer that holds the result of SubString.
constexpr int32 SUBSTRING_BUFFER_SIZE = 512;

// The characters from start up to (not including) end, at most 511 of them,
// in a module buffer that the next call overwrites. Null gives "".
char* SubString(const char* start, const char* end);

// Appends source to destination, which must have room. Null destination:
// null; null source: destination unchanged.
char* StringCat(char* destination, const char* source);
// Appends as much of source as fits a destination of n bytes in total,
// terminator included.
char* StringNCat(char* destination, const char* source, int32 n);

// Removes count characters at 0-based position; 0 on success, -1 on refusal
// (null or empty string, position outside the string, negative count).
int32 RemoveSubString(char* string, int32 position, int32 count);

// Convert the string in place; return it (null for null).
char* UpperCase(char* string);
char* LowerCase(char* string);

// 0-based index of the first occurrence of pattern, -1 when absent or when
// pattern is empty. Neither pointer may be null.
int32 StringIndex(const char* string, const char* pattern);

// 0-based index of the first byte equal to the low 8 bits of character; -1
// for a null string, a zero character or no match.
int32 FindChar(const char* string, int character);

// Reverses the string in place; returns it (null for null).
char* ReverseString(char* string);

// Replaces every byte equal to the low 8 bits of oldCharacter by the low 8
// bits of newCharacter, up to the string's terminator on entry; returns it.
char* ReplaceChar(char* string, int oldCharacter, int newCharacter);
