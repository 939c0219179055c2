// Quorvel's library management, for the module's own sources (the program
// does not see it; the module's own bases AslBase, IconBase and UtilityBase
// stay inside Libraries.cpp so that they cannot clash with a program's): Intuition,
// graphics and GadTools through the program's bases (opened here only when
// the program has not, and closed again by CloseLibs), asl, icon and
// utility through bases of the module's own, opened and closed around each
// call that needs them. Every library is opened at version 50 and used
// through its "main" interface, version 1.
#pragma once

#include <platform/exec.h>

// True while the module itself holds that shared library open.
extern BOOL openedIntuitionLib;
extern BOOL openedGraphicsLib;
extern BOOL openedGadToolsLib;

// 1 when IntuitionBase, GfxBase, GadToolsBase and their interfaces are all set.
int16 checkForLibs(void);
// Opens what of Intuition, graphics and GadTools is not open: 0 when all are
// usable, -1 Intuition, -2 graphics, -3 GadTools failed (nothing the module
// opened stays open after -2 or -3).
int32 OpenLibs(void);
// Closes the shared libraries the module opened itself.
void CloseLibs(void);
// Opens Intuition unless it is open: 0 when usable, -1 on failure.
int32 OpenIntuitionLib(void);
// 0 when the library is usable, 122 (ERROR_INVALID_RESIDENT_LIBRARY) when not.
int32 openASLLib(void);
int32 openIconLib(void);
int32 openUtilityLib(void);
void closeASLLib(void);
void closeIconLib(void);
void closeUtilityLib(void);

// Drops the interface and closes the library, each if present, and clears
// both variables.
template <typename Base, typename Face>
void closeALib(Base*& base, Face*& interface)
{
    if (interface)
        DropInterface(interface);
    if (base)
        CloseLibrary(reinterpret_cast<struct Library*>(base));
    base = nullptr;
    interface = nullptr;
}
