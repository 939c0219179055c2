// The display's test hooks: scripted input and the dump of the headless
// display, failing window, gadget, menu and visual info creation, missing
// fonts and another screen size.
#pragma once

#include "platform/types.h"

#include <string>

// Gives the headless display a script (the text VORBIX_SCRIPT's file would
// hold), replacing any earlier one; the dump then stays in memory (and in
// the VORBIX_DUMP file when that is set) instead of going to stdout.
void Testing_SetDisplayScript(const char* script);
// What the headless display has shown since the last reset.
std::string Testing_DisplayDump();
// The nth call from now of that kind fails (1 = the next one); 0 disarms.
void Testing_FailWindow(ULONG nth);
void Testing_FailGadget(ULONG nth);
void Testing_FailContext(ULONG nth);
void Testing_FailMenus(ULONG nth);
void Testing_FailVisualInfo(ULONG nth);
// Makes OpenFont and OpenDiskFont fail for a font name ("Helvetica.font").
void Testing_RemoveFont(const char* name);
// Gives the Workbench screen another size (0, 0: the display's own).
void Testing_SetScreenSize(int width, int height);
// Undoes every display hook and empties the script and the dump.
void Testing_ResetDisplay();
