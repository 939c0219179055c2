// File, font and screen mode requesters over asl.library, and the font
// layout arithmetic of the program's windows.
#include "quorvel/FileRequesters.h"
#include "quorvel/Libraries.h"
#include "quorvel/Requesters.h"
#include "quorvel/Utilities.h"

#include <Lumbrel.h>
#include <platform/asl.h>
#include <platform/intuition.h>

#include <cstring>

namespace {

// Holds the name userFont points to. Both are module-wide, so a font returned by getUserFont
// changes when the user confirms another one.
char fname[80];
struct TextAttr userFont = {fname, 0, FS_NORMAL, 0};
// Static storage, because ComputeFont leaves a pointer to this name in the caller's TextAttr.
char topazName[] = "topaz.font";

// Needs utility.library open, so callers bracket it with openUtilityLib and closeUtilityLib. Only
// the presence of the tag counts, not its value.
bool HasTag(struct TagItem* tags, Tag tag) { return FindTagItem(tag, tags) != nullptr; }

// Joins drawer and file as AmigaDOS does: no "/" after ":" or "/".
bool JoinPath(char* path, const char* drawer, const char* file)
{
    std::size_t drawerLength = std::strlen(drawer);
    // The length is tested first, so an empty drawer never reads the character before the string
    // and yields the bare file name.
    bool separator = drawerLength && drawer[drawerLength - 1] != '/' && drawer[drawerLength - 1] != ':';
    // The >= keeps one byte for the terminator, and path is untouched on failure. "RAM:T" and "x"
    // need 5 + 1 + 1 = 7 characters and give "RAM:T/x"; after "Work:" no separator is added.
    if (drawerLength + separator + std::strlen(file) >= FILEREQ_PATH_SIZE)
        return false;
    std::strcpy(path, drawer);
    if (separator)
        std::strcat(path, "/");
    std::strcat(path, file);
    return true;
}

// Asks utility.library whether tags holds tag, then sets the screen tag and,
// when present, the title tag in place.
bool PrepareTags(struct TagItem* tags, Tag screenTag, Tag titleTag, struct Screen* screen, const char* title)
{
    if (openUtilityLib() != 0)
        return false;
    // The screen tag is required and its absence fails the call, while a missing title tag is
    // tolerated. The caller's table itself is rewritten and keeps both pointers afterwards.
    bool ready = HasTag(tags, screenTag);
    if (ready) {
        SetTagItem(tags, screenTag, reinterpret_cast<TAG_DATA>(screen));
        SetTagItem(tags, titleTag, reinterpret_cast<TAG_DATA>(title));
    }
    closeUtilityLib();
    return ready;
}

// Shows an ASL request of a type with tags; calls confirmed with it when
// the user confirmed. False for cancel or when it cannot be shown.
template <typename Request, typename Confirmed>
bool RunAslRequest(ULONG type, struct TagItem* tags, Confirmed confirmed)
{
    if (openASLLib() != 0)
        return false;
    bool chosen = false;
    if (auto* request = static_cast<Request*>(AllocAslRequest(type, nullptr))) {
        chosen = AslRequest(request, tags);
        // Runs before the request is freed, since its strings go with it; confirmed must copy
        // whatever has to outlast the call.
        if (chosen)
            confirmed(*request);
        FreeAslRequest(request);
    }
    closeASLLib();
    return chosen;
}

}  // namespace

// Returns the length of the joined path, 0 when nothing was chosen, or a negative code: -4 for a
// null path, -3 without utility.library or a window tag, -1 without asl.library, -2 when the
// request cannot be allocated. path and a non-null drawer must each have room for
// FILEREQ_PATH_SIZE characters.
int32 File_DirReq(char* path, char* drawer, struct TagItem* tags)
{
    if (!path)
        return -4;
    if (openUtilityLib() != 0)
        return -3;
    bool hasWindow = HasTag(tags, ASLFR_Window);
    closeUtilityLib();
    if (!hasWindow)
        return -3;
    if (openASLLib() != 0)
        return -1;
    auto* request = static_cast<struct FileRequester*>(AllocAslRequest(ASL_FileRequest, tags));
    if (!request) {
        closeASLLib();
        return -2;
    }
    int32 length = 0;
    if (AslRequest(request, nullptr)) {
        const char* chosenDrawer = request->fr_Drawer ? request->fr_Drawer : "";
        // A drawer name under two characters is copied to path, but length stays 0, as after a
        // cancel. A joined path that is too long also returns 0 and leaves path alone.
        if (std::strlen(chosenDrawer) < 2)
            StringNCopy(path, chosenDrawer, FILEREQ_PATH_SIZE - 1);
        else if (JoinPath(path, chosenDrawer, request->fr_File ? request->fr_File : ""))
            length = StringLength(path);
        // drawer is filled only along with a usable path, so the caller's last drawer survives a
        // cancel.
        if (length > 0 && drawer)
            StringNCopy(drawer, chosenDrawer, FILEREQ_PATH_SIZE - 1);
    }
    FreeAslRequest(request);
    closeASLLib();
    return length;
}

int32 FileReq(char* path, struct TagItem* tags) { return File_DirReq(path, nullptr, tags); }

// Null means that the user cancelled or the request could not be shown; when the shared libraries
// cannot be opened the result is userFont as the last confirmed choice left it.
struct TextAttr* getUserFont(struct TagItem* tags, struct Screen* screen, const char* title)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return &userFont;
        openedHere = true;
    }
    if (!screen)
        screen = GetActiveScreen();
    // The && keeps the requester from being shown when the tag table lacks the screen tag.
    bool chosen = PrepareTags(tags, ASLFO_Screen, ASLFO_TitleText, screen, title) &&
                  RunAslRequest<struct FontRequester>(ASL_FontRequest, tags, [](struct FontRequester& request) {
                      StringNCopy(fname, request.fo_Attr.ta_Name, sizeof fname - 1);
                      userFont.ta_YSize = request.fo_Attr.ta_YSize;
                      userFont.ta_Style = request.fo_Attr.ta_Style;
                      userFont.ta_Flags = request.fo_Attr.ta_Flags;
                  });
    if (openedHere)
        CloseLibs();
    return chosen ? &userFont : nullptr;
}

ULONG getScreenModeID(struct TagItem* tags, struct Screen* screen, const char* title)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return 0;
        openedHere = true;
    }
    if (!screen)
        screen = GetActiveScreen();
    // Stays 0 unless the user confirms, so 0 is the answer for a cancel and for each failure.
    ULONG mode = 0;
    if (PrepareTags(tags, ASLSM_Screen, ASLSM_TitleText, screen, title))
        RunAslRequest<struct ScreenModeRequester>(
            ASL_ScreenModeRequest, tags, [&mode](struct ScreenModeRequester& request) { mode = request.sm_DisplayID; });
    if (openedHere)
        CloseLibs();
    return mode;
}

// Fills in the system default font, or topaz 8 when there is none or the window would not fit the
// screen with it. Only the name and size of attr are written; style and flags stay as the caller
// set them.
void ComputeFont(struct Screen* screen, struct TextAttr* attr, struct FontLayout* layout, UWORD width, UWORD height)
{
    bool fallback = !GfxBase || !GfxBase->DefaultFont;
    if (!fallback) {
        // Task switching is off while the fields are read, so that they all come from the same
        // default font.
        Forbid();
        const struct TextFont* font = GfxBase->DefaultFont;
        attr->ta_Name = font->tf_Message.mn_Node.ln_Name;
        attr->ta_YSize = font->tf_YSize;
        layout->FontWidth = font->tf_XSize;
        layout->FontHeight = font->tf_YSize;
        Permit();
    }
    layout->LeftOffset = static_cast<UWORD>(screen ? screen->WBorLeft : 0);
    layout->TopOffset = static_cast<UWORD>(screen ? screen->WBorTop + screen->RastPort.TxHeight + 1 : 0);
    // Without a size or a screen there is nothing to measure against, so the default font stands.
    if (!fallback && (width == 0 || height == 0 || !screen))
        return;
    if (!fallback) {
        int right = ComputeX(layout->FontWidth, width) + layout->LeftOffset + screen->WBorRight;
        int bottom = ComputeY(layout->FontHeight, height) + layout->TopOffset + screen->WBorBottom;
        // A window that reaches exactly to the screen's edge still fits.
        fallback = right > screen->Width || bottom > screen->Height;
    }
    if (fallback) {
        attr->ta_Name = topazName;
        attr->ta_YSize = 8;
        layout->FontWidth = 8;
        layout->FontHeight = 8;
    }
}

// (f * v + f / 2) / f, in unsigned 32 bits so that no product overflows; a
// font size of 0 leaves the value as it is rather than dividing by zero.
UWORD ComputeX(UWORD fontWidth, UWORD value)
{
    if (fontWidth == 0)
        return value;
    // The largest case, 65535 * 65535 + 32767 = 4294868992, still fits in 32 bits.
    uint32 f = fontWidth;
    return static_cast<UWORD>((f * value + f / 2) / f);
}

UWORD ComputeY(UWORD fontHeight, UWORD value) { return ComputeX(fontHeight, value); }

// Measures one space in the font of attr, which is the cell width for a fixed-width font; 0 when
// the libraries cannot be opened.
UWORD FontXDim(struct TextAttr* attr)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return 0;
        openedHere = true;
    }
    char space[] = " ";
    struct IntuiText text = {1, 0, JAM1, 0, 0, attr, space, nullptr};
    auto width = static_cast<UWORD>(IntuiTextLength(&text));
    if (openedHere)
        CloseLibs();
    return width;
}
