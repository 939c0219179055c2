// The string requester: a window with a text field and OKAY and CANCEL
// buttons, its own event loop, and the answer in a module buffer.
#include "quorvel/StringRequester.h"
#include "quorvel/Requesters.h"
#include "quorvel/Utilities.h"

#include <Lumbrel.h>
#include <platform/gadtools.h>

namespace {

using Handler = int32 (*)(void);

// These numbers index GUSNGad, GUSGTypes and GUSGadgets and give the order of the lists in
// GUSTags, so all of them must change together.
enum { GUS_Field, GUS_Okay, GUS_Cancel, GUS_GadgetCount };
// What handlers return to the event loop. A handler returning anything but GUS_KeepWaiting has
// closed the window first.
enum { GUS_Cancelled = 0, GUS_KeepWaiting = 1, GUS_Confirmed = 2 };

constexpr WORD GUSWidth = 435;
constexpr WORD GUSHeight = 115;
constexpr ULONG GUSFlags = WFLG_DRAGBAR | WFLG_DEPTHGADGET | WFLG_ACTIVATE | WFLG_RMBTRAP | WFLG_SMART_REFRESH;
constexpr ULONG GUSIDCMP = IDCMP_GADGETUP | IDCMP_VANILLAKEY | IDCMP_REFRESHWINDOW;

char GUS[GUS_SIZE];
// The field's entry in GUSNGad points here, so copying in a new prompt changes the label of the
// next window.
char GUSPrompt[GUS_SIZE] = "Please Enter a String:";

int32 UserStringClicked(void);
int32 OkayBtClicked(void);
int32 CancelBtClicked(void);

// The last member of each entry is the click handler; it travels through the gadget's UserData to
// HandleGUSIDCMP, which casts it back. Font and visual info are null here because they depend on
// the screen and are filled in at each opening.
struct NewGadget GUSNGad[GUS_GadgetCount] = {
    {17, 48, 400, 20, GUSPrompt, nullptr, GUS_Field, PLACETEXT_ABOVE | NG_HIGHLABEL, nullptr,
     reinterpret_cast<APTR>(UserStringClicked)},
    {17, 80, 80, 20, "_OKAY!", nullptr, GUS_Okay, PLACETEXT_IN, nullptr, reinterpret_cast<APTR>(OkayBtClicked)},
    {337, 80, 80, 20, "_CANCEL!", nullptr, GUS_Cancel, PLACETEXT_IN, nullptr, reinterpret_cast<APTR>(CancelBtClicked)},
};

const ULONG GUSGTypes[GUS_GadgetCount] = {STRING_KIND, BUTTON_KIND, BUTTON_KIND};

// The three gadgets' tag lists, one after another.
struct TagItem GUSTags[] = {
    {GTST_MaxChars, GUS_SIZE}, {TAG_DONE, 0}, {GT_Underscore, '_'}, {TAG_DONE, 0}, {GT_Underscore, '_'}, {TAG_DONE, 0},
};

struct Window* GUSWnd = nullptr;
struct Gadget* GUSGList = nullptr;
APTR GUSVisualInfo = nullptr;
struct Gadget* GUSGadgets[GUS_GadgetCount] = {};

// Copes with a half-built window: each pointer is tested, released and set to null, so a second
// call does nothing. The window goes before the gadgets, which it uses while open.
void CloseGUSWindow(void)
{
    if (GUSVisualInfo) {
        FreeVisualInfo(GUSVisualInfo);
        GUSVisualInfo = nullptr;
    }
    if (GUSWnd) {
        CloseWindow(GUSWnd);
        GUSWnd = nullptr;
    }
    if (GUSGList) {
        FreeGadgets(GUSGList);
        GUSGList = nullptr;
    }
    for (struct Gadget*& gadget : GUSGadgets)
        gadget = nullptr;
}

int32 CreateGUSGadgets(struct Screen* screen)
{
    // CreateContext starts the list in GUSGList and each new gadget is linked after previous. On
    // failure the partial list stays there for CloseGUSWindow to free.
    struct Gadget* previous = CreateContext(&GUSGList);
    if (!previous)
        return -1;
    const struct TagItem* tags = GUSTags;
    for (int i = 0; i < GUS_GadgetCount; ++i) {
        // Works on a copy, so that the table never keeps pointers belonging to one particular
        // screen.
        struct NewGadget description = GUSNGad[i];
        description.ng_VisualInfo = GUSVisualInfo;
        description.ng_TextAttr = screen->Font;
        previous = GUSGadgets[i] = CreateGadgetA(GUSGTypes[i], previous, &description, tags);
        if (!previous)
            return -2;
        tags = NextTagList(tags);
    }
    return 0;
}

// Returns 0 or a non-zero code for the step that failed. It releases nothing itself: GetUserString
// calls CloseGUSWindow after a failure.
int32 OpenGUSWindow(struct Window* parent, const char* title)
{
    if (!parent)
        return 10;
    struct Screen* screen = parent->WScreen;
    GUSVisualInfo = GetVisualInfo(screen, TAG_DONE);
    if (!GUSVisualInfo)
        return 20;
    // On a 640 by 256 screen this gives left (640 - 435) / 2 = 102 and top (256 - 115) / 2 = 70.
    int left = (screen->Width - GUSWidth) / 2;
    int top = (screen->Height - GUSHeight) / 2;
    if (int32 error = CreateGUSGadgets(screen))
        return error;
    GUSWnd = OpenWindowTags(nullptr, WA_Left, left, WA_Top, top, WA_Width, GUSWidth, WA_Height, GUSHeight, WA_IDCMP,
                            GUSIDCMP, WA_Flags, GUSFlags, WA_Gadgets, GUSGList, WA_Title, title, WA_CustomScreen,
                            screen, TAG_DONE);
    if (!GUSWnd)
        return -4;
    // GadTools requires this call once after a window with its gadgets opens, to finish drawing
    // them.
    GT_RefreshWindow(GUSWnd, nullptr);
    return 0;
}

// The text lies in the gadget's own buffer, so it must be copied to GUS before CloseGUSWindow
// frees the gadgets.
const char* FieldText(void)
{
    const struct StringInfo* info = static_cast<const struct StringInfo*>(GUSGadgets[GUS_Field]->SpecialInfo);
    return info->Buffer;
}

int32 UserStringClicked(void)
{
    // Return in an empty field keeps the window open, whereas OKAY on an empty field closes it and
    // counts as a cancel.
    if (StringLength(FieldText()) == 0)
        return GUS_KeepWaiting;
    StringNCopy(GUS, FieldText(), GUS_SIZE - 1);
    CloseGUSWindow();
    return GUS_Confirmed;
}

int32 OkayBtClicked(void)
{
    int32 answer = GUS_Cancelled;
    if (StringLength(FieldText()) > 0) {
        StringNCopy(GUS, FieldText(), GUS_SIZE - 1);
        answer = GUS_Confirmed;
    }
    CloseGUSWindow();
    return answer;
}

int32 CancelBtClicked(void)
{
    CloseGUSWindow();
    return GUS_Cancelled;
}

// Matches the letters underlined on the two buttons. An active string gadget takes the typing
// itself, so these keys arrive only while the field is inactive.
int32 GUSVanillaKey(UWORD code)
{
    if (code == 'O' || code == 'o')
        return OkayBtClicked();
    if (code == 'C' || code == 'c')
        return CancelBtClicked();
    return GUS_KeepWaiting;
}

// Each message is copied and replied before a handler runs, so a handler
// may close the window.
int32 HandleGUSIDCMP(void)
{
    int32 result = GUS_KeepWaiting;
    // The result is tested before GUSWnd is used again, so the loop ends without touching a window
    // its handler has closed.
    while (result == GUS_KeepWaiting) {
        struct IntuiMessage* message = GT_GetIMsg(GUSWnd->UserPort);
        if (!message) {
            // A message arriving just before this call has already set the signal bit, so Wait
            // returns at once and it is not missed.
            Wait(1UL << GUSWnd->UserPort->mp_SigBit);
            continue;
        }
        struct IntuiMessage copy = *message;
        GT_ReplyIMsg(message);
        if (copy.Class == IDCMP_REFRESHWINDOW) {
            GT_BeginRefresh(GUSWnd);
            GT_EndRefresh(GUSWnd, TRUE);
        } else if (copy.Class == IDCMP_GADGETUP) {
            auto handler = reinterpret_cast<Handler>(static_cast<struct Gadget*>(copy.IAddress)->UserData);
            if (handler)
                result = handler();
        } else if (copy.Class == IDCMP_VANILLAKEY) {
            result = GUSVanillaKey(copy.Code);
        }
    }
    return result;
}

}  // namespace

char* GetUserString(struct Window* parent, const char* prompt, const char* title)
{
    if (StringLength(prompt) > 0)
        StringNCopy(GUSPrompt, prompt, GUS_SIZE - 1);
    // The opening may have failed halfway, so whatever exists is released here.
    if (OpenGUSWindow(parent, title) != 0) {
        CloseGUSWindow();
        return nullptr;
    }
    SetNotifyWindow(GUSWnd);
    int32 result = HandleGUSIDCMP();
    // The handler has closed GUSWnd by now, so later requests must be pointed back at the parent,
    // which is not null once the opening has succeeded.
    SetNotifyWindow(parent);
    return result == GUS_Confirmed ? GUS : nullptr;
}
