// icon: Workbench icons (".info" files) and their tool types. Reads classic
// icons (with NewIcons images and the IFF images of OS 3.5 and OS 4 icons)
// and PNG icons; writing changes only what the program changed and keeps
// every other byte of the file.
#pragma once

#include "platform/types.h"
#include "platform/workbench.h"

// The icon of name ("PROGDIR:Vorbix" reads "PROGDIR:Vorbix.info"), or null
// when there is none or it is no sound icon (IoErr: ERROR_OBJECT_NOT_FOUND,
// or ERROR_OBJECT_WRONG_TYPE for a broken file).
struct DiskObject* GetDiskObject(CONST_STRPTR name);
// The icon of name, or a default icon for the kind of object name is.
struct DiskObject* GetDiskObjectNew(CONST_STRPTR name);
// A new icon of that kind (WBTOOL, WBPROJECT, ...) with a default image.
struct DiskObject* GetDefDiskObject(LONG type);
// Writes the icon as name's ".info": the record's fields and whatever
// tool-type array do_ToolTypes holds now. The file is replaced whole, never
// left half-written, and never written through a symbolic link: a link at
// the name fails (IoErr ERROR_TOO_MANY_LEVELS) with it and the file it names
// untouched. TRUE on success.
BOOL PutDiskObject(CONST_STRPTR name, const struct DiskObject* diskobj);
// Frees an icon from the calls above; null is accepted. An array the program
// put into do_ToolTypes stays the program's.
void FreeDiskObject(struct DiskObject* diskobj);

// The value of the tool type typeName in the array (matched without regard
// to case): the text after "=", or the empty text after a bare "KEY"; null
// when absent. Entries in parentheses are switched off and never match.
STRPTR FindToolType(STRPTR const* toolTypeArray, CONST_STRPTR typeName);
CONST_STRPTR FindToolType(CONST_STRPTR const* toolTypeArray, CONST_STRPTR typeName);
// TRUE when value is one of the "|"-separated choices of typeString,
// compared without regard to case.
BOOL MatchToolValue(CONST_STRPTR typeString, CONST_STRPTR value);

// Not in the original library: the host path (also a valid AmigaDOS path
// here) of the icon template name (".info" added) installed with the
// program, copied into buffer; FALSE when none is installed or the path does
// not fit. The program copies it into PROGDIR: on its first start.
BOOL FindIconTemplate(CONST_STRPTR name, STRPTR buffer, LONG size);
