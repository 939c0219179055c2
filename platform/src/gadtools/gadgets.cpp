// GadTools gadgets: each NewGadget and tag list becomes one Gadget with its
// state beside it; the tags that set a gadget's content are applied alike at
// creation and by GT_SetGadgetAttrs, and the backend is told of each change.
// GadTools installs the gadget hooks intuition calls for a window's gadgets.
#include "intuition/internal.h"

#include <algorithm>
#include <cstring>

// Builds gadgets as pairs of a public Gadget and a private GadToolsState whose model describes the
// gadget to the display backend. CreateContext starts a list, CreateGadgetA links each new gadget
// in after a previous one, and FreeGadgets takes the list down. Tags pass through ApplyTags into
// the model, both at creation and in GT_SetGadgetAttrsA. AttachGadgets ties the states to a
// window, after which attribute changes are reported to the backend while that window is open.
// SetStringText and SetListSelection write into the state from the display side.
struct Library* GadToolsBase = nullptr;
struct GadToolsIFace* IGadTools = nullptr;

namespace platform::gui {

namespace {

using display::GadgetKind;
using display::LabelPlacement;

// What GadTools keeps for a gadget beside the shared state.
struct GadToolsState : GadgetState {
    ULONG kind = GENERIC_KIND;
    // Marks the list's first gadget, made by CreateContext, which is never shown in a window.
    bool context = false;
    std::string labelText;
    // Points at labelText and labelAttr in this same object, so a state must not be copied or
    // moved once SetUpLabel has run.
    IntuiText label{};
    std::string fontName;
    TextAttr labelAttr{};
    StringInfo stringInfo{};
    // Sized for string gadgets only. In other kinds it stays empty, which WriteStringBuffer and
    // GT_GetGadgetAttrsA test for.
    std::vector<char> buffer;
    std::vector<char> undoBuffer;
    List* labels = nullptr;              // GTLV_Labels as given (or GTLV_DETACHED)
    Gadget* showSelected = nullptr;      // GTLV_ShowSelected gadget
    CONST_STRPTR textPointer = nullptr;  // GTTX_Text, read again on refresh
    std::string copiedText;              // GTTX_CopyText
    bool copyText = false;
};

// Every gadget with a state is one of ours: GadTools makes them all.
GadToolsState* GadToolsStateOf(const Gadget* gadget) { return static_cast<GadToolsState*>(StateOf(gadget)); }

constexpr WORD DefaultMaxChars = 64;

// An empty result makes CreateGadgetA refuse the kind, so a newly supported kind has to be added
// here first.
std::optional<GadgetKind> KindOf(ULONG kind)
{
    switch (kind) {
    case BUTTON_KIND:
        return GadgetKind::Button;
    case LISTVIEW_KIND:
        return GadgetKind::ListView;
    case TEXT_KIND:
        return GadgetKind::Text;
    case NUMBER_KIND:
        return GadgetKind::Number;
    case STRING_KIND:
        return GadgetKind::String;
    default:
        return std::nullopt;
    }
}

LabelPlacement PlacementOf(ULONG flags, GadgetKind kind)
{
    // The first matching flag wins when several are set. With none set, a button gets its label
    // inside and the other kinds get it on the left.
    if (flags & PLACETEXT_IN)
        return LabelPlacement::In;
    if (flags & PLACETEXT_ABOVE)
        return LabelPlacement::Above;
    if (flags & PLACETEXT_BELOW)
        return LabelPlacement::Below;
    if (flags & PLACETEXT_RIGHT)
        return LabelPlacement::Right;
    if (flags & PLACETEXT_LEFT)
        return LabelPlacement::Left;
    return kind == GadgetKind::Button ? LabelPlacement::In : LabelPlacement::Left;
}

std::vector<std::string> RowsOf(const List* list)
{
    std::vector<std::string> rows;
    // A detached list yields no rows and is never dereferenced. A null head means the header was
    // not initialised by NewList.
    if (!list || list == GTLV_DETACHED || !list->lh_Head)
        return rows;
    // The names are copied, so the model does not follow later changes to the list until RowsOf
    // runs again. A node without a name still takes a row, which keeps row numbers equal to node
    // positions.
    for (const Node* node = list->lh_Head; node->ln_Succ; node = node->ln_Succ)
        rows.emplace_back(node->ln_Name ? node->ln_Name : "");
    return rows;
}

void WriteStringBuffer(GadToolsState& state, std::string_view text)
{
    if (state.buffer.empty())
        return;
    // One byte is kept for the terminator: a buffer of 5 given "hello" stores "hell", and NumChars
    // and BufferPos both become 4.
    std::size_t length = std::min(text.size(), state.buffer.size() - 1);
    std::memcpy(state.buffer.data(), text.data(), length);
    state.buffer[length] = '\0';
    state.stringInfo.NumChars = static_cast<WORD>(length);
    state.stringInfo.BufferPos = static_cast<WORD>(length);
    // The model takes the shortened text, so the display shows what the program will read from the
    // buffer.
    state.model.text.assign(state.buffer.data(), length);
}

void SetText(GadToolsState& state, CONST_STRPTR text)
{
    state.textPointer = text;
    // With copying on, the program may release its string after the call. Otherwise the pointer is
    // kept and read again at each refresh, so the string has to outlive its use here.
    if (state.copyText) {
        state.copiedText = text ? text : "";
        state.model.text = state.copiedText;
    } else {
        state.model.text = text ? text : "";
    }
}

// ~0 as the program spells it: all ones in 32 or in 64 bits.
bool IsDetachMark(TAG_DATA value) { return value == 0xFFFFFFFFUL || value == ~static_cast<TAG_DATA>(0); }

// Changes the state only and does not tell the backend, which is left to the caller. Unknown tags
// are ignored, so creation-only tags such as GTST_MaxChars can stand in the same list.
void ApplyTag(Gadget* gadget, GadToolsState& state, const TagItem& item)
{
    display::GadgetModel& model = state.model;
    switch (item.ti_Tag) {
    case GA_Disabled:
        model.disabled = item.ti_Data != 0;
        // The public flag follows the model, so a program reading gadget->Flags sees the same
        // disabled state as the display.
        gadget->Flags =
            static_cast<UWORD>(model.disabled ? gadget->Flags | GFLG_DISABLED : gadget->Flags & ~GFLG_DISABLED);
        break;
    case GT_Underscore:
        model.underscore = static_cast<char>(item.ti_Data);
        break;
    case GTTX_CopyText:
        // Tags are applied in list order, so this governs a GTTX_Text that comes after it.
        state.copyText = item.ti_Data != 0;
        break;
    case GTTX_Text:
        SetText(state, reinterpret_cast<CONST_STRPTR>(item.ti_Data));
        break;
    case GTTX_Border:
    case GTNM_Border:
        model.border = item.ti_Data != 0;
        break;
    case GTNM_Number:
        model.number = static_cast<LONG>(item.ti_Data);
        break;
    case GTST_String:
        if (state.kind == STRING_KIND) {
            auto* text = reinterpret_cast<CONST_STRPTR>(item.ti_Data);
            WriteStringBuffer(state, text ? text : "");
        }
        break;
    case STRINGA_Justification:
        model.justification = static_cast<UWORD>(item.ti_Data);
        break;
    case GTLV_Labels:
        state.labels = IsDetachMark(item.ti_Data) ? GTLV_DETACHED : reinterpret_cast<List*>(item.ti_Data);
        model.rows = RowsOf(state.labels);
        break;
    case GTLV_Selected:
        // In the model, -1 stands for no selected row.
        model.selected = IsDetachMark(item.ti_Data) ? -1 : static_cast<LONG>(item.ti_Data);
        break;
    case GTLV_ShowSelected:
        state.showSelected = reinterpret_cast<Gadget*>(item.ti_Data);
        break;
    case GTLV_Top:
    case GTLV_MakeVisible:
        model.firstVisible = static_cast<LONG>(item.ti_Data);
        break;
    case GTLV_ReadOnly:
        model.readOnly = item.ti_Data != 0;
        break;
    default:
        break;
    }
}

void ApplyTags(Gadget* gadget, GadToolsState& state, const TagItem* tags)
{
    // NextTagItem advances the cursor it is given, which is why a local copy of the pointer is
    // used.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (TagItem* item = NextTagItem(&cursor))
        ApplyTag(gadget, state, *item);
}

// Has to run before the tags are applied, because GTST_String writes into the buffer sized here.
void SetUpString(GadToolsState& state, const TagItem* tags)
{
    auto maxChars = static_cast<WORD>(GetTagData(GTST_MaxChars, DefaultMaxChars, tags));
    if (maxChars < 1)
        maxChars = 1;
    state.model.maxChars = maxChars;
    // A GTST_MaxChars of 10 gives buffers of 11 bytes, and MaxChars in stringInfo is 11 as well
    // because it counts the terminator.
    state.buffer.assign(static_cast<std::size_t>(maxChars) + 1, '\0');
    state.undoBuffer.assign(state.buffer.size(), '\0');
    // The vectors must not be resized after this, or the pointers held by stringInfo would dangle.
    state.stringInfo.Buffer = state.buffer.data();
    state.stringInfo.UndoBuffer = state.undoBuffer.data();
    state.stringInfo.MaxChars = static_cast<WORD>(maxChars + 1);
}

void SetUpLabel(GadToolsState& state, const NewGadget& newGadget)
{
    state.labelText = newGadget.ng_GadgetText ? newGadget.ng_GadgetText : "";
    state.model.label = state.labelText;
    state.model.highlightLabel = (newGadget.ng_Flags & NG_HIGHLABEL) != 0;
    // The default placement depends on the kind, so model.kind must be set before this function is
    // called.
    state.model.placement = PlacementOf(newGadget.ng_Flags, state.model.kind);
    state.model.labelFont = FontOf(newGadget.ng_TextAttr);
    // labelAttr needs a writable character pointer that lives as long as the gadget, so the font
    // name is stored in the state first.
    state.fontName = state.model.labelFont.name;
    state.labelAttr = {state.fontName.data(), static_cast<UWORD>(state.model.labelFont.height), FS_NORMAL, 0};
    state.label.FrontPen = state.model.highlightLabel ? 2 : 1;
    state.label.DrawMode = JAM1;
    state.label.ITextFont = &state.labelAttr;
    state.label.IText = state.labelText.data();
}

// Reads again what the program may have changed in its own memory without setting a tag: the
// uncopied text, the string buffer and the list's nodes.
void RefreshGadgetContents(Gadget* gadget)
{
    GadToolsState& state = *GadToolsStateOf(gadget);
    if (state.kind == TEXT_KIND && !state.copyText)
        state.model.text = state.textPointer ? state.textPointer : "";
    // A program can write to the buffer directly through SpecialInfo, so the buffer is the source
    // here and the model follows it.
    if (state.kind == STRING_KIND)
        state.model.text = state.buffer.data();
    if (state.kind == LISTVIEW_KIND)
        state.model.rows = RowsOf(state.labels);
}

void AttachGadgets(Window* window)
{
    display::WindowModel& model = StateOf(window).model;
    for (Gadget* gadget = window->FirstGadget; gadget; gadget = gadget->NextGadget) {
        GadToolsState* state = GadToolsStateOf(gadget);
        // Gadgets that GadTools did not make, and the context gadget, get no entry in the window
        // model.
        if (!state || state->context)
            continue;
        state->window = window;
        // Gadget positions count from the window's outer corner, the model's from inside the
        // borders: a LeftEdge of 14 with a BorderLeft of 4 becomes 10.
        state->model.left = gadget->LeftEdge - window->BorderLeft;
        state->model.top = gadget->TopEdge - window->BorderTop;
        state->model.width = gadget->Width;
        state->model.height = gadget->Height;
        RefreshGadgetContents(gadget);
        model.gadgets.push_back(gadget);
    }
}

Gadget* NewGadToolsGadget(GadToolsState* state)
{
    // Installed as each gadget is made, so the hooks are in place before a window can receive one.
    InstallGadgetHooks({AttachGadgets, RefreshGadgetContents});
    auto* gadget = new Gadget{};
    gadget->gg_State = state;
    gadget->GadgetType = GTYP_GADTOOLS;
    return gadget;
}

void DeleteGadget(Gadget* gadget)
{
    GadToolsState* state = GadToolsStateOf(gadget);
    // The window may have been closed since the gadget was attached, so the stored pointer is
    // checked before its state is used.
    if (state->window && IsOpenWindow(state->window)) {
        // The entry leaves the window's model before the backend is told and before the memory is
        // freed, so the model does not keep a dead pointer.
        std::erase(StateOf(state->window).model.gadgets, gadget);
        if (display::Backend* backend = Display())
            backend->windowChanged(state->window, display::WindowChange::Gadgets);
    }
    delete state;
    delete gadget;
}

GadToolsState* StateOfKind(const Gadget* gadget, ULONG kind)
{
    // Null covers both a foreign gadget and one of another kind, so callers need a single test.
    GadToolsState* state = GadToolsStateOf(gadget);
    return state && state->kind == kind ? state : nullptr;
}

}  // namespace

}  // namespace platform::gui

namespace platform::display {

void SetStringText(Gadget* gadget, std::string_view text)
{
    if (gui::GadToolsState* state = gui::StateOfKind(gadget, STRING_KIND))
        gui::WriteStringBuffer(*state, text);
}

void SetListSelection(Gadget* gadget, LONG row)
{
    gui::GadToolsState* state = gui::StateOfKind(gadget, LISTVIEW_KIND);
    if (!state)
        return;
    state->model.selected = row;
    Gadget* shown = state->showSelected;
    gui::GadToolsState* shownState = gui::StateOfKind(shown, STRING_KIND);
    // The linked string gadget changes only for a row that exists. With three rows, 0 to 2 copy
    // their text, while -1 or 3 sets the selection and leaves the string as it was.
    if (shownState && row >= 0 && static_cast<std::size_t>(row) < state->model.rows.size()) {
        gui::WriteStringBuffer(*shownState, state->model.rows[static_cast<std::size_t>(row)]);
        // Only the linked string gadget is reported here; the list view itself is not.
        if (Backend* backend = gui::Display(); backend && shownState->window)
            backend->gadgetChanged(shownState->window, shown);
    }
}

}  // namespace platform::display

using namespace platform::gui;

struct Gadget* CreateContext(struct Gadget** glistptr)
{
    // The caller's list pointer is cleared before anything can fail, so passing it to FreeGadgets
    // after a failure does nothing.
    if (!glistptr)
        return nullptr;
    *glistptr = nullptr;
    if (FailNow(Hooks().context))
        return nullptr;
    auto* state = new GadToolsState;
    state->context = true;
    *glistptr = NewGadToolsGadget(state);
    return *glistptr;
}

struct Gadget* CreateGadgetA(ULONG kind, struct Gadget* previous, const struct NewGadget* newGadget,
                             const struct TagItem* tags)
{
    std::optional<display::GadgetKind> modelKind = KindOf(kind);
    // A null previous is refused, so a program can chain creations and test just the last result:
    // after one failure the later calls return null too. FailNow is evaluated last and is reached
    // only by requests that are otherwise valid.
    if (!previous || !newGadget || !modelKind || FailNow(Hooks().gadget))
        return nullptr;
    auto* state = new GadToolsState;
    state->kind = kind;
    state->model.kind = *modelKind;
    state->model.id = newGadget->ng_GadgetID;
    SetUpLabel(*state, *newGadget);
    if (kind == STRING_KIND)
        SetUpString(*state, tags);
    Gadget* gadget = NewGadToolsGadget(state);
    gadget->LeftEdge = newGadget->ng_LeftEdge;
    gadget->TopEdge = newGadget->ng_TopEdge;
    gadget->Width = newGadget->ng_Width;
    gadget->Height = newGadget->ng_Height;
    gadget->GadgetID = newGadget->ng_GadgetID;
    gadget->UserData = newGadget->ng_UserData;
    // With no label text the pointer is null, so the program does not find an empty IntuiText.
    gadget->GadgetText = state->labelText.empty() ? nullptr : &state->label;
    gadget->Activation = GACT_RELVERIFY;
    gadget->GadgetType |= kind == STRING_KIND ? GTYP_STRGADGET : GTYP_BOOLGADGET;
    if (kind == STRING_KIND)
        gadget->SpecialInfo = &state->stringInfo;
    // Applied once the buffer, label and gadget fields are ready, since the tags write to both the
    // state and the gadget.
    ApplyTags(gadget, *state, tags);
    state->model.width = gadget->Width;
    state->model.height = gadget->Height;
    // Linked in after previous, ahead of whatever followed it, and only when complete. A gadget
    // that could not be made thus leaves the list unchanged.
    gadget->NextGadget = previous->NextGadget;
    previous->NextGadget = gadget;
    return gadget;
}

void FreeGadgets(struct Gadget* glist)
{
    while (glist) {
        // The successor is read first because DeleteGadget frees the gadget. Gadgets without a
        // GadTools state are stepped over and remain the caller's to free.
        Gadget* next = glist->NextGadget;
        if (GadToolsStateOf(glist))
            DeleteGadget(glist);
        glist = next;
    }
}

void GT_SetGadgetAttrsA(struct Gadget* gadget, struct Window*, struct Requester*, const struct TagItem* tags)
{
    GadToolsState* state = GadToolsStateOf(gadget);
    if (!state)
        return;
    ApplyTags(gadget, *state, tags);
    // Before the gadget is attached to a window, the tags change only the state, and AttachGadgets
    // brings it to the window later.
    if (state->window && IsOpenWindow(state->window))
        if (display::Backend* backend = Display())
            backend->gadgetChanged(state->window, gadget);
}

LONG GT_GetGadgetAttrsA(struct Gadget* gadget, struct Window*, struct Requester*, const struct TagItem* tags)
{
    const GadToolsState* found = GadToolsStateOf(gadget);
    if (!found)
        return 0;
    const GadToolsState& state = *found;
    LONG answered = 0;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (TagItem* item = NextTagItem(&cursor)) {
        // For a query, ti_Data is the address that receives the answer, so a tag with a null
        // address is skipped and not counted.
        if (!item->ti_Data)
            continue;
        // The same address is viewed in two ways: numeric attributes store a ULONG, while lists
        // and strings store a full pointer. The program's variable must have the matching size.
        auto* number = reinterpret_cast<ULONG*>(item->ti_Data);
        auto* pointer = reinterpret_cast<APTR*>(item->ti_Data);
        switch (item->ti_Tag) {
        case GTLV_Selected:
            *number = static_cast<ULONG>(state.model.selected);
            break;
        case GTLV_Top:
            *number = static_cast<ULONG>(state.model.firstVisible);
            break;
        case GTNM_Number:
            *number = static_cast<ULONG>(state.model.number);
            break;
        case GA_Disabled:
            *number = state.model.disabled;
            break;
        case GTLV_Labels:
            *pointer = state.labels;
            break;
        // The program gets the gadget's own buffer and not a copy, so the pointer is valid only
        // while the gadget exists. Kinds without a buffer answer null.
        case GTST_String:
            *pointer = const_cast<char*>(state.buffer.empty() ? nullptr : state.buffer.data());
            break;
        case GTTX_Text:
            *pointer = const_cast<char*>(state.copyText ? state.copiedText.c_str() : state.textPointer);
            break;
        default:
            // This continues the while loop and so skips the count: a query for GTLV_Top and one
            // unknown tag returns 1.
            continue;
        }
        ++answered;
    }
    return answered;
}
