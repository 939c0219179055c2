// The clip number requester: a small modal window on the program's screen
// in which the user enters the number of a clipboard unit, 0 to 255.
#pragma once

#include <platform/gadtools.h>
#include <platform/intuition.h>

enum {
    CR_ClipNumber = 0,  // the number field
    CR_Okay,
    CR_Cancel,
    CR_Current,  // "Current #:", the current number
    CR_CNT
};

// Answers of the requester's handlers and loop: keep it open, a number was
// accepted (in TheClipNumber), cancelled.
enum { CR_KEEP_OPEN = 1, CR_ACCEPTED = 2, CR_CANCELLED = 0 };

extern struct Window* CRWnd;
extern struct Gadget* CRGList;
extern struct Gadget* CRGadgets[CR_CNT];
extern struct IntuiMessage CRMsg;
extern const char* CRWdt;
extern struct IntuiText CRIT[2];
extern struct NewGadget CRNGad[CR_CNT];
extern UWORD CRGTypes[CR_CNT];
extern struct TagItem CRGTags[];
extern const UWORD CRWidth;   // 370, the inner size: room for the longest line
extern const UWORD CRHeight;  // 165
// The last valid number the field reported: -1 until the first, then kept
// from one opening to the next.
extern LONG TheClipNumber;

// Asks for a clip number, showing current: the number, -1 when cancelled,
// 321 when the requester could not be opened (already reported).
LONG GetClipNumber(LONG current);
// Asks for a clip number and makes it, and its file in the clip directory,
// the current clip; cancelled or failed, clip 0.
void getClipNumberFromUser(void);

void SetupCRCatalog(void);
// 0, 103 when the gadgets cannot be made, 321 when the window cannot open.
LONG OpenCRWindow(void);
void CloseCRWindow(void);
LONG CRCloseWindow(void);
void IntuiTextRender(void);
LONG HandleCRIDCMP(void);
LONG CRVanillaKey(UWORD code);
LONG CNClicked(void);
LONG OkayBtClicked(void);
LONG CancelBtClicked(void);

// An information requester, after which the buttons are the catalog's
// "CONTINUE|ABORT!" again.
void InformUser(const char* body, const char* title);
// A yes-or-no question with the catalog's title and buttons: 1 for yes.
LONG AskUserSure(const char* body);
