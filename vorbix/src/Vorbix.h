// The program-wide objects of Vorbix: the eight settings, the shared
// buffers, the file requester options, the current clip and the main
// window's objects. They live for the whole run; SetupProgram makes them
// and ShutdownProgram releases them.
#pragma once

#include <platform/asl.h>
#include <platform/exec.h>
#include <platform/gadtools.h>
#include <platform/graphics.h>
#include <platform/intuition.h>

struct Catalog;
struct DiskObject;
struct IOClipReq;
struct ListViewMem;
struct FontLayout;

// ---- Buffer sizes -----------------------------------------------------------
enum {
    KEYNAME_SIZE = 32,    // a setting's key name
    DEFVALUE_SIZE = 128,  // a setting's default value
    PGMNAME_SIZE = 512,   // VorbixPgmName
    ERRMSG_SIZE = 512,    // ErrMsg
    CLIPNAME_SIZE = 256,  // CurrentClipName
    LV_ROW_WIDTH = 80,    // a list-view row, terminator included
    TOOLS_ROWS = 20,      // rows of the tool-type list
    CLIPS_ROWS = 256,     // rows of the clip list
    NUM_SETTINGS = 8
};

// ---- The eight settings -----------------------------------------------------
// Key-name buffers: the built-in keys, replaced by the catalog's at start-up.
extern char ClipPath[KEYNAME_SIZE];
extern char TextEditor[KEYNAME_SIZE];
extern char TextViewer[KEYNAME_SIZE];
extern char ImageEditor[KEYNAME_SIZE];
extern char ImageViewer[KEYNAME_SIZE];
extern char ProgramPath[KEYNAME_SIZE];
extern char HelpFile[KEYNAME_SIZE];
extern char HelpViewer[KEYNAME_SIZE];

// Default values, for the whole run.
extern char DefClipPath[DEFVALUE_SIZE];
extern char DefTextEditor[DEFVALUE_SIZE];
extern char DefTextViewer[DEFVALUE_SIZE];
extern char DefImageEditor[DEFVALUE_SIZE];
extern char DefImageViewer[DEFVALUE_SIZE];
extern char DefProgramPath[DEFVALUE_SIZE];
extern char DefHelpFile[DEFVALUE_SIZE];
extern char DefHelpViewer[DEFVALUE_SIZE];

// Values in use: the default buffer until the icon has been read, then the
// icon's value text (or an edited copy held by the settings code).
extern char* TTClipPath;
extern char* TTTextEditor;
extern char* TTTextViewer;
extern char* TTImageEditor;
extern char* TTImageViewer;
extern char* TTProgramPath;
extern char* TTHelpFile;
extern char* TTHelpViewer;

// One setting's three objects, in the order of the tool-type list.
struct VorbixSetting {
    char* keyName;       // KEYNAME_SIZE bytes
    char* defaultValue;  // DEFVALUE_SIZE bytes
    char** value;        // the value in use
    const char* builtInKey;
    LONG catalogId;  // of the key name
};
extern struct VorbixSetting VorbixSettings[NUM_SETTINGS];

// ---- Program-wide objects ---------------------------------------------------
extern char VorbixPgmName[PGMNAME_SIZE];
extern char ErrMsg[ERRMSG_SIZE];
extern const char TempFileName[];   // "T:VorbixTempFile"
extern const char PubScreenName[];  // "Workbench"
extern struct TextAttr Helvetica13;
extern struct Catalog* catalog;
extern struct DiskObject* diskobj;
extern struct ListViewMem* ToolsLvm;
extern struct ListViewMem* ClipsLvm;
extern struct List ToolTypesList;
extern struct List ClipsList;
extern const char VorbixVersion[];  // "$VER: VorbixPPC 2.0 (date) author"

// The file requester's option list, replaced in place by SetTagItem.
extern struct TagItem FileTags[];

// ---- The current clip -------------------------------------------------------
extern LONG CurrentClipNum;
extern char CurrentClipName[CLIPNAME_SIZE];
extern ULONG CurrentClipSize;
extern LONG CurrentClipType;  // 0 text (FTXT), 1 image
extern struct IOClipReq* CurrentClipIOR;
extern WORD ClipInMemory;

// ---- The main window --------------------------------------------------------
enum {
    DBC_ViewClip = 0,
    DBC_MakeClip,
    DBC_ClipList,
    DBC_ToolTypes,
    DBC_ClipSize,
    DBC_ClipType,
    DBC_ToolTypeString,
    DBC_Delete,
    DBC_Status,
    DBC_ClipName,
    DBC_ClipNumber,
    DBC_Update,
    DBC_CNT
};

extern struct Screen* DBCScr;
extern UWORD UnlockFlag;
extern struct TextFont* DBCFont;
extern APTR VisualInfo;
extern struct TextAttr* Font;
extern struct TextAttr Attr;
extern struct FontLayout CFont;  // defined with the main window
extern struct Gadget* DBCGList;
extern struct Gadget* DBCGadgets[DBC_CNT];
extern struct Menu* DBCMenus;
extern struct Window* DBCWnd;
extern struct IntuiMessage DBCMsg;
extern const char* ScrTitle;
extern const char* DBCWdt;

// Shows a text in the status line.
void SetStatus(const char* text);

// Handlers: a gadget's handler takes the message code, a menu item's
// handler nothing; both answer 1 to keep the event loop running.
typedef LONG (*GadgetHandler)(LONG code);
typedef LONG (*MenuHandler)(void);
