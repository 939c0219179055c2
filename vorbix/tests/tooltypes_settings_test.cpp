// The tool type settings: values read from the icon (translated and English
// keys), edits through the edit field, and the rows written back into the
// icon the settings came from.
#include "support/ProgramTest.h"

#include "VorbixTools.h"
#include "VorbixWindow.h"

#include <Lumbrel.h>
#include <platform/dos.h>

using namespace programtest;

namespace {

const std::vector<std::string> DefaultValues = {"CLIPS:",    "C:Ed",    "MultiView",    "PPaint:PPaint",
                                                "MultiView", "Vorbix:", "Vorbix.guide", "MultiView"};

class SettingsTest : public ProgramTest {
protected:
    void SetUp() override { ASSERT_EQ(SetupProgram(), 0); }

    // Types text into the edit field and ends the edit as the user would.
    static void Edit(const std::string& text)
    {
        GT_SetGadgetAttrs(DBCGadgets[DBC_ToolTypeString], DBCWnd, nullptr, GTST_String, text.c_str(), TAG_DONE);
        TTypeStringClicked(13);
    }
    static std::vector<std::string> RowsOf(const std::vector<std::string>& values)
    {
        const char* keys[] = {"CLIPPATH",    "TEXTEDITOR",  "TEXTVIEWER", "IMAGEEDITOR",
                              "IMAGEVIEWER", "PROGRAMPATH", "HELPFILE",   "HELPVIEWER"};
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < values.size(); ++i)
            rows.push_back((keys[i] + ("=" + values[i])).substr(0, LV_ROW_WIDTH - 1));
        return rows;
    }
    static std::string FieldText()
    {
        STRPTR text = nullptr;
        GT_GetGadgetAttrs(DBCGadgets[DBC_ToolTypeString], DBCWnd, nullptr, GTST_String, &text, TAG_DONE);
        return text ? text : "";
    }
    // The settings as read at start-up from an icon in the program's home.
    void ReadIcon(const std::vector<std::string>& entries)
    {
        WriteIcon(ProgramHome() + "/vorbix", entries);
        EXPECT_EQ(FindIcon(processToolTypes, nullptr, "vorbix"), 0);
        UpdateToolTypeList();
    }
};

struct IconCase {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> values;
};

TEST_F(SettingsTest, ValuesComeFromTheIconAndDefaultsFillTheRest)
{
    const IconCase cases[] = {
        {"no keys of ours", {"DONOTWAIT", "OTHER=1"}, DefaultValues},
        {"some keys, any case",
         {"clippath=RAM:Clips", "HELPVIEWER=Lynx", "TEXTEDITOR="},
         {"RAM:Clips", "", "MultiView", "PPaint:PPaint", "MultiView", "Vorbix:", "Vorbix.guide", "Lynx"}},
        {"switched off and repeated keys",
         {"(TEXTVIEWER=Off)", "IMAGEVIEWER=First", "IMAGEVIEWER=Second"},
         {"CLIPS:", "C:Ed", "MultiView", "PPaint:PPaint", "First", "Vorbix:", "Vorbix.guide", "MultiView"}},
        {"a value holding '='",
         {"HELPFILE=a=b", "PROGRAMPATH=Work:"},
         {"CLIPS:", "C:Ed", "MultiView", "PPaint:PPaint", "MultiView", "Work:", "a=b", "MultiView"}},
    };
    for (const IconCase& c : cases) {
        ResetSettingsState();
        ReadIcon(c.entries);
        EXPECT_EQ(SettingValues(), c.values) << c.name;
        EXPECT_EQ(SettingRows(), RowsOf(c.values)) << c.name;
    }
}

TEST_F(SettingsTest, NoIconKeepsTheDefaults)
{
    EXPECT_EQ(processToolTypes(nullptr), 0);
    EXPECT_EQ(FindIcon(processToolTypes, nullptr, "nothing-here"), 0);
    UpdateToolTypeList();
    EXPECT_EQ(SettingValues(), DefaultValues);
    EXPECT_EQ(SettingRows(), RowsOf(DefaultValues));
}

// A catalog's key names are looked up first; an icon written in English
// still gives its settings.
TEST_F(SettingsTest, TranslatedKeysReadTranslatedAndEnglishIcons)
{
    StringNCopy(ClipPath, "KLIPPFAD", KEYNAME_SIZE - 1);
    StringNCopy(TextViewer, "TEXTANZEIGER", KEYNAME_SIZE - 1);
    ReadIcon({"CLIPPATH=Work:English", "KLIPPFAD=Work:Deutsch", "TEXTVIEWER=EnglishViewer", "TEXTEDITOR=Ed2"});
    EXPECT_STREQ(TTClipPath, "Work:Deutsch");
    EXPECT_STREQ(TTTextViewer, "EnglishViewer");
    EXPECT_STREQ(TTTextEditor, "Ed2");
    EXPECT_EQ(ToolRow(0), "KLIPPFAD=Work:Deutsch");
    EXPECT_EQ(ToolRow(2), "TEXTANZEIGER=EnglishViewer");
}

// An icon saved while running in French keeps its settings when the program
// starts in English or German.
TEST_F(SettingsTest, SettingsSavedInAnotherLanguageAreFound)
{
    const std::vector<std::string> french = {"CHEMINCLIPS=Work:Clips", "CHEMINPROGRAMME=Work:Sauvegardes"};
    for (const char* clipKey : {"CLIPPATH", "CLIPPFAD"}) {
        ResetSettingsState();
        StringNCopy(ClipPath, clipKey, KEYNAME_SIZE - 1);
        ReadIcon(french);
        EXPECT_STREQ(TTClipPath, "Work:Clips") << clipKey;
        EXPECT_STREQ(TTProgramPath, "Work:Sauvegardes") << clipKey;
        EXPECT_STREQ(TTTextEditor, "C:Ed") << clipKey;
    }
}

struct EditCase {
    const char* typed;
    int setting;  // -1: nothing changes
    const char* value;
};

TEST_F(SettingsTest, AnEditSetsTheSettingItsKeyNames)
{
    const EditCase cases[] = {
        {"clippath=RAM:", 0, "RAM:"},
        {"CLIP=RAM:", 0, "RAM:"},
        {"=RAM:", 0, "RAM:"},
        {"TEXT=Ed", 1, "Ed"},
        {"IMAGE=x", 3, "x"},
        {"TEXTEDITOR=", 1, ""},
        {"HELPFILE=a=b", 6, "a=b"},
        {"HELP=x", 7, "x"},
        {"FOO=bar", -1, nullptr},
        {"CLIPPATHS=RAM:", -1, nullptr},
        {"CLIPPATH RAM:", -1, nullptr},
        {"", -1, nullptr},
    };
    for (const EditCase& c : cases) {
        ResetSettingsState();
        UpdateToolTypeList();
        Edit(c.typed);
        std::vector<std::string> expected = DefaultValues;
        if (c.setting >= 0)
            expected[c.setting] = c.value;
        EXPECT_EQ(SettingValues(), expected) << c.typed;
        // Each setting's own row shows it; a shortened key rewrites no
        // other setting's row.
        EXPECT_EQ(SettingRows(), RowsOf(expected)) << c.typed;
        EXPECT_EQ(FieldText(), c.typed) << "the field keeps what was typed";
    }
}

// An edited value longer than the text it replaces (the icon's own value
// or a default buffer) is held whole, and neither is written past.
TEST_F(SettingsTest, ALongEditIsHeldWholeWithoutTouchingTheOldStorage)
{
    ReadIcon({"CLIPPATH=R:"});
    char* iconValue = TTClipPath;
    const std::string longValue(511 - 9, 'c');
    Edit("CLIPPATH=" + longValue);
    EXPECT_EQ(std::string(TTClipPath), longValue);
    EXPECT_STREQ(iconValue, "R:");
    EXPECT_EQ(ToolRow(0), ("CLIPPATH=" + longValue).substr(0, LV_ROW_WIDTH - 1));

    const std::string longViewer(300, 'v');
    Edit("TEXTVIEWER=" + longViewer);
    EXPECT_EQ(std::string(TTTextViewer), longViewer);
    EXPECT_STREQ(DefTextViewer, "MultiView");
    Edit("TEXTVIEWER=Short");
    EXPECT_STREQ(TTTextViewer, "Short");
}

// A value longer than a list row reaches the icon whole: an edited one and
// one read from the icon that was not edited.
TEST_F(SettingsTest, QuittingWritesLongValuesWhole)
{
    const std::string longViewer = "Viewer " + std::string(300, 'v');
    ReadIcon({"TEXTVIEWER=" + longViewer});
    const std::string longPath = "Work:" + std::string(490, 'p');
    Edit("CLIPPATH=" + longPath);
    UpdateMyIcon("vorbix");
    const std::vector<std::string> written = IconToolTypes(ProgramHome() + "/vorbix");
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written[0], "CLIPPATH=" + longPath);
    EXPECT_EQ(written[2], "TEXTVIEWER=" + longViewer);
    EXPECT_TRUE(ShownRequesters().empty());
}

// Clicking the row of a long setting gives the field its whole text, so
// that ending the edit keeps the value as it was.
TEST_F(SettingsTest, ALongSettingGoesIntoTheEditFieldWhole)
{
    const std::string longEditor = "C:Ed " + std::string(200, 'e');
    ReadIcon({"TEXTEDITOR=" + longEditor});
    ToolTypesClicked(1);
    EXPECT_EQ(FieldText(), "TEXTEDITOR=" + longEditor);
    TTypeStringClicked(13);
    EXPECT_EQ(std::string(TTTextEditor), longEditor);
}

// The field holds 512 characters: a text that fills it may have been cut
// on its way in, so it is refused with a message and the setting stays.
TEST_F(SettingsTest, AnEditThatFillsTheFieldIsRefused)
{
    UpdateToolTypeList();
    Script("answer 0\n");
    Edit("CLIPPATH=" + std::string(600, 'x'));
    EXPECT_STREQ(TTClipPath, "CLIPS:");
    EXPECT_EQ(ToolRow(0), "CLIPPATH=CLIPS:");
    const std::vector<actionstest::ShownRequester> shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Invalid ToolType??");
    EXPECT_EQ(shown[0].body, "This setting is too long to be kept whole!\nIt may have at most 511 characters.");

    Edit("CLIPPATH=" + std::string(511 - 9, 'y'));
    EXPECT_EQ(std::string(TTClipPath), std::string(511 - 9, 'y'));
}

TEST_F(SettingsTest, AClickedRowGoesIntoTheEditField)
{
    UpdateToolTypeList();
    const std::pair<LONG, std::string> cases[] = {{2, "TEXTVIEWER=MultiView"}, {12, ""}, {7, "HELPVIEWER=MultiView"}};
    for (const auto& [row, text] : cases) {
        EXPECT_EQ(ToolTypesClicked(row), 1);
        EXPECT_EQ(FieldText(), text) << row;
    }
}

TEST_F(SettingsTest, FindToolStringComparesTheFirstCharactersWithCase)
{
    UpdateToolTypeList();
    EXPECT_EQ(FindToolString("HELP", 4), ToolsLvm->lvm_Names + 6 * LV_ROW_WIDTH);
    EXPECT_EQ(FindToolString("HELPVIEWER", 10), ToolsLvm->lvm_Names + 7 * LV_ROW_WIDTH);
    EXPECT_EQ(FindToolString("anything", 0), ToolsLvm->lvm_Names);
    EXPECT_EQ(FindToolString("clippath", 8), nullptr);
}

struct WriteBackCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

// The rows become the icon's first eight tool types; later entries stay,
// and an icon with fewer entries is extended.
TEST_F(SettingsTest, QuittingWritesTheRowsOverTheFirstEightEntries)
{
    const std::vector<std::string> rows = RowsOf(DefaultValues);
    std::vector<std::string> tenEntries = {"A", "B", "C", "D", "E", "F", "G", "H", "NINTH=9", "TENTH"};
    std::vector<std::string> afterTen = rows;
    afterTen.insert(afterTen.end(), {"NINTH=9", "TENTH"});
    const WriteBackCase cases[] = {
        {"ten entries", tenEntries, afterTen},
        {"two entries", {"X=1", "Y"}, rows},
        {"no entries", {}, rows},
    };
    for (const WriteBackCase& c : cases) {
        WriteIcon(ProgramHome() + "/vorbix", c.before);
        UpdateToolTypeList();
        UpdateMyIcon("vorbix");
        EXPECT_EQ(IconToolTypes(ProgramHome() + "/vorbix"), c.after) << c.name;
        EXPECT_TRUE(ShownRequesters().empty()) << c.name;
    }
}

TEST_F(SettingsTest, TranslatedKeysAreWrittenIntoTheIcon)
{
    StringNCopy(ClipPath, "KLIPPFAD", KEYNAME_SIZE - 1);
    ReadIcon({"CLIPPATH=Work:Clips"});
    UpdateMyIcon("vorbix");
    EXPECT_EQ(IconToolTypes(ProgramHome() + "/vorbix").at(0), "KLIPPFAD=Work:Clips");
}

// Started by its bare name from another directory, the program writes its
// settings where it read them, not into an icon of that name in the
// current directory.
TEST_F(SettingsTest, SettingsGoBackToTheIconTheyCameFrom)
{
    ReadIcon({"CLIPPATH=Work:Before"});
    SetSettingsDrawer(GetProgramDir());
    WriteIcon(HostPath("elsewhere/vorbix"), {"CLIPPATH=Other:"});
    const BPTR elsewhere = Lock(HostPath("elsewhere").c_str(), SHARED_LOCK);
    ASSERT_NE(elsewhere, ZERO);
    const BPTR previous = CurrentDir(elsewhere);
    Edit("CLIPPATH=Work:After");
    UpdateMyIcon("vorbix");
    CurrentDir(previous);
    UnLock(elsewhere);
    EXPECT_EQ(IconToolTypes(ProgramHome() + "/vorbix").at(0), "CLIPPATH=Work:After");
    EXPECT_EQ(IconToolTypes(HostPath("elsewhere/vorbix")), std::vector<std::string>{"CLIPPATH=Other:"});
    EXPECT_TRUE(ShownRequesters().empty());
}

// With no icon read, the program's home gets one, so the settings are kept.
TEST_F(SettingsTest, WithoutAnIconTheProgramsHomeGetsOne)
{
    UpdateToolTypeList();
    Edit("HELPVIEWER=Lynx");
    UpdateMyIcon("vorbix");
    const std::vector<std::string> written = IconToolTypes(ProgramHome() + "/vorbix");
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written[7], "HELPVIEWER=Lynx");
    EXPECT_TRUE(ShownRequesters().empty());
}

TEST_F(SettingsTest, AnIconThatCannotBeWrittenIsReported)
{
    fs::create_directories(IconFile());  // a drawer where the icon file should be
    Script("answer 0\n");
    UpdateMyIcon("vorbix");
    const std::vector<actionstest::ShownRequester> shown = ShownRequesters();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "System PROBLEM:");
    EXPECT_EQ(shown[0].body, "Icon for the program NOT Found!");
}

// The first start gives the program's home a copy of the installed template.
TEST_F(SettingsTest, TheFirstStartInstallsTheIconTemplate)
{
    fs::create_directories(HostPath("install/bin"));
    WriteIcon(HostPath("install/share/vorbix/vorbix"), {"CLIPPATH=CLIPS:", "FROM=template"});
    Testing_SetExecutableDirectory(HostPath("install/bin").c_str());
    char templatePath[512];
    ASSERT_TRUE(FindIconTemplate("vorbix", templatePath, sizeof templatePath));

    EXPECT_TRUE(InstallProgramIcon("vorbix"));
    EXPECT_EQ(ReadHostFile(IconFile()), ReadHostFile(templatePath));

    WriteIcon(ProgramHome() + "/vorbix", {"MINE=1"});
    EXPECT_TRUE(InstallProgramIcon("vorbix"));
    EXPECT_EQ(IconToolTypes(ProgramHome() + "/vorbix"), std::vector<std::string>{"MINE=1"}) << "never replaced";
}

}  // namespace
