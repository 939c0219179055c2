// Small helpers of Quorvel: file tests and line input, number formatting,
// tag list editing, menu and gadget state, window titles and path parts.
#pragma once

#include <platform/utility.h>

#include <cstdio>

struct Gadget;
struct Menu;
struct MenuItem;
struct Window;

// 1 unless opening the file fails because it is not there (EPERM, ENOENT,
// ENXIO, ENOTBLK); a file that is locked or unreadable still exists.
BOOL FileExists(const char* name);
// fopen of name after TrimSpaces (which changes name); null for a null or
// empty name or mode.
FILE* OpenFile(char* name, const char* mode);
// Cuts trailing white space in place and returns the first character that
// is not a space, tab or line feed.
char* TrimSpaces(char* string);
// fgets without the line feed at the end of the line.
char* FGetS(char* buffer, int32 size, FILE* stream);

// Size of a buffer that holds any 32-bit number in decimal.
enum { ITOA_BUFFER_SIZE = 12 };
void itoa(int32 number, char* buffer);
// Two upper-case hex digits of byte into buffer (3 bytes); returns buffer.
char* Byt2Str(char* buffer, UBYTE byte);
// One hex dump line of count bytes: hex digits in groups of four bytes, then
// the printable bytes. Writes 4 * count characters and a terminator; returns
// 4 * count.
int32 MakeHexASCIIStr(char* out, const UBYTE* data, int32 count);
// Sets every character of the string to 0.
void strClear(char* string);

// Gives the first item with that tag the value; nothing when it is absent.
void SetTagItem(struct TagItem* list, Tag tag, TAG_DATA value);
void SetTagPair(struct TagItem* item, Tag tag, TAG_DATA value);
// The tag list that follows this one's TAG_DONE, as in the GadTools tables
// that hold one tag list per gadget, one after another.
const struct TagItem* NextTagList(const struct TagItem* tags);

// The menu, item or sub-item whose text is name, or null.
APTR CFFindMenuPtr(struct Menu* strip, const char* name);
BOOL IsMenuChecked(const struct MenuItem* item);
BOOL IsGadgetSelected(const struct Gadget* gadget);
// Sets the window's title to at most 79 characters of title, kept in one
// module buffer shared by all windows.
void DisplayTitle(struct Window* window, const char* title);
// The directory part of path, at most size characters, into destination
// (size + 1 bytes); returns destination.
char* GetPathName(char* destination, const char* path, int32 size);
