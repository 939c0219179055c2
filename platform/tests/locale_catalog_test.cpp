// locale.library: real catalogs of other programs, the search through the
// preferred languages and the two catalog directories, the languages taken
// from the environment, and damaged catalogs.
#include "corpus.h"
#include "platform/locale.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Installs catalog files in a scratch tree and checks which one OpenCatalog picks and what strings
// it yields. CatalogTest points PROGDIR: and LOCALE: at two directories of that tree,
// LanguageEnvironment fixes the locale variables, and the catalogs come either from the corpus or
// from MakeCatalog. Most tests give each installed catalog its own greeting, so the string
// returned tells which file was chosen, and a null catalog means the built-in strings serve. The
// environment has to be set before a catalog or locale is opened, as the preferred languages are
// taken from it.
fs::path CorpusCatalogs() { return CorpusFile("catalog"); }

// Stream buffer iterators take the bytes as they are, white space included. A file that cannot be
// opened gives an empty result, not an error.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Truncating matters where a test installs the same name again and again: no tail of a longer
// earlier catalog may remain. The stream's destructor flushes the bytes before the caller opens
// the file.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets the locale variables for one test and puts the old values back.
class LanguageEnvironment {
public:
    // An empty optional removes the variable for the test, which is not the same as setting it to
    // an empty string.
    LanguageEnvironment(std::optional<std::string> language, std::optional<std::string> all,
                        std::optional<std::string> messages, std::optional<std::string> lang)
    {
        set("LANGUAGE", language);
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
    }
    ~LanguageEnvironment()
    {
        // A variable that was not set before is removed again rather than left empty.
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        // The old value is copied into saved before setenv or unsetenv runs, since either may
        // invalidate the pointer getenv returned.
        const char* old = std::getenv(name.c_str());
        saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    // The value before the test by variable name; nullopt stands for a variable that was not set.
    std::map<std::string, std::optional<std::string>> saved;
};

// Lets a unique_ptr close the catalog when it leaves scope, also when an assertion returns early.
// The pointer does not call it for null, so a catalog that failed to open needs no special case.
struct CatalogCloser {
    void operator()(Catalog* catalog) const { CloseCatalog(catalog); }
};
using OpenedCatalog = std::unique_ptr<Catalog, CatalogCloser>;

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place and root then takes
        // the result.
        char pattern[] = "/tmp/vorbix-locale-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "progdir");
        fs::create_directories(root / "locale");
        // From here on the search for catalogs stays in the scratch tree; TearDown undoes the
        // assigns.
        Testing_SetAssign("PROGDIR", (root / "progdir").c_str());
        Testing_SetAssign("LOCALE", (root / "locale").c_str());
    }
    void TearDown() override
    {
        fs::remove_all(root);
        Testing_ResetDos();
    }

    // Installs a catalog as <directory>/Catalogs/<language>/<name>.
    void Install(const char* directory, const std::string& language, const std::string& name, const Bytes& bytes)
    {
        WriteBytes(root / directory / "Catalogs" / language / name, bytes);
    }

    fs::path root;
};

// A catalog of our own making: FVER, LANG, CSET and the strings given.
Bytes MakeCatalog(const std::string& version, const std::string& language, uint32_t codeSet,
                  const std::map<int32_t, std::string>& strings)
{
    // The type belongs to the body because the FORM size counts it.
    Bytes body = {'C', 'T', 'L', 'G'};
    // Writes the most significant byte first, as IFF requires: 132 becomes 00 00 00 84.
    auto put32 = [](Bytes& out, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(value >> (24 - 8 * i)));
    };
    // The size field holds the length without the pad byte. A 23-byte FVER text states 23 and
    // takes up 24.
    auto chunk = [&](const char* id, const Bytes& data) {
        body.insert(body.end(), id, id + 4);
        put32(body, static_cast<uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        if (data.size() % 2)
            body.push_back(0);
    };
    auto text = [](const std::string& value) {
        Bytes bytes(value.begin(), value.end());
        bytes.push_back(0);
        return bytes;
    };
    chunk("FVER", text("$VER: " + version));
    chunk("LANG", text(language));
    // The code set number comes first and zeros fill the chunk up to 32 bytes.
    Bytes cset;
    put32(cset, codeSet);
    cset.resize(32, 0);
    chunk("CSET", cset);
    // Each entry is the id, the length including the NUL, then the text filled with zeros to a
    // multiple of four.
    Bytes table;
    for (const auto& [id, value] : strings) {
        put32(table, static_cast<uint32_t>(id));
        put32(table, static_cast<uint32_t>(value.size() + 1));
        table.insert(table.end(), value.begin(), value.end());
        // Adds one to four zeros, so a terminator is there even when the length is already a
        // multiple of four: "Hallo" gets 3 and "Welt" gets 4, both ending at 8 bytes.
        table.resize(table.size() + 4 - value.size() % 4, 0);
    }
    chunk("STRS", table);
    Bytes form = {'F', 'O', 'R', 'M'};
    put32(form, static_cast<uint32_t>(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    return form;
}

TEST_F(CatalogTest, CorpusCatalogsLoadWithTheirStringsInUtf8)
{
    struct Expected {
        const char* file;
        const char* name;
        const char* language;
        ULONG codeSet;
        UWORD version;
        UWORD revision;
        LONG id;
        const char* text;
    };
    // The expected texts are UTF-8, and so is the language name a catalog states about itself. The
    // last row expects the fallback text: its string 0 is not to be taken from the catalog.
    const Expected table[] = {
        {"aush/deutsch.catalog", "aush.catalog", "deutsch", 0, 1, 1, 2, "Umleitung nicht m\u00f6glich"},
        {"horny/deutsch/Horny.catalog", "Horny.catalog", "deutsch", 0, 1, 2, 1,
         "Die Automation, zu der konvertiert werden\nsoll, muss ausgew\u00e4hlt sein"},
        {"horny/italiano/Horny.catalog", "Horny.catalog", "italiano", 0, 1, 4, 13,
         "Nella versione Lite non \u00e8 possibile creare pi\u00f9 di 16 tracce!"},
        {"pastex/deutsch/PasTeX.catalog", "PasTeX.catalog", "deutsch", 0, 1, 41, 102, "Bl\u00e4ttern"},
        {"pastex/italiano/PasTeX.catalog", "PasTeX.catalog", "italiano", 0, 1, 41, 149, "Unit\u00e0"},
        {"soundfx/deutsch/SoundFX.catalog", "SoundFX.catalog", "deutsch", 0, 43, 0, 0,
         "Kann Datei nicht \u00f6ffnen !"},
        {"soundfx/cesky/SoundFX.catalog", "SoundFX.catalog", "\u00e7esk\u00fd", 0, 1, 0, 0,
         "Nemohu otev\u00ea\u00edt soubor : %s !"},
        {"soundfx/ato-czech/SoundFX.catalog", "SoundFX.catalog", "czech", 0, 1, 1, 0,
         "Nelze otev\u00ea\u00edt soubor %s!"},
        {"soundfx/polski/SoundFX.catalog", "SoundFX.catalog", "polski", 0, 43, 0, 0,
         "Nie mog\u00eb otworzy\u00ea pliku!"},
        {"soundfx/english/tips.catalog", "tips.catalog", "english", 0, 0, 1, 0, "30"},
        {"amigagpt/AmigaGPT.catalog", "AmigaGPT.catalog", "deutsch", 111, 0, 0, 0, "built-in"},
    };
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.file);
        // Every catalog goes under the made-up language "test", which the tag below asks for. The
        // cat_Language checked afterwards therefore comes from the file's own contents, not from
        // the directory name.
        Install("locale", "test", expected.name, ReadBytes(CorpusCatalogs() / expected.file));
        OpenedCatalog catalog(OpenCatalog(nullptr, expected.name, OC_Language, "test", TAG_DONE));
        ASSERT_NE(catalog, nullptr);
        EXPECT_STREQ(catalog->cat_Language, expected.language);
        EXPECT_EQ(catalog->cat_CodeSet, expected.codeSet);
        EXPECT_EQ(catalog->cat_Version, expected.version);
        EXPECT_EQ(catalog->cat_Revision, expected.revision);
        EXPECT_STREQ(GetCatalogStr(catalog.get(), expected.id, "built-in"), expected.text);
        // An id the catalog lacks gives back the caller's default.
        EXPECT_STREQ(GetCatalogStr(catalog.get(), 99999, "built-in"), "built-in");
    }
}

TEST_F(CatalogTest, TheFirstPreferredLanguageWithACatalogWins)
{
    // Three different greetings tell the files apart: German lies in LOCALE: only, while French
    // lies in both places, so "Salut" proves that PROGDIR: was searched first.
    Install("locale", "deutsch", "Prog.catalog", MakeCatalog("Prog.catalog 2.1", "deutsch", 0, {{0, "Hallo"}}));
    Install("locale", "français", "Prog.catalog",
            MakeCatalog("Prog.catalog 2.1", "français", 106, {{0, "Bonjour \u00e0 tous"}}));
    Install("progdir", "français", "Prog.catalog", MakeCatalog("Prog.catalog 2.1", "français", 106, {{0, "Salut"}}));
    struct Setting {
        std::optional<std::string> language, all, messages, lang;
        const char* hello;  // null: no catalog, the built-in strings serve
    };
    // In the "en:de" row the search ends at english, the built-in language, and does not go on to
    // the German catalog that exists. In the "it:de" row a language without a catalog is merely
    // skipped.
    const Setting settings[] = {
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", "Hallo"},
        {std::nullopt, std::nullopt, std::nullopt, "fr_FR.UTF-8", "Salut"},  // PROGDIR: before LOCALE:
        {"it:de", std::nullopt, std::nullopt, "C", "Hallo"},                 // italiano has none
        {std::nullopt, "de_AT", "fr_FR", "es_ES", "Hallo"},                  // LC_ALL beats the others
        {std::nullopt, std::nullopt, "fr_CA", "de_DE", "Salut"},             // LC_MESSAGES beats LANG
        {"en:de", std::nullopt, std::nullopt, "de_DE", nullptr},             // english is built in
        {std::nullopt, std::nullopt, std::nullopt, "C", nullptr},
        {std::nullopt, std::nullopt, std::nullopt, "POSIX", nullptr},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"deutsch", std::nullopt, std::nullopt, std::nullopt, "Hallo"},  // an Amiga name as it is
    };
    for (const Setting& setting : settings) {
        // Declared before the catalog, so the catalog is closed first and the variables are put
        // back after it.
        LanguageEnvironment environment(setting.language, setting.all, setting.messages, setting.lang);
        OpenedCatalog catalog(OpenCatalog(nullptr, "Prog.catalog", OC_BuiltInLanguage, "english", TAG_DONE));
        SCOPED_TRACE(setting.lang.value_or("-") + " / " + setting.language.value_or("-"));
        // EXPECT_STREQ takes two null pointers as equal, so a null hello demands that no catalog
        // was opened.
        EXPECT_STREQ(catalog ? GetCatalogStr(catalog.get(), 0, "Hello") : nullptr, setting.hello);
    }
}

TEST_F(CatalogTest, TagsChooseLanguageBuiltInLanguageAndVersion)
{
    LanguageEnvironment environment(std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8");
    Install("locale", "deutsch", "Prog.catalog", MakeCatalog("Prog.catalog 2.1", "deutsch", 0, {{0, "Hallo"}}));
    Install("locale", "english", "Prog.catalog", MakeCatalog("Prog.catalog 2.0", "english", 0, {{0, "Hi"}}));
    // Two tag pairs per case; TAG_IGNORE fills the places a case does not use, so each list has
    // the same shape.
    struct Case {
        Tag tag1;
        TAG_DATA value1;
        Tag tag2;
        TAG_DATA value2;
        const char* hello;
    };
    auto text = [](const char* value) { return reinterpret_cast<TAG_DATA>(value); };
    // German is the preferred language throughout. English asked for without a built-in language
    // yields no catalog although one is installed, so english counts as built in by default;
    // naming deutsch as built in turns that round. Version 2 accepts the German 2.1, version 3
    // does not.
    const Case cases[] = {
        {TAG_IGNORE, 0, TAG_IGNORE, 0, "Hallo"},
        {OC_BuiltInLanguage, text("deutsch"), TAG_IGNORE, 0, nullptr},
        {OC_Language, text("english"), OC_BuiltInLanguage, text("deutsch"), "Hi"},
        {OC_Language, text("english"), TAG_IGNORE, 0, nullptr},
        {OC_Language, text("italiano"), TAG_IGNORE, 0, nullptr},
        {OC_Version, 2, TAG_IGNORE, 0, "Hallo"},
        {OC_Version, 3, TAG_IGNORE, 0, nullptr},
    };
    for (const Case& tags : cases) {
        const TagItem list[] = {{tags.tag1, tags.value1}, {tags.tag2, tags.value2}, {TAG_DONE, 0}};
        OpenedCatalog catalog(OpenCatalogA(nullptr, "Prog.catalog", list));
        EXPECT_STREQ(catalog ? GetCatalogStr(catalog.get(), 0, "Hello") : nullptr, tags.hello)
            << std::hex << tags.tag1 << " " << tags.tag2;
    }
    // Null arguments: no name opens nothing, a null catalog hands back the default text, and
    // closing null has to be harmless.
    EXPECT_EQ(OpenCatalogA(nullptr, nullptr, nullptr), nullptr);
    EXPECT_STREQ(GetCatalogStr(nullptr, 0, "Hello"), "Hello");
    CloseCatalog(nullptr);
}

TEST_F(CatalogTest, TheLocaleListsThePreferredLanguages)
{
    struct Case {
        std::optional<std::string> language;
        std::optional<std::string> lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE comes first and the language of LANG is added after it. In "de:de_CH:xx:" with
    // de_DE, the repeated German collapses into one entry, and the unknown xx and the empty last
    // part are dropped. The C locale lists english, no variables at all list nothing.
    const Case cases[] = {
        {std::nullopt, "de_DE.UTF-8", {"deutsch"}},
        {"fr:es:it:de", "en_GB.UTF-8", {"français", "español", "italiano", "deutsch", "english"}},
        {"pt_BR:nb:sv", std::nullopt, {"português", "norsk", "svenska"}},
        {"de:de_CH:xx:", "de_DE", {"deutsch"}},
        {std::nullopt, "C.UTF-8", {"english"}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case& setting : cases) {
        LanguageEnvironment environment(setting.language, std::nullopt, std::nullopt, setting.lang);
        Locale* locale = OpenLocale(nullptr);
        ASSERT_NE(locale, nullptr);
        std::vector<std::string> languages;
        // Unused slots are null. The names are copied into strings, so the comparison does not
        // depend on the locale's own memory.
        for (CONST_STRPTR language : locale->loc_PrefLanguages)
            if (language)
                languages.emplace_back(language);
        EXPECT_EQ(languages, setting.expected) << setting.language.value_or("-");
        CloseLocale(locale);
    }
}

TEST_F(CatalogTest, DamagedCatalogsArePassedOver)
{
    const Bytes good = MakeCatalog("Prog.catalog 1.0", "deutsch", 0, {{0, "Hallo"}, {1, "Welt"}});
    // Overwrites four bytes of a copy, most significant first; good itself stays whole for the
    // other cases.
    auto patched = [&](std::size_t offset, uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
        return bytes;
    };
    const std::string stringsId = "STRS";
    // Searching for the id keeps the offsets right if the chunks before it change. Here it is
    // found at 100: FORM header 8, type 4, FVER 32, LANG 16, CSET 40.
    const auto strings = static_cast<std::size_t>(
        std::search(good.begin(), good.end(), stringsId.begin(), stringsId.end()) - good.begin());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The offsets follow the layout: 0 the group id, 4 its size, 8 its type. From the start of
    // STRS, 4 is the chunk size, 8 the first string's id and 12 that string's length.
    const std::vector<Case> cases = {
        {"not IFF", patched(0, 0x464F524E)},
        {"another FORM type", patched(8, 0x46545854)},
        {"FORM longer than the file", patched(4, 0x7FFFFFFF)},
        {"chunk longer than the FORM", patched(strings + 4, 0x10000)},
        {"string longer than its chunk", patched(strings + 8 + 4, 0xFFFFFFF0)},
        {"empty file", {}},
    };
    LanguageEnvironment environment(std::nullopt, std::nullopt, std::nullopt, "de_DE");
    // The sound catalog sits in the directory searched second, so each broken one in PROGDIR: is
    // met first and has to be rejected before "Welt" can come back.
    Install("locale", "deutsch", "Prog.catalog", good);
    for (const Case& broken : cases) {
        Install("progdir", "deutsch", "Prog.catalog", broken.bytes);
        OpenedCatalog catalog(OpenCatalog(nullptr, "Prog.catalog", TAG_DONE));
        ASSERT_NE(catalog, nullptr) << broken.what;  // the sound one in LOCALE: serves
        EXPECT_STREQ(GetCatalogStr(catalog.get(), 1, "World"), "Welt");
    }
    // Without the sound catalog to fall back on, a truncated file that is rejected leaves no
    // catalog at all.
    fs::remove_all(root / "locale" / "Catalogs");
    // Tries every length from 0 to 139 of the 140-byte catalog. Once the cut leaves the size field
    // whole, it still states 132 bytes, more than follow it.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Install("progdir", "deutsch", "Prog.catalog", Bytes(good.begin(), good.begin() + static_cast<long>(length)));
        // The temporary owner closes a catalog that was opened against expectation, so a failing
        // length does not leak into the next.
        EXPECT_EQ(OpenedCatalog(OpenCatalog(nullptr, "Prog.catalog", TAG_DONE)), nullptr) << "cut at " << length;
    }
}

}  // namespace
