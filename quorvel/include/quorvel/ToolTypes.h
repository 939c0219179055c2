// Icon tool type access of Quorvel: a program's settings as the "KEY=value"
// tool types of its icon, read as strings, integers or truth values with a
// default for a missing key.
#pragma once

#include <platform/dos.h>
#include <platform/types.h>

struct DiskObject;

// The tool-type array of the icon name (".info" added) in the directory
// lock, or null (no lock, no icon, icon.library missing). The icon stays
// loaded for the whole run, so the array and its values stay valid; the
// record argument is neither read nor set. The current directory is the
// same afterwards.
STRPTR* FindTools(struct DiskObject* icon, CONST_STRPTR name, BPTR lock);
// Calls handler with the tool-type array of the icon name in the program's
// directory (null when there is none) and returns its result; 0 without
// calling it when there is no program directory.
int32 FindIcon(int32 (*handler)(STRPTR* toolTypes), struct DiskObject* icon, CONST_STRPTR name);

// The value of key (the text after "="), or defaultValue when the key is
// absent; null when icon.library cannot be opened.
STRPTR GetToolStr(STRPTR* toolTypes, CONST_STRPTR key, STRPTR defaultValue);
// atoi of the value, or defaultValue when the key is absent; 0 when
// icon.library cannot be opened.
int32 GetToolInt(STRPTR* toolTypes, CONST_STRPTR key, int32 defaultValue);
// 1 when the value is exactly "TRUE", "YES", "OK", "OKAY" or "1", else 0;
// defaultValue when the key is absent; 0 when icon.library cannot be opened.
int32 GetToolBoolean(STRPTR* toolTypes, CONST_STRPTR key, int16 defaultValue);
