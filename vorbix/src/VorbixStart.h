// The life of the Vorbix program: set-up in a fixed order, the settings
// read from the program icon, the first clip list, the event loop, and the
// shutdown that releases everything in a fixed order.
#pragma once

#include <platform/types.h>

// 0, or the exit code 122 (a library), 320 (the screen), 321 (the window)
// or 103 (a list-view node array); everything opened so far is released
// again on failure.
LONG SetupProgram(void);
// Fills the catalog's texts into the titles, key names, gadget and menu
// tables and the file requester options.
void SetupCatalog(void);
// 0 or 122: gadtools.library version 50 and its "main" interface.
LONG openLibraries(void);
void closeLibraries(void);
// Releases everything SetupProgram made; safe after a partial set-up.
void ShutdownProgram(void);

// What the run-time start-up does before main: opens the dos, intuition,
// graphics, diskfont, icon, iffparse and locale libraries (the program's
// bases of intuition, graphics and diskfont among them). FALSE, with a
// message on standard error and nothing left open, when one is missing.
BOOL OpenStartupLibraries(void);
void CloseStartupLibraries(void);

// From set-up to shutdown, with the start-up libraries open: the exit code.
int VorbixRun(int argc, char** argv);
// The whole program for main: the libraries the run-time start-up opens,
// set-up, settings, the event loop, shutdown. Returns the exit code.
int VorbixMain(int argc, char** argv);
