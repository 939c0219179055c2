// The message catalog of Vorbix: the built-in texts, the translations built
// with the program, catalogs lacking ids or bending conversions, and the
// settings keys of icons written in another language.
#include "VorbixCatalog.h"

#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks which text or setting value a user gets for a given language, catalog and icon. The
// fixture points PROGDIR: at a temporary directory and LOCALE: at the translations in the build
// directory, so the catalogs installed on the machine play no part. A test opens a catalog through
// OpenedCatalog, which sets the program's global catalog that CMsg reads, or leaves it null to see
// the built-in texts. CompileTestCatalog adds a made-up language by running the real catalog
// compiler, which must therefore be built before the tests run.
fs::path BinaryDirectory()
{
    const char* binary = std::getenv("VORBIX_BINARY_DIR");
    return binary ? fs::path(binary) : fs::current_path();
}

// Opens a catalog into the program's `catalog` for one test, and closes it.
class OpenedCatalog {
public:
    // A null catalog is accepted, since some languages are expected to open none. The global is
    // set back to null at the end of the scope, so the next language or test does not see a closed
    // catalog.
    explicit OpenedCatalog(Catalog* opened) { catalog = opened; }
    ~OpenedCatalog()
    {
        CloseCatalog(catalog);
        catalog = nullptr;
    }
};

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array is needed, because mkdtemp replaces the X's in place with the name it
        // chose.
        char pattern[] = "/tmp/vorbix-catalog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        Testing_SetAssign("PROGDIR", (root / "progdir").c_str());
        Testing_SetAssign("LOCALE", (BinaryDirectory() / "share/vorbix").c_str());
    }
    void TearDown() override
    {
        // The keys of installed translations are forgotten too, as the next test gets a PROGDIR:
        // of its own with other catalogs in it.
        ForgetInstalledKeys();
        fs::remove_all(root);
        Testing_ResetDos();
    }

    // Compiles a translation of a few messages with the program's catalog
    // compiler into PROGDIR:Catalogs/test/Vorbix.catalog.
    void CompileTestCatalog(const std::string& messages)
    {
        const fs::path translation = root / "test.ct";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the compiler reads it.
        std::ofstream(translation) << "## version $VER: Vorbix.catalog 2.0 (01.01.2026)\n"
                                      "## language test\n## codeset 106\n"
                                   << messages;
        const char* source = std::getenv("VORBIX_TEST_SOURCE_DIR");
        const fs::path description = fs::path(source ? source : "..") / "catalogs" / "Vorbix.cd";
        const fs::path output = root / "progdir" / "Catalogs" / "test" / "Vorbix.catalog";
        const std::string command = (BinaryDirectory() / "tools" / "catcomp" / "vorbix-catcomp").string() + " '" +
                                    description.string() + "' '" + translation.string() + "' CATALOG '" +
                                    output.string() + "' QUIET";
        // A failed assertion here leaves only this helper, not the test that called it, which goes
        // on without its catalog.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    fs::path root;
};

// Compares whole strings, so a lost leading, trailing or double blank in a built-in text fails the
// test.
TEST_F(CatalogTest, BuiltInTextsKeepEveryBlank)
{
    const std::pair<LONG, const char*> exact[] = {
        {MSG_FILEREQ_OKAY, " OKAY! "},
        {MSG_FILEREQ_CANCEL, " CANCEL! "},
        {MSG_FILE_NOT_LOADED, "ERROR:  %ld - %s\nFile NOT loaded!"},
        {MSG_NOT_ASCII, "ERROR:  %ld - %s\nFile not ASCII either? "},
        {MSG_NO_GUI, "Could NOT open a %s GUI (error # %d)!\n"},
        {MSG_COMMAND_FAILED, "%s\n   could NOT be run by the System,\ncheck your spelling!"},
        {MSG_NO_TRANSLATE, "Could NOT Translate Clip #%d to:\n%s file!  ERROR:\n"},
        {MSG_OUT_OF_RANGE, "%d is outside the range of valid clip #'s!;"},
        {MSG_TT_HELPVIEWER, "HELPVIEWER"},
        {MSG_TT_HELPFILE, "HELPFILE"},
        {MSG_CMDKEY_ABOUT, "I"},
    };
    for (const auto& [id, text] : exact) {
        EXPECT_STREQ(BuiltInMsg(id), text) << id;
        // Compares the pointers, not the characters: with no catalog open, CMsg must hand back the
        // very default it was given.
        EXPECT_EQ(CMsg(id, BuiltInMsg(id)), BuiltInMsg(id)) << "no catalog: the built-in text itself";
    }
    // Gaps in the numbering, and the numbers just outside both ends of the range, must give null
    // rather than a neighbour's text.
    for (LONG unused : {20, 37, 38, 51, 52, 67, 71, 77, 80, 82, 83, 86, -1, MSG_COUNT})
        EXPECT_EQ(BuiltInMsg(unused), nullptr) << unused;
}

TEST_F(CatalogTest, TheBuiltTranslationsAreFoundForTheUsersLanguage)
{
    struct Case {
        const char* lang;
        LONG id;
        const char* text;  // null: no catalog opens
    };
    // English opens no catalog because it is named as the built-in language when opening, and "C"
    // names no language. For these rows the built-in text is expected.
    const Case cases[] = {
        {"de_DE.UTF-8", MSG_WAITING, "Warte auf Eingabe."},
        {"de_DE.UTF-8", MSG_TT_CLIPPATH, "CLIPPFAD"},
        {"fr_FR.UTF-8", MSG_MENU_QUIT, "Quitter"},
        {"es_ES.UTF-8", MSG_TRANSFER_COMPLETE, "Transferencia completa."},
        {"it_IT.UTF-8", MSG_CLIP_DELETED, "File della clip ELIMINATO!"},
        {"en_US.UTF-8", MSG_WAITING, nullptr},
        {"C", MSG_WAITING, nullptr},
    };
    const char* savedLanguage = std::getenv("LANGUAGE");
    // The values are copied into strings, since the pointers from getenv may go stale once the
    // environment is changed. LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG and are
    // cleared, so that LANG alone picks the language.
    const std::optional<std::string> savedLang =
        std::getenv("LANG") ? std::optional<std::string>(std::getenv("LANG")) : std::nullopt;
    const std::optional<std::string> saved = savedLanguage ? std::optional<std::string>(savedLanguage) : std::nullopt;
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const Case& setting : cases) {
        ::setenv("LANG", setting.lang, 1);
        // Opened anew in each round, after LANG is set, and closed at the end of the round.
        OpenedCatalog opened(OpenCatalog(nullptr, "Vorbix.catalog", OC_BuiltInLanguage, "english", TAG_DONE));
        EXPECT_EQ(catalog != nullptr, setting.text != nullptr) << setting.lang;
        EXPECT_STREQ(CMsg(setting.id, BuiltInMsg(setting.id)), setting.text ? setting.text : BuiltInMsg(setting.id))
            << setting.lang;
    }
    saved ? ::setenv("LANGUAGE", saved->c_str(), 1) : ::unsetenv("LANGUAGE");
    savedLang ? ::setenv("LANG", savedLang->c_str(), 1) : ::unsetenv("LANG");
}

// A translated text serves as a printf format for arguments fixed in the program, so its
// conversions must take the same types in the same order. With "%s nach %d", for example, the clip
// number would be read as a string pointer. CMsg must then give the built-in text, while a mere
// change of width, as in %5d, is accepted.
TEST_F(CatalogTest, MissingIdsAndBentConversionsFallBackToTheBuiltInText)
{
    CompileTestCatalog("MSG_WAITING\nBitte warten.\n"
                       "MSG_NO_CLIP_UNIT\nClip %5d nicht offen!\n"
                       "MSG_LOADING\nLade %s und %s...\n"
                       "MSG_FILE_NOT_LOADED\nFEHLER %d - %s\n"
                       "MSG_TRANSLATING\n%s nach %d...\n"
                       "MSG_QUIT_SURE\nWirklich 100%?\n");
    // Asks for the language by name, so the environment of the machine running the test has no
    // influence.
    OpenedCatalog opened(OpenCatalog(nullptr, "Vorbix.catalog", OC_Language, "test", TAG_DONE));
    ASSERT_NE(catalog, nullptr);
    const std::pair<LONG, const char*> expected[] = {
        {MSG_WAITING, "Bitte warten."},
        {MSG_NO_CLIP_UNIT, "Clip %5d nicht offen!"},                  // same argument, another width
        {MSG_LOADING, "Loading '%s' Clip..."},                        // one argument more
        {MSG_FILE_NOT_LOADED, "ERROR:  %ld - %s\nFile NOT loaded!"},  // int for long
        {MSG_TRANSLATING, "Going to translate %d to %s..."},          // arguments swapped
        {MSG_QUIT_SURE, "Are you sure that you are done?"},           // a stray conversion
        {MSG_DELETE_SURE, "Are you sure you want %s DELETED?"},       // not in the catalog
        {MSG_TT_CLIPPATH, "CLIPPATH"},
    };
    for (const auto& [id, text] : expected)
        EXPECT_STREQ(CMsg(id, BuiltInMsg(id)), text) << id;
}

// The key of the current language comes first, then the English one, then
// that of any installed translation (built ones in LOCALE:, a test one in
// PROGDIR:).
TEST_F(CatalogTest, SettingsAreFoundUnderTheKeyOfAnyInstalledLanguage)
{
    // No catalog is opened in this test; the key handed to GetSettingStr stands for that of the
    // current language.
    CompileTestCatalog("MSG_TT_CLIPPATH\nTESTPFAD\n");
    char clipGerman[] = "CLIPPFAD=RAM:Deutsch", editGerman[] = "TEXTEDITOR=Ed";
    char clipEnglish[] = "CLIPPATH=RAM:English", viewEnglish[] = "TEXTVIEWER=More";
    char pathFrench[] = "CHEMINPROGRAMME=Work:Fran\u00e7ais", clipItalian[] = "PERCORSOCLIP=RAM:Italiano";
    // KLIPPWEG belongs to no installed language, so the lookup has to pass over it and go on to
    // the Italian entry.
    char clipTest[] = "TESTPFAD=RAM:Test", unknown[] = "KLIPPWEG=RAM:Nowhere";
    STRPTR german[] = {clipGerman, editGerman, nullptr};
    STRPTR english[] = {clipEnglish, viewEnglish, nullptr};
    // The English entry stands first on purpose: asking for CLIPPFAD must still give
    // "RAM:Deutsch", which shows that the order of keys counts and not the order of entries.
    STRPTR both[] = {clipEnglish, clipGerman, nullptr};
    STRPTR others[] = {unknown, clipItalian, pathFrench, nullptr};
    STRPTR test[] = {clipTest, nullptr};
    char fallback[] = "CLIPS:";
    struct Case {
        STRPTR* toolTypes;
        LONG id;
        const char* key;
        const char* value;
    };
    // With german and the key CLIPPATH, neither the given key nor the English one is present, so
    // the value comes by way of the German translation's CLIPPFAD. The last row does the same
    // through the test catalog in PROGDIR:. Null tool types, or a setting found under no known
    // key, give the fallback "CLIPS:".
    const Case cases[] = {
        {german, MSG_TT_CLIPPATH, "CLIPPFAD", "RAM:Deutsch"},
        {english, MSG_TT_CLIPPATH, "CLIPPFAD", "RAM:English"},
        {both, MSG_TT_CLIPPATH, "CLIPPFAD", "RAM:Deutsch"},
        {both, MSG_TT_CLIPPATH, "CLIPPATH", "RAM:English"},
        {german, MSG_TT_CLIPPATH, "CLIPPATH", "RAM:Deutsch"},
        {german, MSG_TT_TEXTEDITOR, "TEXTEDITOR", "Ed"},
        {english, MSG_TT_TEXTVIEWER, "TEXTANZEIGER", "More"},
        {nullptr, MSG_TT_CLIPPATH, "CLIPPFAD", "CLIPS:"},
        {others, MSG_TT_PROGRAMPATH, "PROGRAMPATH", "Work:Fran\u00e7ais"},
        {others, MSG_TT_PROGRAMPATH, "PROGRAMMPFAD", "Work:Fran\u00e7ais"},
        {others, MSG_TT_CLIPPATH, "CHEMINCLIPS", "RAM:Italiano"},
        {others, MSG_TT_TEXTEDITOR, "TEXTEDITOR", "CLIPS:"},
        {test, MSG_TT_CLIPPATH, "CLIPPATH", "RAM:Test"},
    };
    for (const Case& lookup : cases)
        EXPECT_STREQ(GetSettingStr(lookup.toolTypes, lookup.id, lookup.key, fallback), lookup.value) << lookup.key;
}

}  // namespace
