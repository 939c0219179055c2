// VorbixReq: the clip number requester. Its own window, gadgets and event
// loop on the program's screen; the main window takes no input while it is
// open. TheClipNumber outlives the window, so "_OKAY" alone accepts the
// number entered at an earlier opening.
#include "VorbixReq.h"

#include "ClipList.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"

#include <Quorvel.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

// Handlers travel through CRNGad as untyped user data and are cast back to this type before the
// call, so whatever is placed there must take no arguments and return one of the CR_ answers.
typedef LONG (*CRHandler)(void);

struct Window* CRWnd = nullptr;
struct Gadget* CRGList = nullptr;
struct Gadget* CRGadgets[CR_CNT] = {};
struct IntuiMessage CRMsg = {};
const char* CRWdt = nullptr;
const UWORD CRWidth = 370;
const UWORD CRHeight = 165;
LONG TheClipNumber = -1;

struct IntuiText CRIT[2] = {
    {2, 0, JAM1, 47, 28, &Helvetica13, nullptr, nullptr},
    {2, 0, JAM1, 63, 43, &Helvetica13, nullptr, nullptr},
};

// The rows stand in the order of the CR_ ids, which index this table. CreateCRGadgets scales left
// and top for the font and takes width and height as given here. The labels are null until
// SetupCRCatalog fills them in; CR_Current has no handler because it only displays.
struct NewGadget CRNGad[CR_CNT] = {
    {49, 83, 56, 20, nullptr, &Helvetica13, CR_ClipNumber, PLACETEXT_ABOVE, nullptr,
     reinterpret_cast<APTR>(&CNClicked)},
    {19, 126, 69, 19, nullptr, &Helvetica13, CR_Okay, PLACETEXT_IN, nullptr, reinterpret_cast<APTR>(&OkayBtClicked)},
    {243, 126, 84, 19, nullptr, &Helvetica13, CR_Cancel, PLACETEXT_IN, nullptr,
     reinterpret_cast<APTR>(&CancelBtClicked)},
    {245, 83, 59, 20, nullptr, &Helvetica13, CR_Current, PLACETEXT_ABOVE, nullptr, nullptr},
};

UWORD CRGTypes[CR_CNT] = {STRING_KIND, BUTTON_KIND, BUTTON_KIND, TEXT_KIND};

// The gadgets' tag lists one after another, each ended by TAG_DONE.
// clang-format off
struct TagItem CRGTags[] = {
    {GA_TabCycle, FALSE}, {GTST_MaxChars, 5}, {GT_Underscore, '_'}, {STRINGA_Justification, GACT_STRINGLEFT},
    {TAG_DONE, 0},
    {GT_Underscore, '_'}, {TAG_DONE, 0},
    {GT_Underscore, '_'}, {TAG_DONE, 0},
    {GTTX_Border, TRUE}, {TAG_DONE, 0},
};
// clang-format on

namespace {

enum { CR_IDCMP = 0x200244, CR_FLAGS = 0x11002 };

// What "Current #:" shows; the display keeps a pointer to it.
char CurrentNumberText[ITOA_BUFFER_SIZE];

// Builds the gadgets as one chain: CreateContext starts the list in CRGList and CreateGadgetA
// links each gadget behind the one before it. On 103 the partly built list stays in CRGList, and
// CloseCRWindow, which GetClipNumber calls on an error, frees it.
LONG CreateCRGadgets(void)
{
    struct Gadget* gadget = CreateContext(&CRGList);
    if (!gadget)
        return 103;
    const struct TagItem* tags = CRGTags;
    // The tag lists are walked in step with id, so CRGTags must hold one list for each gadget, in
    // the order of the CR_ ids.
    for (int id = 0; id < CR_CNT; ++id, tags = NextTagList(tags)) {
        // The scaling works on a copy; done in CRNGad itself, it would be applied again to scaled
        // values at the next opening.
        struct NewGadget description = CRNGad[id];
        description.ng_VisualInfo = VisualInfo;
        description.ng_TextAttr = &Helvetica13;
        description.ng_LeftEdge = (WORD)(ComputeX(CFont.FontWidth, (UWORD)description.ng_LeftEdge) + CFont.LeftOffset);
        description.ng_TopEdge = (WORD)(ComputeY(CFont.FontHeight, (UWORD)description.ng_TopEdge) + CFont.TopOffset);
        gadget = CreateGadgetA(CRGTypes[id], gadget, &description, tags);
        if (!gadget)
            return 103;
        CRGadgets[id] = gadget;
    }
    return 0;
}

// Acts on the copy in CRMsg and hands back the handler's answer, which ends the loop in
// HandleCRIDCMP unless it is CR_KEEP_OPEN.
LONG DispatchCRMessage(void)
{
    switch (CRMsg.Class) {
    case IDCMP_GADGETUP: {
        auto* gadget = static_cast<struct Gadget*>(CRMsg.IAddress);
        if (gadget && gadget->UserData)
            return reinterpret_cast<CRHandler>(gadget->UserData)();
        return CR_KEEP_OPEN;
    }
    case IDCMP_REFRESHWINDOW:
        // The two text lines are no gadgets, so GadTools does not redraw them; they are drawn
        // again here, between the calls that limit drawing to the damaged area.
        GT_BeginRefresh(CRWnd);
        IntuiTextRender();
        GT_EndRefresh(CRWnd, TRUE);
        return CR_KEEP_OPEN;
    case IDCMP_CLOSEWINDOW:
        return CRCloseWindow();
    case IDCMP_VANILLAKEY:
        return CRVanillaKey(CRMsg.Code);
    default:
        return CR_KEEP_OPEN;
    }
}

// The field's text read as atoi reads it; the field holds a few characters,
// but a longer text cannot overflow the reading either.
LONG FieldNumber(void)
{
    STRPTR text = nullptr;
    GT_GetGadgetAttrs(CRGadgets[CR_ClipNumber], CRWnd, nullptr, GTST_String, &text, TAG_DONE);
    long number = std::strtol(text ? text : "", nullptr, 10);
    // Where long has 64 bits and LONG 32, a plain cast would turn 4294967301 into 5, a valid clip
    // number. Limited to INT_MAX instead, it is still rejected by CNClicked.
    if (number < INT_MIN)
        return INT_MIN;
    return number > INT_MAX ? INT_MAX : (LONG)number;
}

}  // namespace

void InformUser(const char* body, const char* title)
{
    UserInfo(body, title);
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
}

// Handle_Problem answers 0 for YES, the first button, so the result is turned round. The buttons
// are shared by the requesters and are put back before returning, or the next one would still show
// YES and NO.
LONG AskUserSure(const char* body)
{
    SetReqButtons(CMsg(MSG_BUTTONS_YES_NO, "YES|NO"));
    const int32 answer = Handle_Problem(body, CMsg(MSG_TITLE_SANITY, "User SANITY CHECK:"), nullptr);
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
    return answer == 0 ? 1 : 0;
}

// Has to run before OpenCRWindow, since the title, the lines and the labels are null until then.
// Only pointers are stored, so the texts must stay valid while the requester is open.
void SetupCRCatalog(void)
{
    CRWdt = CMsg(MSG_CLIPREQ_TITLE, "Vorbix! by the Vorbix developers needs a Clip number from you:");
    CRIT[0].IText = const_cast<STRPTR>(CMsg(MSG_CLIPREQ_LINE1, "Please enter a clipboard number for the function"));
    CRIT[1].IText = const_cast<STRPTR>(CMsg(MSG_CLIPREQ_LINE2, "that you have requested (0 [Default] to 255)"));
    CRNGad[CR_ClipNumber].ng_GadgetText = CMsg(MSG_CLIPREQ_NUMBER, "Clip _Number");
    CRNGad[CR_Okay].ng_GadgetText = CMsg(MSG_CLIPREQ_OKAY, "_OKAY");
    CRNGad[CR_Cancel].ng_GadgetText = CMsg(MSG_CLIPREQ_CANCEL, "_CANCEL");
    CRNGad[CR_Current].ng_GadgetText = CMsg(MSG_CLIPREQ_CURRENT, "Current #:");
}

LONG OpenCRWindow(void)
{
    if (!DBCScr)
        return 321;
    // CFont has to be filled for this window's size before CreateCRGadgets, which places the
    // gadgets with it.
    ComputeFont(DBCScr, Font, &CFont, CRWidth, CRHeight);
    UWORD innerWidth = ComputeX(CFont.FontWidth, CRWidth);
    UWORD innerHeight = ComputeY(CFont.FontHeight, CRHeight);
    // Centred by the design size: on a screen of 640 by 480, left is (640 - 370) / 2 = 135 and top
    // is (480 - 165) / 2 = 157.
    LONG left = ((LONG)DBCScr->Width - CRWidth) / 2;
    LONG top = ((LONG)DBCScr->Height - CRHeight) / 2;
    if (LONG error = CreateCRGadgets())
        return error;
    CRWnd =
        OpenWindowTags(nullptr, WA_Left, left, WA_Top, top, WA_Width, innerWidth + CFont.LeftOffset + DBCScr->WBorRight,
                       WA_Height, innerHeight + CFont.TopOffset + DBCScr->WBorBottom, WA_IDCMP, CR_IDCMP, WA_Flags,
                       CR_FLAGS, WA_Gadgets, CRGList, WA_Title, CRWdt, WA_CustomScreen, DBCScr, TAG_DONE);
    if (!CRWnd)
        return 321;
    IntuiTextRender();
    GT_RefreshWindow(CRWnd, nullptr);
    // The number is typed at once, without a click into its field first.
    ActivateGadget(CRGadgets[CR_ClipNumber], CRWnd, nullptr);
    return 0;
}

// The window is closed before its gadgets are freed, because it uses the list for as long as it is
// open. Each part is tested and then set to null, so a half-made requester or a second call is
// handled too.
void CloseCRWindow(void)
{
    if (CRWnd) {
        CloseWindow(CRWnd);
        CRWnd = nullptr;
    }
    if (CRGList) {
        FreeGadgets(CRGList);
        CRGList = nullptr;
    }
    for (struct Gadget*& gadget : CRGadgets)
        gadget = nullptr;
}

LONG CRCloseWindow(void)
{
    CloseCRWindow();
    return CR_CANCELLED;
}

// The x of a text stays as designed; its y is scaled and moved up by half
// the font height, as the gadget labels are placed.
void IntuiTextRender(void)
{
    if (!CRWnd)
        return;
    ComputeFont(DBCScr, Font, &CFont, CRWidth, CRHeight);
    for (const struct IntuiText& line : CRIT) {
        struct IntuiText text = line;
        text.ITextFont = &Helvetica13;
        text.TopEdge = (WORD)(ComputeY(CFont.FontHeight, (UWORD)line.TopEdge) + CFont.TopOffset - Font->ta_YSize / 2);
        // PrintIText follows NextText, and each line is printed by its own pass of the loop.
        text.NextText = nullptr;
        PrintIText(CRWnd->RPort, &text, 0, 0);
    }
}

// The handlers that answer accepted or cancelled have already closed the window. CRWnd is null by
// then, so the answer must be tested before the next look at its port.
LONG HandleCRIDCMP(void)
{
    LONG answer = CR_KEEP_OPEN;
    while (answer == CR_KEEP_OPEN) {
        struct IntuiMessage* message = GT_GetIMsg(CRWnd->UserPort);
        if (!message) {
            Wait(1UL << CRWnd->UserPort->mp_SigBit);
            continue;
        }
        // The message is copied and replied to before it is handled: after the reply it may no
        // longer be read, and a handler may close the window the message came from.
        CRMsg = *message;
        GT_ReplyIMsg(message);
        answer = DispatchCRMessage();
    }
    return answer;
}

// The letters are fixed here: N, O and C are the underscored ones of the built-in labels, and Q
// cancels as well.
LONG CRVanillaKey(UWORD code)
{
    switch (code) {
    case 'C':
    case 'c':
    case 'Q':
    case 'q':
        return CancelBtClicked();
    case 'N':
    case 'n':
        return CNClicked();
    case 'O':
    case 'o':
        return OkayBtClicked();
    default:
        return CR_KEEP_OPEN;
    }
}

// Takes the number from the field. With 12 it is stored and the requester closes; with 300 the
// user is told, TheClipNumber stays as it was and the window stays open.
LONG CNClicked(void)
{
    LONG number = FieldNumber();
    if (number < 0 || number > 255) {
        std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_OUT_OF_RANGE, "%d is outside the range of valid clip #'s!;"),
                      (int)number);
        InformUser(ErrMsg, CMsg(MSG_TITLE_USER, "User ERROR:"));
        return CR_KEEP_OPEN;
    }
    TheClipNumber = number;
    CloseCRWindow();
    return CR_ACCEPTED;
}

// Does not read the field: it accepts what CNClicked stored last, and -1 means that no valid
// number has been entered yet.
LONG OkayBtClicked(void)
{
    if (TheClipNumber < 0) {
        InformUser(CMsg(MSG_NEED_CLIP_NUMBER, "Enter a valid clip number first!"), CMsg(MSG_TITLE_USER, "User ERROR:"));
        return CR_KEEP_OPEN;
    }
    CloseCRWindow();
    return CR_ACCEPTED;
}

LONG CancelBtClicked(void) { return CRCloseWindow(); }

// A requester that cannot be opened is reported; its gadgets, if made, are
// freed again before the next opening makes new ones.
LONG GetClipNumber(LONG current)
{
    SetupCRCatalog();
    if (LONG error = OpenCRWindow()) {
        CloseCRWindow();
        // The message shows the real cause, 103 or 321, while the caller gets 321 for both.
        std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_NO_GUI, "Could NOT open a %s GUI (error # %d)!\n"),
                      CMsg(MSG_CLIPREQ_NAME, "ClipNumber requester"), (int)error);
        InformUser(ErrMsg, CMsg(MSG_TITLE_SYSTEM, "System PROBLEM:"));
        return 321;
    }
    itoa(current, CurrentNumberText);
    GT_SetGadgetAttrs(CRGadgets[CR_Current], CRWnd, nullptr, GTTX_Text, CurrentNumberText, TAG_DONE);
    // The requester is closed when this function returns, so the caller must set the notify window
    // back to one that is open, as getClipNumberFromUser does.
    SetNotifyWindow(CRWnd);
    return HandleCRIDCMP() == CR_ACCEPTED ? TheClipNumber : -1;
}

void getClipNumberFromUser(void)
{
    LONG number = GetClipNumber(CurrentClipNum);
    // Cancelling gives -1 and a failed opening 321; both lie outside 0 to 255 and so become clip
    // 0.
    CurrentClipNum = number < 0 || number > 255 ? 0 : number;
    // ErrMsg serves as scratch space for the path, so a message still in it is lost.
    formatFile_Path(ErrMsg, sizeof ErrMsg, TTClipPath, Int2ASCII(CurrentClipNum));
    StringNCopy(CurrentClipName, ErrMsg, CLIPNAME_SIZE - 1);
    SetNotifyWindow(DBCWnd);
}
