// VorbixTools: the eight settings as tool types of the program's icon. They
// are read at start-up, shown as "KEY=value" rows of the tool-type list,
// edited through the string gadget under it and written back at quit.
#pragma once

#include <platform/dos.h>
#include <platform/types.h>

// Size of the buffer that holds an edited value: everything the edit field
// (GTST_MaxChars 512) can hold.
enum { TTEDIT_SIZE = 513 };

// Fills the eight values in use from the icon's tool types (null: all keep
// their defaults). A key is looked up as the catalog names it, else under its
// built-in English name. Returns 0.
int32 processToolTypes(STRPTR* toolTypes);
// Writes row i of the tool-type list as "%s=%s" from setting i (0 to 7).
void WriteToolTypeRow(LONG row);
// Rewrites rows 0 to 7 of the tool-type list from the settings and shows them.
void UpdateToolTypeList(void);
// The tool-type list's handler: the clicked row goes into the edit field.
LONG ToolTypesClicked(LONG row);
// The edit field's handler: applies a "key=value" text. Always 1.
LONG TTypeStringClicked(LONG code);
// Applies text of the form key, '=', value whose first '=' is at keyLength.
void ResetToolType(const char* text, LONG keyLength);
// The first of the tool-type rows whose first n characters equal those of
// keyName, or null.
char* FindToolString(const char* keyName, LONG n);
// Writes the rows into the program icon named name (the program's own name
// when empty), in the drawer the settings were read from.
void UpdateMyIcon(const char* name);

// The drawer whose icon gave the settings; UpdateMyIcon writes there. With
// none recorded (no icon was read) the program's home PROGDIR: is used.
void SetSettingsDrawer(BPTR lock);
// On the first start: copies the installed icon template into PROGDIR: as
// name's icon, so that the settings have an icon to live in. TRUE when the
// icon is there afterwards.
BOOL InstallProgramIcon(const char* name);
// Forgets the edited values, the recorded drawer and the last icon written,
// for a new run in the same process.
void ResetSettingsState(void);
