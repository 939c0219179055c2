// workbench: the icon record (DiskObject) that icon.library reads from and
// writes to ".info" files, and the start message a program receives when it
// is started from the Workbench.
#pragma once

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/intuition.h"
#include "platform/types.h"

// ---- Icon kinds (do_Type) ----------------------------------------------------
#define WBDISK 1
#define WBDRAWER 2
#define WBTOOL 3
#define WBPROJECT 4
#define WBGARBAGE 5
#define WBDEVICE 6
#define WBKICK 7
#define WBAPPICON 8

#define WB_DISKMAGIC 0xE310
#define WB_DISKVERSION 1
#define WB_DISKREVISION 1
#define WB_DISKREVISIONMASK 0xFF

// do_CurrentX/Y when the Workbench is to place the icon itself.
#define NO_ICON_POSITION ((LONG)0x80000000)

// The window of a drawer, disk or trash icon. Its bytes are kept as they are
// in the file; programs here have no use for their fields.
struct DrawerData;

// An icon as icon.library hands it out. The strings and the tool-type array
// belong to the icon; a program may put its own array into do_ToolTypes
// before PutDiskObject, which writes whatever array the record then holds.
struct DiskObject {
    UWORD do_Magic;    // WB_DISKMAGIC
    UWORD do_Version;  // WB_DISKVERSION
    struct Gadget do_Gadget;
    UBYTE do_Type;  // WBDISK ... WBAPPICON
    STRPTR do_DefaultTool;
    STRPTR* do_ToolTypes;  // "KEY=value" or "KEY" entries, null-terminated
    LONG do_CurrentX;
    LONG do_CurrentY;
    struct DrawerData* do_DrawerData;
    STRPTR do_ToolWindow;
    LONG do_StackSize;
};

// ---- Workbench start ------------------------------------------------------------
// One object the program was started with: a directory lock and a name in it.
struct WBArg {
    BPTR wa_Lock;
    STRPTR wa_Name;
};

// The message a program started from the Workbench receives instead of an
// argument vector; the last argument is the program's own (or its project's)
// icon.
struct WBStartup {
    struct Message sm_Message;
    struct MsgPort* sm_Process;
    BPTR sm_Segment;
    LONG sm_NumArgs;
    STRPTR sm_ToolWindow;
    struct WBArg* sm_ArgList;
};
