// The tool type settings: reading the eight settings from the program icon,
// the tool-type list and its edit field, and writing the rows back into the
// icon the settings came from when the user quits.
#include "VorbixTools.h"

#include "Vorbix.h"
#include "VorbixCatalog.h"

#include <Quorvel.h>
#include <platform/icon.h>

#include <cstdio>

namespace {

// The name of the icon written at quit.
char PrgmName[PGMNAME_SIZE] = "";

// An edited value lives here, whatever held the value before: the icon's
// own text is only as long as the value read, a default buffer 127
// characters, and the edit field allows more than either.
char EditedValues[NUM_SETTINGS][TTEDIT_SIZE];

// The drawer of the icon that gave the settings, as a path; empty when no
// icon was read.
char SettingsDrawer[PGMNAME_SIZE] = "";

// The template installed with the program, copied into PROGDIR: on the
// first start.
const char IconTemplateName[] = "vorbix";

// Settings in the order ResetToolType compares their keys: HELPVIEWER is
// tried before HELPFILE.
const int KeyMatchOrder[NUM_SETTINGS] = {0, 1, 2, 3, 4, 5, 7, 6};

char* ToolRow(LONG row)
{
    if (!ToolsLvm || row < 0 || row >= ToolsLvm->lvm_Count)
        return nullptr;
    return ToolsLvm->lvm_Names + row * ToolsLvm->lvm_Width;
}

// The longest "key=value" text an edit accepts: one less than the edit
// field holds, as a full field may have cut what was typed or pasted.
constexpr LONG LongestSettingText = TTEDIT_SIZE - 2;

void WriteSettingRow(char* row, const struct VorbixSetting& setting)
{
    std::snprintf(row, LV_ROW_WIDTH, "%s=%s", setting.keyName, *setting.value);
}

// The whole "key=value" text of a setting, which a list row shows only up
// to its width, in memory of its own (FreeVec); null without memory.
STRPTR SettingText(const struct VorbixSetting& setting)
{
    const LONG size = StringLength(setting.keyName) + 1 + StringLength(*setting.value) + 1;
    auto* text = static_cast<STRPTR>(AllocVec(static_cast<ULONG>(size), MEMF_ANY));
    if (text)
        std::snprintf(text, static_cast<size_t>(size), "%s=%s", setting.keyName, *setting.value);
    return text;
}

void ShowToolTypeRows(void)
{
    GT_SetGadgetAttrs(DBCGadgets[DBC_ToolTypes], DBCWnd, nullptr, GTLV_Labels, &ToolTypesList, GTLV_ShowSelected,
                      DBCGadgets[DBC_ToolTypeString], GTLV_Selected, 0, TAG_DONE);
}

// The icon template installed with the program, or null.
struct DiskObject* InstalledTemplate(void)
{
    char path[PGMNAME_SIZE];
    if (!FindIconTemplate(IconTemplateName, path, sizeof path))
        return nullptr;
    // The path ends in ".info", which GetDiskObject adds itself.
    const LONG length = StringLength(path);
    if (length > 5)
        path[length - 5] = '\0';
    return GetDiskObject(path);
}

// The template as an icon object: the installed one, else a default tool icon.
struct DiskObject* TemplateIcon(void)
{
    if (struct DiskObject* icon = InstalledTemplate())
        return icon;
    return GetDefDiskObject(WBTOOL);
}

LONG CountToolTypes(STRPTR* toolTypes)
{
    LONG count = 0;
    while (toolTypes && toolTypes[count])
        ++count;
    return count;
}

void FreeSettingTexts(STRPTR* toolTypes)
{
    for (LONG i = 0; i < NUM_SETTINGS; ++i)
        FreeVec(toolTypes[i]);
    FreeVec(toolTypes);
}

// The tool types to write: the non-empty rows at their row positions, the
// settings' rows as their whole texts, the icon's other entries where they
// were; longer than the icon's array when it has fewer entries. Null
// without memory.
STRPTR* ToolTypesToWrite(STRPTR* original)
{
    const LONG count = CountToolTypes(original);
    LONG size = count > NUM_SETTINGS ? count : NUM_SETTINGS;
    for (LONG row = NUM_SETTINGS; row < TOOLS_ROWS; ++row)
        if (ToolRow(row) && *ToolRow(row) && row + 1 > size)
            size = row + 1;
    auto* toolTypes = static_cast<STRPTR*>(AllocVec((size + 1) * sizeof(STRPTR), MEMF_CLEAR));
    if (!toolTypes)
        return nullptr;
    static char emptyEntry[] = "";
    for (LONG i = 0; i < size; ++i) {
        char* row = ToolRow(i);
        if (i < NUM_SETTINGS) {
            if (!(toolTypes[i] = SettingText(VorbixSettings[i]))) {
                FreeSettingTexts(toolTypes);
                return nullptr;
            }
        } else {
            toolTypes[i] = row && *row ? row : i < count ? original[i] : emptyEntry;
        }
    }
    return toolTypes;
}

// Puts the settings into diskobj's tool types and writes the icon as
// PrgmName.
BOOL WriteRowsIntoIcon(void)
{
    STRPTR* original = diskobj->do_ToolTypes;
    STRPTR* toolTypes = ToolTypesToWrite(original);
    if (!toolTypes)
        return FALSE;
    diskobj->do_ToolTypes = toolTypes;
    const BOOL written = PutDiskObject(PrgmName, diskobj);
    diskobj->do_ToolTypes = original;
    FreeSettingTexts(toolTypes);
    return written;
}

// A lock on the drawer whose icon is to be written, or null.
BPTR SettingsDrawerLock(void)
{
    if (*SettingsDrawer)
        if (BPTR lock = Lock(SettingsDrawer, SHARED_LOCK))
            return lock;
    return DupLock(GetProgramDir());
}

}  // namespace

int32 processToolTypes(STRPTR* toolTypes)
{
    if (!toolTypes)
        return 0;
    for (struct VorbixSetting& setting : VorbixSettings)
        *setting.value = GetSettingStr(toolTypes, setting.catalogId, setting.keyName, setting.defaultValue);
    ForgetInstalledKeys();
    return 0;
}

void WriteToolTypeRow(LONG row)
{
    if (row >= 0 && row < NUM_SETTINGS && ToolRow(row))
        WriteSettingRow(ToolRow(row), VorbixSettings[row]);
}

void UpdateToolTypeList(void)
{
    if (!ToolsLvm)
        return;
    HideListFromView(DBCGadgets[DBC_ToolTypes], DBCWnd);
    for (LONG i = 0; i < NUM_SETTINGS; ++i)
        WriteToolTypeRow(i);
    ShowToolTypeRows();
    if (DBCWnd)
        GT_RefreshWindow(DBCWnd, nullptr);
}

LONG ToolTypesClicked(LONG row)
{
    // A setting's row goes into the field whole, not cut to the row's width,
    // so that editing it does not cut the value.
    STRPTR whole = row >= 0 && row < NUM_SETTINGS ? SettingText(VorbixSettings[row]) : nullptr;
    const char* text = whole ? whole : ToolRow(row);
    GT_SetGadgetAttrs(DBCGadgets[DBC_ToolTypeString], DBCWnd, nullptr, GTST_String, text ? text : "", TAG_DONE);
    FreeVec(whole);
    return 1;
}

LONG TTypeStringClicked(LONG /*code*/)
{
    struct Gadget* field = DBCGadgets[DBC_ToolTypeString];
    if (!field || !field->SpecialInfo)
        return 1;
    const char* text = static_cast<struct StringInfo*>(field->SpecialInfo)->Buffer;
    if (!text || !*text)
        return 1;
    const int32 equals = FindChar(text, '=');
    if (equals < 0)
        return 1;
    if (StringLength(text) > LongestSettingText) {
        std::snprintf(ErrMsg, ERRMSG_SIZE, CMsg(MSG_SETTING_TOO_LONG, BuiltInMsg(MSG_SETTING_TOO_LONG)),
                      static_cast<long>(LongestSettingText));
        UserInfo(ErrMsg, CMsg(MSG_TITLE_TOOLTYPE, "Invalid ToolType??"));
        return 1;
    }
    ResetToolType(text, equals);
    return 1;
}

void ResetToolType(const char* text, LONG keyLength)
{
    int matched = -1;
    for (int i : KeyMatchOrder)
        if (StringNIComp(text, VorbixSettings[i].keyName, keyLength) == 0) {
            matched = i;
            break;
        }
    if (matched < 0)
        return;
    struct VorbixSetting& setting = VorbixSettings[matched];
    // The setting's own row: its whole key name is looked for, so that a
    // shortened key ("HELP") does not rewrite another setting's row.
    char* row = FindToolString(setting.keyName, StringLength(setting.keyName));
    char* value = EditedValues[matched];
    StringNCopy(value, text + keyLength + 1, TTEDIT_SIZE - 1);
    *setting.value = value;
    if (!row)
        return;
    HideListFromView(DBCGadgets[DBC_ToolTypes], DBCWnd);
    WriteSettingRow(row, setting);
    ShowToolTypeRows();
}

char* FindToolString(const char* keyName, LONG n)
{
    for (LONG i = 0; i < TOOLS_ROWS; ++i) {
        char* row = ToolRow(i);
        if (row && StringNComp(row, keyName, n) == 0)
            return row;
    }
    return nullptr;
}

void UpdateMyIcon(const char* name)
{
    if (name && *name)
        StringNCopy(PrgmName, name, PGMNAME_SIZE - 1);
    else if (!GetProgramName(PrgmName, sizeof PrgmName))
        return;
    const BPTR drawer = SettingsDrawerLock();
    const BPTR previous = drawer ? CurrentDir(drawer) : ZERO;
    if (diskobj)
        FreeDiskObject(diskobj);
    // A missing icon is made from the template, so that the settings are
    // not lost; only an icon that cannot be written is reported.
    diskobj = GetDiskObject(PrgmName);
    if (!diskobj)
        diskobj = TemplateIcon();
    const BOOL written = diskobj && WriteRowsIntoIcon();
    if (drawer) {
        CurrentDir(previous);
        UnLock(drawer);
    }
    if (!written)
        UserInfo(CMsg(MSG_ICON_NOT_FOUND, "Icon for the program NOT Found!"),
                 CMsg(MSG_TITLE_SYSTEM, "System PROBLEM:"));
}

void SetSettingsDrawer(BPTR lock)
{
    if (!lock || !NameFromLock(lock, SettingsDrawer, sizeof SettingsDrawer))
        SettingsDrawer[0] = '\0';
}

BOOL InstallProgramIcon(const char* name)
{
    const BPTR home = GetProgramDir();
    if (!home || !name || !*name)
        return FALSE;
    const BPTR previous = CurrentDir(home);
    BOOL present = FALSE;
    if (struct DiskObject* icon = GetDiskObject(name)) {
        FreeDiskObject(icon);
        present = TRUE;
    } else if (IoErr() == ERROR_OBJECT_NOT_FOUND) {
        if (struct DiskObject* icon = InstalledTemplate()) {
            present = PutDiskObject(name, icon);
            FreeDiskObject(icon);
        }
    }
    CurrentDir(previous);
    return present;
}

void ResetSettingsState(void)
{
    for (struct VorbixSetting& setting : VorbixSettings)
        *setting.value = setting.defaultValue;
    for (char* value : EditedValues)
        value[0] = '\0';
    PrgmName[0] = '\0';
    SettingsDrawer[0] = '\0';
}
