// The main window of Vorbix: its screen, its twelve gadgets and one menu
// made from static tables, the program's only event loop, and the About,
// Help and Quit operations.
#pragma once

#include "Vorbix.h"

#include <platform/gadtools.h>

// The design size of the window's gadget area.
enum { DBCWidth = 760, DBCHeight = 360 };

// The gadget table: descriptions, kinds and the twelve tag lists one after
// the other, each ended by TAG_DONE. SetupCatalog fills the labels.
extern struct NewGadget DBCNGad[DBC_CNT];
extern UWORD DBCGTypes[DBC_CNT];
extern struct TagItem DBCGTags[];

// The menu table; SetupCatalog fills the labels and command keys.
enum {
    DBCMenu_Title = 0,
    DBCMenu_Load,
    DBCMenu_Save,
    DBCMenu_Bar1,
    DBCMenu_EditText,
    DBCMenu_EditImage,
    DBCMenu_Picker,
    DBCMenu_Bar2,
    DBCMenu_About,
    DBCMenu_Help,
    DBCMenu_Quit,
    DBCMenu_End,
    DBCMenu_CNT
};
extern struct NewMenu DBCNMenu[DBCMenu_CNT];

// 0, or -5 (font), -1 (public screen), -2 (visual information).
LONG OpenDBCScreen(void);
void CloseDBCScreen(void);
// 0, or -1 (gadget context), -2 (a gadget), -3 (menus), -4 (window).
LONG OpenDBCWindow(void);
void CloseDBCWindow(void);

// Runs until a handler answers other than 1; returns that answer (0 after
// a confirmed quit).
LONG HandleDBCIDCMP(void);

// The quit question: 0 when confirmed (settings written, window closed),
// else 1. QuitMI is the same for the menu.
LONG DBCCloseWindow(void);
LONG QuitMI(void);
// The plain-key and raw-key tables: the called operation's answer, or 1.
LONG DBCVanillaKey(LONG code);
LONG DBCRawKey(struct IntuiMessage* message);
// About and Help; both answer 1.
LONG AboutMI(void);
LONG HelpMI(void);
// Opens vorbix-pick, the history picker, beside the window; answers 1.
LONG PickerMI(void);
