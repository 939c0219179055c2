// Program start and shutdown: the libraries the run-time start-up provides,
// SetupProgram and ShutdownProgram with their fixed orders, the catalog's
// texts filled into the static tables, and the run from the settings to the
// end of the event loop.
#include "VorbixStart.h"

#include "ClipList.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"
#include "VorbixTools.h"
#include "VorbixWindow.h"

#include <Quorvel.h>
#include <clip/BridgeLauncher.h>
#include <platform/asl.h>
#include <platform/diskfont.h>
#include <platform/display.h>
#include <platform/dos.h>
#include <platform/icon.h>

#include <cstdio>
#include <cstring>

namespace {

// The libraries of the run-time start-up that the program has no base of
// its own for.
struct Library* DOSLibrary = nullptr;
struct Interface* DOSInterface = nullptr;
struct Library* IconLibrary = nullptr;
struct Interface* IconInterface = nullptr;
struct Library* IFFParseLibrary = nullptr;
struct Interface* IFFParseInterface = nullptr;
struct Library* LocaleLibrary = nullptr;
struct Interface* LocaleInterface = nullptr;

// Whether FindIcon found an icon to read the settings from.
bool SettingsIconRead = false;

// The built-in text is both the fallback and the pattern that CMsg compares a translation's printf
// conversions with.
CONST_STRPTR Localised(LONG id) { return CMsg(id, BuiltInMsg(id)); }

// Stores the base and the interface only when both were obtained. On failure the library is closed
// again and the caller's pointers are left as they were. The message is plain English because the
// catalog is opened only later, in SetupProgram.
template <typename Base, typename Face>
bool OpenStartupLibrary(const char* name, Base*& base, Face*& face)
{
    struct Library* library = OpenLibrary(name, 0);
    struct Interface* interface = library ? GetInterface(library, "main", 1, nullptr) : nullptr;
    if (!interface) {
        if (library)
            CloseLibrary(library);
        std::fprintf(stderr, "Vorbix cannot start: %s is missing.\n", name);
        return false;
    }
    base = reinterpret_cast<Base*>(library);
    face = static_cast<Face*>(interface);
    return true;
}

// The interface is dropped before the library it belongs to is closed. Both pointers end as null,
// so a second call does nothing, and a pair that was never opened is skipped.
template <typename Base, typename Face>
void CloseStartupLibrary(Base*& base, Face*& face)
{
    if (face)
        DropInterface(face);
    if (base)
        CloseLibrary(reinterpret_cast<struct Library*>(base));
    base = nullptr;
    face = nullptr;
}

// The gadget labels by catalog id; the edit field and the clip path have none.
struct GadgetLabel {
    // Index into DBCNGad, where SetupCatalog puts the label.
    int gadget;
    LONG id;
};
const GadgetLabel GadgetLabels[] = {
    {DBC_ViewClip, MSG_GAD_VIEWCLIP},   {DBC_MakeClip, MSG_GAD_MAKECLIP}, {DBC_ClipList, MSG_GAD_CLIPLIST},
    {DBC_ToolTypes, MSG_GAD_TOOLTYPES}, {DBC_ClipSize, MSG_GAD_CLIPSIZE}, {DBC_ClipType, MSG_GAD_CLIPTYPE},
    {DBC_Delete, MSG_GAD_DELETE},       {DBC_Status, MSG_GAD_STATUS},     {DBC_ClipNumber, MSG_GAD_CLIPNUMBER},
    {DBC_Update, MSG_GAD_UPDATE},
};

// The menu entries by catalog id of label and command key (0: none).
struct MenuLabel {
    int entry;
    LONG labelId;
    // 0 can stand for none because as an id it is the screen title, which is no command key.
    LONG keyId;
};
const MenuLabel MenuLabels[] = {
    {DBCMenu_Title, MSG_MENU_PROJECT, 0},
    {DBCMenu_Load, MSG_MENU_LOAD, MSG_CMDKEY_LOAD},
    {DBCMenu_Save, MSG_MENU_SAVE, MSG_CMDKEY_SAVE},
    {DBCMenu_EditText, MSG_MENU_EDITTEXT, 0},
    {DBCMenu_EditImage, MSG_MENU_EDITIMAGE, 0},
    {DBCMenu_Picker, MSG_MENU_PICKER, 0},
    {DBCMenu_About, MSG_MENU_ABOUT, MSG_CMDKEY_ABOUT},
    {DBCMenu_Help, MSG_MENU_HELP, MSG_CMDKEY_HELP},
    {DBCMenu_Quit, MSG_MENU_QUIT, MSG_CMDKEY_QUIT},
};

// The file chooser's own texts, filled from the catalog.
struct FileRequesterTexts ChooserTexts;

// The texts are assigned by position, so their order must be that of the fields of
// FileRequesterTexts. FileTags then receives the address of ChooserTexts, which is why the object
// is a static one and not a local.
void SetupChooserTexts(void)
{
    ChooserTexts = {
        Localised(MSG_ASL_SHOW),
        Localised(MSG_ASL_ALL_FILES),
        Localised(MSG_ASL_CUSTOM_FILTER),
        Localised(MSG_ASL_EXISTING_FILE),
        Localised(MSG_ASL_FAVORITES),
        Localised(MSG_ASL_ADD_FAVORITES),
        Localised(MSG_ASL_MANAGE_FAVORITES),
        Localised(MSG_ASL_FILESYSTEMS),
        Localised(MSG_ASL_FILENAME),
        Localised(MSG_ASL_NEW_DIRECTORY),
        Localised(MSG_ASL_NEW_DIRECTORY_TIP),
        Localised(MSG_ASL_PREVIEW),
        Localised(MSG_ASL_SAVE),
        Localised(MSG_ASL_HIDDEN),
    };
    SetTagItem(FileTags, ASLFR_ChooserTexts, reinterpret_cast<TAG_DATA>(&ChooserTexts));
}

// Lets SetupProgram release everything made so far and return its exit code in one statement.
LONG FailSetup(LONG code)
{
    ShutdownProgram();
    return code;
}

// The callback that FindIcon is given. Besides passing the tool types on, it notes whether there
// were any, which ReadProgramIcon looks at afterwards.
int32 ReadSettings(STRPTR* toolTypes)
{
    SettingsIconRead = toolTypes != nullptr;
    return processToolTypes(toolTypes);
}

// The icon's name: the file part of argument 0 (a shell gives a host path,
// which means nothing inside the program's home), else the program's name.
void ProgramIconName(int argc, char** argv, char* name, LONG size)
{
    // From "/usr/bin/vorbix" the name "vorbix" is taken. An argument that ends in a slash has an
    // empty file part and falls through to GetProgramName, and then to the fixed name.
    if (argc > 0 && argv[0] && *FilePart(argv[0]))
        StringNCopy(name, FilePart(argv[0]), size - 1);
    else if (!GetProgramName(name, size))
        StringNCopy(name, "vorbix", size - 1);
}

// Reads the settings from the program icon in the program's home, which
// gets a copy of the installed template on the first start.
void ReadProgramIcon(int argc, char** argv)
{
    char name[PGMNAME_SIZE];
    ProgramIconName(argc, argv, name, sizeof name);
    InstallProgramIcon(name);
    // Cleared before FindIcon, so that the test below tells only of this reading.
    SettingsIconRead = false;
    FindIcon(ReadSettings, diskobj, name);
    SetSettingsDrawer(SettingsIconRead ? GetProgramDir() : ZERO);
    StringNCopy(VorbixPgmName, name, PGMNAME_SIZE - 1);
}

// Explains only a screen failure (320) when there is no display name; the other failures return
// without a message from here.
void ReportSetupFailure(LONG code)
{
    if (code != 320 || DisplayName())
        return;
    std::fputs("Vorbix: no display could be reached (DISPLAY is not set, or its X server does not answer).\n"
               "To run Vorbix without a display, give it a script of input for the headless display:\n"
               "    VORBIX_DISPLAY=headless VORBIX_SCRIPT=script.txt vorbix\n",
               stderr);
}

// The desktop's clipboard and the units work as one from the first start
// of the window on: a bridge is started when its display has none.
void StartDesktopBridge()
{
    // Without a display name, or with the headless display, there is no desktop clipboard to join,
    // so no bridge is started.
    const char* display = DisplayName();
    if (display && std::strcmp(display, "headless") != 0)
        clip::StartBridgeIfNeeded();
}

}  // namespace

BOOL OpenStartupLibraries(void)
{
    // The chain stops at the first library that is missing, so one message is printed at most, and
    // those opened before it are closed again below.
    const bool opened = OpenStartupLibrary("dos.library", DOSLibrary, DOSInterface) &&
                        OpenStartupLibrary("intuition.library", IntuitionBase, IIntuition) &&
                        OpenStartupLibrary("graphics.library", GfxBase, IGraphics) &&
                        OpenStartupLibrary("diskfont.library", DiskfontBase, IDiskfont) &&
                        OpenStartupLibrary("icon.library", IconLibrary, IconInterface) &&
                        OpenStartupLibrary("iffparse.library", IFFParseLibrary, IFFParseInterface) &&
                        OpenStartupLibrary("locale.library", LocaleLibrary, LocaleInterface);
    if (!opened)
        CloseStartupLibraries();
    return opened ? TRUE : FALSE;
}

// Closes in the reverse order of OpenStartupLibraries, with dos.library last.
void CloseStartupLibraries(void)
{
    CloseStartupLibrary(LocaleLibrary, LocaleInterface);
    CloseStartupLibrary(IFFParseLibrary, IFFParseInterface);
    CloseStartupLibrary(IconLibrary, IconInterface);
    CloseStartupLibrary(DiskfontBase, IDiskfont);
    CloseStartupLibrary(GfxBase, IGraphics);
    CloseStartupLibrary(IntuitionBase, IIntuition);
    CloseStartupLibrary(DOSLibrary, DOSInterface);
}

LONG openLibraries(void)
{
    GadToolsBase = OpenLibrary("gadtools.library", 50);
    if (!GadToolsBase)
        return 122;
    IGadTools = static_cast<struct GadToolsIFace*>(GetInterface(GadToolsBase, "main", 1, nullptr));
    if (!IGadTools) {
        // SetupProgram opens the catalog only after this call, so the text here is the built-in
        // English one.
        std::fprintf(stderr, Localised(MSG_NO_LIBRARY), "IGadTools.IFace", 50);
        closeLibraries();
        return 122;
    }
    return 0;
}

void closeLibraries(void) { CloseStartupLibrary(GadToolsBase, IGadTools); }

// Runs after the catalog is opened and before the screen and window are, so the tables hold their
// final texts by then. Apart from the key names, only pointers are stored, so the catalog must
// stay open for as long as these texts are shown.
void SetupCatalog(void)
{
    ScrTitle = Localised(MSG_SCREEN_TITLE);
    DBCWdt = Localised(MSG_WINDOW_TITLE);
    // Key names are copied into the settings' own buffers, cut to KEYNAME_SIZE - 1 characters,
    // with the setting's own built-in key as the fallback.
    for (struct VorbixSetting& setting : VorbixSettings)
        StringNCopy(setting.keyName, CMsg(setting.catalogId, setting.builtInKey), KEYNAME_SIZE - 1);
    for (const GadgetLabel& label : GadgetLabels)
        DBCNGad[label.gadget].ng_GadgetText = Localised(label.id);
    for (const MenuLabel& label : MenuLabels) {
        DBCNMenu[label.entry].nm_Label = Localised(label.labelId);
        // An entry without a key id keeps the command key its table row already has.
        if (label.keyId)
            DBCNMenu[label.entry].nm_CommKey = Localised(label.keyId);
    }
    SetTagItem(FileTags, ASLFR_TitleText, reinterpret_cast<TAG_DATA>(Localised(MSG_FILEREQ_TITLE)));
    SetTagItem(FileTags, ASLFR_PositiveText, reinterpret_cast<TAG_DATA>(Localised(MSG_FILEREQ_OKAY)));
    SetTagItem(FileTags, ASLFR_NegativeText, reinterpret_cast<TAG_DATA>(Localised(MSG_FILEREQ_CANCEL)));
    SetupChooserTexts();
}

// Each step builds on the one before: GadTools for the gadgets, the catalog for their texts, the
// screen for the window, and the window for the lists attached to its gadgets.
LONG SetupProgram(void)
{
    // openLibraries cleans up after itself and nothing else is open yet, so FailSetup is not
    // needed here.
    if (openLibraries() != 0)
        return 122;
    // A null catalog is no error: it is also the result when the user's language is the built-in
    // one, and CMsg then gives the built-in texts.
    catalog = OpenCatalog(nullptr, "Vorbix.catalog", OC_BuiltInLanguage, "english", TAG_DONE);
    SetupCatalog();
    if (OpenDBCScreen() != 0)
        return FailSetup(320);
    if (OpenDBCWindow() != 0)
        return FailSetup(321);
    ToolsLvm = Guarded_AllocLV(TOOLS_ROWS, LV_ROW_WIDTH);
    if (!ToolsLvm)
        return FailSetup(103);
    // The list is prepared and its rows are written before it is attached, since the gadget reads
    // the nodes as soon as it has the list.
    SetupList(&ToolTypesList, ToolsLvm);
    for (LONG row = 0; row < 6; ++row)
        WriteToolTypeRow(row);
    GT_SetGadgetAttrs(DBCGadgets[DBC_ToolTypes], DBCWnd, nullptr, GTLV_Labels, &ToolTypesList, GTLV_ShowSelected,
                      DBCGadgets[DBC_ToolTypeString], GTLV_Selected, 0, TAG_DONE);
    ClipsLvm = Guarded_AllocLV(CLIPS_ROWS, LV_ROW_WIDTH);
    if (!ClipsLvm)
        return FailSetup(103);
    SetupList(&ClipsList, ClipsLvm);
    GT_SetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Labels, &ClipsList, GTLV_ShowSelected,
                      DBCGadgets[DBC_ClipName], GTLV_Selected, 0, TAG_DONE);
    return 0;
}

// The order matters: the window goes before the row arrays its list views show and before the
// catalog whose texts it uses, and gadtools.library goes after the window whose gadgets it made.
// After a partial set-up, what was never made is still null.
void ShutdownProgram(void)
{
    EndClipWatch();
    CloseDBCWindow();
    CloseDBCScreen();
    Guarded_FreeLV(ClipsLvm);
    ClipsLvm = nullptr;
    Guarded_FreeLV(ToolsLvm);
    ToolsLvm = nullptr;
    if (catalog)
        CloseCatalog(catalog);
    catalog = nullptr;
    closeLibraries();
    // The system's delete command removes the temporary file.
    if (FileExists(TempFileName)) {
        // The command is built in ErrMsg, here "delete T:VorbixTempFile QUIET". Running it needs
        // dos.library, which VorbixMain closes only after VorbixRun has returned.
        std::snprintf(ErrMsg, ERRMSG_SIZE, "delete %s QUIET\n", TempFileName);
        SystemTags(ErrMsg, TAG_DONE);
    }
}

// The icon is read before the lists are filled, because the settings decide what they show, the
// clip directory among them. A failed SetupProgram has already released everything, so the early
// return has nothing to close.
int VorbixRun(int argc, char** argv)
{
    if (LONG error = SetupProgram()) {
        ReportSetupFailure(error);
        return static_cast<int>(error);
    }
    StartDesktopBridge();
    ReadProgramIcon(argc, argv);
    UpdateToolTypeList();
    SetNotifyWindow(DBCWnd);
    ListClipDirectory();
    ChooseFirstClip();
    HandleDBCIDCMP();
    // The icon is released while icon.library is still open; VorbixMain closes it after this
    // function.
    if (diskobj)
        FreeDiskObject(diskobj);
    diskobj = nullptr;
    ShutdownProgram();
    return 0;
}

// A missing start-up library gives 122, the same code as a missing gadtools.library.
int VorbixMain(int argc, char** argv)
{
    if (!OpenStartupLibraries())
        return 122;
    const int code = VorbixRun(argc, argv);
    CloseStartupLibraries();
    return code;
}
