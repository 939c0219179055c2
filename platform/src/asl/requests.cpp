// asl requests: the options of a request come from its defaults
// (AllocAslRequest) and the tags of each showing (AslRequest); the display
// backend shows the requester and the answer is kept in the request.
#include "dos/host.h"
#include "intuition/internal.h"

#include <map>
#include <memory>
#include <utility>

namespace {

using namespace platform::gui;

// Holds file, font and screen mode requests and turns tag lists into the options a display backend
// shows. AllocAslRequest stores an object under the address of its public struct, and AslRequest
// and FreeAslRequest find it again by that address. A showing works on a copy of the stored
// options, so its own tags end with it, while an accepted choice goes back into the stored object
// and becomes the next starting point. The public structs point into the chosen strings, so an
// object must stay at one place in memory for its whole life.
struct AslObject {
    ULONG type = ASL_FileRequest;
    FileRequester file{};
    FontRequester font{};
    ScreenModeRequester mode{};
    display::FileRequestModel fileOptions;
    display::FontRequestModel fontOptions;
    display::ScreenModeRequestModel modeOptions;
    std::string chosenFile;
    std::string chosenDrawer;
    std::string chosenPattern;
    std::string chosenFontName;

    // The address handed to the program, which is also the key in Requests(). It depends on type,
    // so type must be set before the first call and stay unchanged afterwards.
    APTR publicFace()
    {
        if (type == ASL_FontRequest)
            return &font;
        if (type == ASL_ScreenModeRequest)
            return &mode;
        return &file;
    }
};

// The map owns the objects through pointers, so adding or removing other requests never moves one
// whose address a program holds.
std::map<APTR, std::unique_ptr<AslObject>>& Requests()
{
    static std::map<APTR, std::unique_ptr<AslObject>> requests;
    return requests;
}

// Copies the text, so the caller's buffer need only last for the call. A null pointer gives an
// empty string.
std::string Text(TAG_DATA data)
{
    const char* text = reinterpret_cast<const char*>(data);
    return text ? text : "";
}

// An Amiga pattern as a glob for the host's choosers: "#?" is "*".
std::string GlobOf(const std::string& pattern)
{
    // "#?.info" becomes "*.info". Everything else is copied as it stands, including a "#" at the
    // very end, where the comparison sees just one character.
    std::string glob;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "#?") == 0) {
            glob += '*';
            ++i;
        } else {
            glob += pattern[i];
        }
    }
    return glob;
}

// Replaces the whole set at once: a null field empties its text instead of keeping the one from an
// earlier tag. A null struct leaves all the texts as they were.
void ApplyChooserTexts(display::FileRequestModel::ChooserTexts& texts, const FileRequesterTexts* given)
{
    if (!given)
        return;
    const std::pair<std::string*, CONST_STRPTR> fields[] = {
        {&texts.show, given->frt_Show},
        {&texts.allFiles, given->frt_AllFiles},
        {&texts.customFilter, given->frt_CustomFilter},
        {&texts.existingFile, given->frt_ExistingFile},
        {&texts.favorites, given->frt_Favorites},
        {&texts.addFavorites, given->frt_AddFavorites},
        {&texts.manageFavorites, given->frt_ManageFavorites},
        {&texts.fileSystems, given->frt_FileSystems},
        {&texts.filename, given->frt_Filename},
        {&texts.newDirectory, given->frt_NewDirectory},
        {&texts.newDirectoryTip, given->frt_NewDirectoryTip},
        {&texts.preview, given->frt_Preview},
        {&texts.save, given->frt_Save},
        {&texts.showHidden, given->frt_ShowHidden},
    };
    for (const auto& [field, text] : fields)
        *field = text ? text : "";
}

void ApplyFileTag(display::FileRequestModel& options, const TagItem& item)
{
    TAG_DATA data = item.ti_Data;
    // Going through the 32-bit LONG keeps the sign: -1 gives -1 whether it arrives as 0xFFFFFFFF
    // or widened to 64 bits.
    auto number = static_cast<int>(static_cast<LONG>(data));
    switch (item.ti_Tag) {
    case ASLFR_TitleText:
        options.title = Text(data);
        break;
    case ASLFR_Window:
        // Just the pointer is kept. A window given to AllocAslRequest is passed to the backend at
        // each later showing that names no other.
        options.window = reinterpret_cast<Window*>(data);
        break;
    case ASLFR_InitialLeftEdge:
        options.left = number;
        break;
    case ASLFR_InitialTopEdge:
        options.top = number;
        break;
    case ASLFR_InitialWidth:
        options.width = number;
        break;
    case ASLFR_InitialHeight:
        options.height = number;
        break;
    case ASLFR_InitialFile:
        options.initialFile = Text(data);
        break;
    case ASLFR_InitialDrawer:
        options.initialDrawer = Text(data);
        break;
    case ASLFR_InitialPattern:
        options.pattern = Text(data);
        break;
    case ASLFR_PositiveText:
        options.positiveText = Text(data);
        break;
    case ASLFR_NegativeText:
        options.negativeText = Text(data);
        break;
    // The flag words set both of their options, so a clear bit switches one off. Tags apply in
    // list order: ASLFR_DoSaveMode with TRUE followed by ASLFR_Flags1 with FRF_DOPATTERNS alone
    // ends with saveMode off.
    case ASLFR_Flags1:
        options.doPatterns = data & FRF_DOPATTERNS;
        options.saveMode = data & FRF_DOSAVEMODE;
        break;
    case ASLFR_Flags2:
        options.drawersOnly = data & FRF_DRAWERSONLY;
        options.rejectIcons = data & FRF_REJECTICONS;
        break;
    case ASLFR_DoSaveMode:
        options.saveMode = data != 0;
        break;
    case ASLFR_DoPatterns:
        options.doPatterns = data != 0;
        break;
    case ASLFR_DrawersOnly:
        options.drawersOnly = data != 0;
        break;
    case ASLFR_RejectIcons:
        options.rejectIcons = data != 0;
        break;
    case ASLFR_ChooserTexts:
        ApplyChooserTexts(options.chooserTexts, reinterpret_cast<const FileRequesterTexts*>(data));
        break;
    default:
        break;
    }
}

void ApplyFontTag(display::FontRequestModel& options, const TagItem& item)
{
    TAG_DATA data = item.ti_Data;
    switch (item.ti_Tag) {
    case ASLFO_TitleText:
        options.title = Text(data);
        break;
    case ASLFO_Window:
        options.window = reinterpret_cast<Window*>(data);
        break;
    case ASLFO_InitialName:
        options.initial.name = Text(data);
        break;
    case ASLFO_InitialSize:
        options.initial.height = static_cast<int>(data);
        break;
    case ASLFO_MinHeight:
        options.minHeight = static_cast<int>(data);
        break;
    case ASLFO_MaxHeight:
        options.maxHeight = static_cast<int>(data);
        break;
    case ASLFO_PositiveText:
        options.positiveText = Text(data);
        break;
    case ASLFO_NegativeText:
        options.negativeText = Text(data);
        break;
    case ASLFO_FixedWidthOnly:
        options.fixedWidthOnly = data != 0;
        break;
    default:
        break;
    }
}

void ApplyModeTag(display::ScreenModeRequestModel& options, const TagItem& item)
{
    TAG_DATA data = item.ti_Data;
    switch (item.ti_Tag) {
    case ASLSM_TitleText:
        options.title = Text(data);
        break;
    case ASLSM_Window:
        options.window = reinterpret_cast<Window*>(data);
        break;
    case ASLSM_PositiveText:
        options.positiveText = Text(data);
        break;
    case ASLSM_NegativeText:
        options.negativeText = Text(data);
        break;
    case ASLSM_InitialDisplayID:
        options.initialDisplayID = static_cast<ULONG>(data);
        break;
    default:
        break;
    }
}

void ApplyTags(AslObject& request, const TagItem* tags)
{
    // NextTagItem wants a non-const cursor; the items are only read here.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (TagItem* item = NextTagItem(&cursor)) {
        if (request.type == ASL_FileRequest)
            ApplyFileTag(request.fileOptions, *item);
        else if (request.type == ASL_FontRequest)
            ApplyFontTag(request.fontOptions, *item);
        else
            ApplyModeTag(request.modeOptions, *item);
    }
}

// The modes offered: the display's own size first, then common ones.
std::vector<display::ScreenMode> ScreenModes()
{
    std::vector<display::ScreenMode> modes;
    Screen* screen = Workbench();
    int width = screen ? screen->Width : 1024;
    int height = screen ? screen->Height : 768;
    // A display of 1024 x 768 is therefore listed twice, first and fourth, under different ids.
    const int sizes[][2] = {{width, height}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    // Ids follow the position in the list: 640 x 480 is 0x50001001 and 1280 x 1024 is 0x50001004.
    // An accepted id is kept as the next initialDisplayID, so reordering the sizes would make it
    // name another mode.
    ULONG id = 0x50001000;
    for (const auto& size : sizes) {
        std::string name = "Vorbix: " + std::to_string(size[0]) + " x " + std::to_string(size[1]);
        modes.push_back({id++, name, size[0], size[1], 24});
    }
    return modes;
}

// Takes the options by value because it adds the host's forms of drawer and pattern, which are
// worked out afresh at each showing. A drawer without a host path is passed as an empty string. On
// cancel the earlier answer stays untouched.
BOOL ShowFileRequest(AslObject& request, display::Backend& backend, display::FileRequestModel options)
{
    options.initialHostDrawer = platform::HostPathOf(options.initialDrawer).value_or("");
    options.hostPattern = GlobOf(options.pattern);
    std::optional<display::FileChoice> choice = backend.fileRequest(options);
    if (!choice)
        return FALSE;
    request.chosenDrawer = choice->drawer;
    request.chosenFile = choice->file;
    // The pattern reported is the one the requester was shown with, in its Amiga form and not as
    // the glob.
    request.chosenPattern = options.pattern;
    // Assigning a string may move its buffer, so the public pointers are taken again after the
    // assignments. Pointers a program saved from an earlier answer may no longer be valid.
    request.file.fr_Drawer = request.chosenDrawer.data();
    request.file.fr_File = request.chosenFile.data();
    request.file.fr_Pattern = request.chosenPattern.data();
    request.fileOptions.initialDrawer = choice->drawer;
    request.fileOptions.initialFile = choice->file;
    return TRUE;
}

BOOL ShowFontRequest(AslObject& request, display::Backend& backend, const display::FontRequestModel& options)
{
    std::optional<display::FontChoice> choice = backend.fontRequest(options);
    if (!choice)
        return FALSE;
    request.chosenFontName = choice->font.name;
    // The name in fo_Attr points into chosenFontName, so it lasts until the next accepted choice
    // or FreeAslRequest.
    request.font.fo_Attr = {request.chosenFontName.data(), static_cast<UWORD>(choice->font.height), choice->style,
                            choice->flags};
    request.fontOptions.initial = choice->font;
    return TRUE;
}

BOOL ShowModeRequest(AslObject& request, display::Backend& backend, display::ScreenModeRequestModel options)
{
    // Built at each showing, so the first entry follows the current size of the Workbench screen.
    options.modes = ScreenModes();
    std::optional<display::ScreenMode> choice = backend.screenModeRequest(options);
    if (!choice)
        return FALSE;
    request.mode.sm_DisplayID = choice->displayID;
    request.mode.sm_DisplayWidth = static_cast<ULONG>(choice->width);
    request.mode.sm_DisplayHeight = static_cast<ULONG>(choice->height);
    request.mode.sm_DisplayDepth = static_cast<UWORD>(choice->depth);
    request.modeOptions.initialDisplayID = choice->displayID;
    return TRUE;
}

}  // namespace

APTR AllocAslRequest(ULONG reqType, const struct TagItem* tags)
{
    // Later code treats any type that is neither file nor font as a screen mode request, so higher
    // numbers must be refused here.
    if (reqType > ASL_ScreenModeRequest)
        return nullptr;
    auto request = std::make_unique<AslObject>();
    request->type = reqType;
    // Drawer and file start as empty strings, not null. Initial names from the tags go to the
    // options alone and reach these fields only through an accepted choice.
    request->file.fr_Drawer = request->chosenDrawer.data();
    request->file.fr_File = request->chosenFile.data();
    ApplyTags(*request, tags);
    // The address is taken before the move, which empties the local pointer; the object itself
    // stays where it is.
    APTR face = request->publicFace();
    Requests()[face] = std::move(request);
    return face;
}

// Returns FALSE for a cancelled requester, and also for an address not in the map or when there is
// no display.
BOOL AslRequest(APTR request, const struct TagItem* tags)
{
    auto found = Requests().find(request);
    display::Backend* backend = Display();
    if (found == Requests().end() || !backend)
        return FALSE;
    AslObject& object = *found->second;
    AslObject showing;
    // The type must be copied before ApplyTags, which picks the tag set by it.
    showing.type = object.type;
    showing.fileOptions = object.fileOptions;
    showing.fontOptions = object.fontOptions;
    showing.modeOptions = object.modeOptions;
    ApplyTags(showing, tags);
    if (object.type == ASL_FileRequest)
        return ShowFileRequest(object, *backend, showing.fileOptions);
    if (object.type == ASL_FontRequest)
        return ShowFontRequest(object, *backend, showing.fontOptions);
    return ShowModeRequest(object, *backend, showing.modeOptions);
}

// Also ends the strings the public struct points to. Null or an unknown address matches no key and
// changes nothing.
void FreeAslRequest(APTR request) { Requests().erase(request); }
