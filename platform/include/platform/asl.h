// asl: the file, font and screen-mode requesters. The display backend
// shows them (a file chooser for files, small choosers of its own for fonts
// and modes); the results come back in the request structure.
#pragma once

#include "platform/intuition.h"

#define ASL_FileRequest 0
#define ASL_FontRequest 1
#define ASL_ScreenModeRequest 2

#define ASL_TB (TAG_USER + 0x80000)

// File requester tags.
#define ASLFR_TitleText (ASL_TB + 1)
#define ASLFR_Window (ASL_TB + 2)
#define ASLFR_InitialLeftEdge (ASL_TB + 3)
#define ASLFR_InitialTopEdge (ASL_TB + 4)
#define ASLFR_InitialWidth (ASL_TB + 5)
#define ASLFR_InitialHeight (ASL_TB + 6)
#define ASLFR_InitialFile (ASL_TB + 8)
#define ASLFR_InitialDrawer (ASL_TB + 9)
#define ASLFR_InitialPattern (ASL_TB + 10)
#define ASLFR_PositiveText (ASL_TB + 18)
#define ASLFR_NegativeText (ASL_TB + 19)
#define ASLFR_Flags1 (ASL_TB + 20)
#define ASLFR_Flags2 (ASL_TB + 22)
#define ASLFR_Screen (ASL_TB + 40)
#define ASLFR_PrivateIDCMP (ASL_TB + 42)
#define ASLFR_SleepWindow (ASL_TB + 43)
#define ASLFR_DoSaveMode (ASL_TB + 44)
#define ASLFR_DoPatterns (ASL_TB + 46)
#define ASLFR_DrawersOnly (ASL_TB + 47)
#define ASLFR_RejectIcons (ASL_TB + 60)

// Our own addition: the texts of the file chooser's own controls, for a
// program that carries them translated in its catalog (the original takes
// them from the system's catalog). Data: a struct FileRequesterTexts; a
// null text keeps the chooser's own.
#define ASLFR_ChooserTexts (ASL_TB + 200)

struct FileRequesterTexts {
    CONST_STRPTR frt_Show;             // "Show:" before the pattern choice
    CONST_STRPTR frt_AllFiles;         // "All Files (*)"
    CONST_STRPTR frt_CustomFilter;     // "Custom Filter"
    CONST_STRPTR frt_ExistingFile;     // "Please choose an existing file!"
    CONST_STRPTR frt_Favorites;        // "Favorites"
    CONST_STRPTR frt_AddFavorites;     // "Add to Favorites"
    CONST_STRPTR frt_ManageFavorites;  // "Manage Favorites"
    CONST_STRPTR frt_FileSystems;      // "File Systems"
    CONST_STRPTR frt_Filename;         // "Filename:"
    CONST_STRPTR frt_NewDirectory;     // "New Directory?"
    CONST_STRPTR frt_NewDirectoryTip;  // "Create a new directory."
    CONST_STRPTR frt_Preview;          // "Preview"
    CONST_STRPTR frt_Save;             // "Save"
    CONST_STRPTR frt_ShowHidden;       // "Show hidden files"
};

// ASLFR_Flags1 bits.
#define FRF_DOPATTERNS 0x01
#define FRF_PRIVATEIDCMP 0x10
#define FRF_DOSAVEMODE 0x20
// ASLFR_Flags2 bits.
#define FRF_DRAWERSONLY 0x01
#define FRF_FILTERDRAWERS 0x02
#define FRF_REJECTICONS 0x04

// Font requester tags.
#define ASLFO_TitleText (ASL_TB + 1)
#define ASLFO_Window (ASL_TB + 2)
#define ASLFO_InitialName (ASL_TB + 10)
#define ASLFO_InitialSize (ASL_TB + 11)
#define ASLFO_InitialStyle (ASL_TB + 12)
#define ASLFO_InitialFlags (ASL_TB + 13)
#define ASLFO_MinHeight (ASL_TB + 16)
#define ASLFO_MaxHeight (ASL_TB + 17)
#define ASLFO_PositiveText (ASL_TB + 18)
#define ASLFO_NegativeText (ASL_TB + 19)
#define ASLFO_Screen (ASL_TB + 40)
#define ASLFO_FixedWidthOnly (ASL_TB + 51)

// Screen mode requester tags.
#define ASLSM_TitleText (ASL_TB + 1)
#define ASLSM_Window (ASL_TB + 2)
#define ASLSM_PositiveText (ASL_TB + 18)
#define ASLSM_NegativeText (ASL_TB + 19)
#define ASLSM_Screen (ASL_TB + 40)
#define ASLSM_InitialDisplayID (ASL_TB + 100)

// The answer of a file requester: fr_Drawer and fr_File, each kept by the
// request until the next AslRequest or FreeAslRequest. The drawer is a path
// the dos calls accept (a host directory starts with "/").
struct FileRequester {
    STRPTR fr_File;
    STRPTR fr_Drawer;
    WORD fr_LeftEdge;
    WORD fr_TopEdge;
    WORD fr_Width;
    WORD fr_Height;
    LONG fr_NumArgs;
    APTR fr_ArgList;
    APTR fr_UserData;
    STRPTR fr_Pattern;
};

// The answer of a font requester in fo_Attr (its name kept by the request).
struct FontRequester {
    struct TextAttr fo_Attr;
    UBYTE fo_FrontPen;
    UBYTE fo_BackPen;
    UBYTE fo_DrawMode;
    APTR fo_UserData;
    WORD fo_LeftEdge;
    WORD fo_TopEdge;
    WORD fo_Width;
    WORD fo_Height;
};

// The answer of a screen mode requester.
struct ScreenModeRequester {
    ULONG sm_DisplayID;
    ULONG sm_DisplayWidth;
    ULONG sm_DisplayHeight;
    UWORD sm_DisplayDepth;
    UWORD sm_OverscanType;
    BOOL sm_AutoScroll;
    WORD sm_LeftEdge;
    WORD sm_TopEdge;
    WORD sm_Width;
    WORD sm_Height;
    APTR sm_UserData;
};

// A request of a type with its default tags, or null.
APTR AllocAslRequest(ULONG reqType, const struct TagItem* tags);
template <typename... Args>
APTR AllocAslRequestTags(ULONG reqType, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return AllocAslRequest(reqType, list.data());
}
// Shows the requester (tags override the defaults for this showing); TRUE
// when the user confirmed, FALSE when cancelled or when it cannot be shown.
BOOL AslRequest(APTR request, const struct TagItem* tags);
template <typename... Args>
BOOL AslRequestTags(APTR request, Args... tags)
{
    auto list = platform::TagListOf(tags...);
    return AslRequest(request, list.data());
}
// Frees a request; null is accepted.
void FreeAslRequest(APTR request);
