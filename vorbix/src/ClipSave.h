// Saving a unit's clip into a file the user chooses, and deleting the
// current clip's file.
#pragma once

#include <platform/types.h>

// Menu handler "Save" (also the key S); answers 1.
LONG SaveMI(void);
// Handler of the "Delete Clip" button; answers 1.
LONG DeleteClicked(LONG code);
