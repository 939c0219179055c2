// Definitions of the program-wide objects declared in Vorbix.h, with their
// start-up values.
#include "Vorbix.h"

#include <VorbixVersion.h>

// The key names start as the built-in English ones; SetupCatalog overwrites them in place, through
// VorbixSettings, with those of the catalog.
char ClipPath[KEYNAME_SIZE] = "CLIPPATH";
char TextEditor[KEYNAME_SIZE] = "TEXTEDITOR";
char TextViewer[KEYNAME_SIZE] = "TEXTVIEWER";
char ImageEditor[KEYNAME_SIZE] = "IMAGEEDITOR";
char ImageViewer[KEYNAME_SIZE] = "IMAGEVIEWER";
char ProgramPath[KEYNAME_SIZE] = "PROGRAMPATH";
char HelpFile[KEYNAME_SIZE] = "HELPFILE";
char HelpViewer[KEYNAME_SIZE] = "HELPVIEWER";

char DefClipPath[DEFVALUE_SIZE] = "CLIPS:";
char DefTextEditor[DEFVALUE_SIZE] = "C:Ed";
char DefTextViewer[DEFVALUE_SIZE] = "MultiView";
char DefImageEditor[DEFVALUE_SIZE] = "PPaint:PPaint";
char DefImageViewer[DEFVALUE_SIZE] = "MultiView";
char DefProgramPath[DEFVALUE_SIZE] = "Vorbix:";
char DefHelpFile[DEFVALUE_SIZE] = "Vorbix.guide";
char DefHelpViewer[DEFVALUE_SIZE] = "MultiView";

// Each value points at its default from the start, so it can be used before any icon has been
// read.
char* TTClipPath = DefClipPath;
char* TTTextEditor = DefTextEditor;
char* TTTextViewer = DefTextViewer;
char* TTImageEditor = DefImageEditor;
char* TTImageViewer = DefImageViewer;
char* TTProgramPath = DefProgramPath;
char* TTHelpFile = DefHelpFile;
char* TTHelpViewer = DefHelpViewer;

// Row order of the tool-type list; note HELPVIEWER is id 17, HELPFILE 18.
struct VorbixSetting VorbixSettings[NUM_SETTINGS] = {
    {ClipPath, DefClipPath, &TTClipPath, "CLIPPATH", 11},
    {TextEditor, DefTextEditor, &TTTextEditor, "TEXTEDITOR", 12},
    {TextViewer, DefTextViewer, &TTTextViewer, "TEXTVIEWER", 13},
    {ImageEditor, DefImageEditor, &TTImageEditor, "IMAGEEDITOR", 14},
    {ImageViewer, DefImageViewer, &TTImageViewer, "IMAGEVIEWER", 15},
    {ProgramPath, DefProgramPath, &TTProgramPath, "PROGRAMPATH", 16},
    {HelpFile, DefHelpFile, &TTHelpFile, "HELPFILE", 18},
    {HelpViewer, DefHelpViewer, &TTHelpViewer, "HELPVIEWER", 17},
};

char VorbixPgmName[PGMNAME_SIZE] = "";
// Shared scratch space, not only for messages: getClipNumberFromUser builds a path in it and
// ShutdownProgram a command. A text that must last has to be copied out before the next use.
char ErrMsg[ERRMSG_SIZE] = "";
// Deleted by ShutdownProgram if it exists at the end.
const char TempFileName[] = "T:VorbixTempFile";
const char PubScreenName[] = "Workbench";
struct TextAttr Helvetica13 = {const_cast<STRPTR>("Helvetica.font"), 13, FS_NORMAL,
                               FPF_DISKFONT | FPF_PROPORTIONAL | FPF_DESIGNED};
struct Catalog* catalog = nullptr;
struct DiskObject* diskobj = nullptr;
// Null means not allocated; ShutdownProgram relies on this when set-up stops early.
struct ListViewMem* ToolsLvm = nullptr;
struct ListViewMem* ClipsLvm = nullptr;
// Neither list can be used before SetupProgram has passed it to SetupList.
struct List ToolTypesList;
struct List ClipsList;
// The "$VER:" mark is what the system's version command searches a program file for.
const char VorbixVersion[] = "$VER: VorbixPPC " VORBIX_VERSION " (" VORBIX_BUILD_DATE ") Vorbix developers";

// The title and button texts here are start values that SetupCatalog replaces. The chooser texts
// are 0 until SetupChooserTexts enters the address of its table.
struct TagItem FileTags[] = {
    {ASLFR_Window, 0},
    {ASLFR_TitleText, reinterpret_cast<TAG_DATA>("Enter a File Name...")},
    {ASLFR_InitialHeight, 400},
    {ASLFR_InitialWidth, 500},
    {ASLFR_InitialTopEdge, 16},
    {ASLFR_InitialLeftEdge, 100},
    {ASLFR_PositiveText, reinterpret_cast<TAG_DATA>(" OKAY! ")},
    {ASLFR_NegativeText, reinterpret_cast<TAG_DATA>(" CANCEL! ")},
    {ASLFR_InitialPattern, reinterpret_cast<TAG_DATA>("#?")},
    {ASLFR_InitialFile, reinterpret_cast<TAG_DATA>("")},
    {ASLFR_InitialDrawer, reinterpret_cast<TAG_DATA>("RAM:")},
    {ASLFR_Flags1, FRF_DOPATTERNS},
    {ASLFR_Flags2, FRF_REJECTICONS},
    {ASLFR_SleepWindow, TRUE},
    {ASLFR_PrivateIDCMP, TRUE},
    {ASLFR_ChooserTexts, 0},
    {TAG_DONE, 0},
};

// Kept within 0 to 255 by getClipNumberFromUser, which turns everything else into 0.
LONG CurrentClipNum = 0;
// Holds the clip's file with its directory, as formatFile_Path makes it from TTClipPath and the
// number, cut to CLIPNAME_SIZE - 1 characters.
char CurrentClipName[CLIPNAME_SIZE] = "";
ULONG CurrentClipSize = 0;
LONG CurrentClipType = 0;
struct IOClipReq* CurrentClipIOR = nullptr;
WORD ClipInMemory = 0;

// While this is null, OpenCRWindow refuses with 321.
struct Screen* DBCScr = nullptr;
UWORD UnlockFlag = 0;
struct TextFont* DBCFont = nullptr;
APTR VisualInfo = nullptr;
struct TextAttr Attr = {};
// Points at Attr from the start, so IntuiTextRender can read the font height through it without a
// test for null.
struct TextAttr* Font = &Attr;
struct Gadget* DBCGList = nullptr;
struct Gadget* DBCGadgets[DBC_CNT] = {};
struct Menu* DBCMenus = nullptr;
struct Window* DBCWnd = nullptr;
struct IntuiMessage DBCMsg = {};
const char* ScrTitle = "Vorbix";
const char* DBCWdt = "Vorbix";

// Does nothing while the window or its status gadget is missing, so it may be called during
// set-up. The gadget keeps the pointer and not a copy, so text must stay valid until another one
// replaces it.
void SetStatus(const char* text)
{
    if (DBCWnd && DBCGadgets[DBC_Status])
        GT_SetGadgetAttrs(DBCGadgets[DBC_Status], DBCWnd, nullptr, GTTX_Text, text, TAG_DONE);
}
