// Loading a file into the current clip's unit, making a new clip with an
// editor, and the two edit actions of the menu.
#pragma once

#include <platform/types.h>

// Transfers the file at path into the unit: a picture or an IFF text byte
// for byte, or a plain file converted into a text clip when the user agrees.
// 0 when the file is now in the unit, -1 when it is not (already reported).
LONG LoadTheFile(const char* path, LONG unit);

// Runs "Load..." first while the current clip has not been loaded or viewed,
// then reads the unit's size and type again.
void setupForEditing(void);

// Menu handlers "Load...", "Edit Text...", "Edit Image...", and the handler
// of the "_Make Clip" button; each answers 1.
LONG LoadMI(void);
LONG TextEditMI(void);
LONG ImageEditMI(void);
LONG MakeClipClicked(LONG code);
