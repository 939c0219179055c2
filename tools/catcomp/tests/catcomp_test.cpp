// The catalog compiler: the description and translation text formats, the
// byte layout of the catalogs it writes, our own translations read back
// through locale.library, and the translations of other programs compared
// with the catalogs they shipped.
#include "CatalogWriter.h"
#include "corpus.h"

#include <platform/locale.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Without the variable the sources are looked for in the parent of the working directory.
fs::path SourceDirectory()
{
    const char* source = std::getenv("VORBIX_TEST_SOURCE_DIR");
    return source ? fs::path(source) : fs::path("..");
}

fs::path CorpusCatalogs() { return CorpusFile("catalog"); }

// A file that cannot be opened reads as an empty text, so a wrong path shows up only in the checks
// that follow.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Makes the missing directories first and replaces what the file held, so a test can write the
// same name again and again.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool HasErrors(const std::vector<catcomp::Diagnostic>& diagnostics)
{
    for (const catcomp::Diagnostic& diagnostic : diagnostics)
        if (diagnostic.error)
            return true;
    return false;
}

TEST(CatalogText, EscapesAreResolved)
{
    // Each pair is the text as it stands in a source file and the bytes it must become. An unknown
    // escape loses its backslash, a backslash at the very end stays, and \x4g takes the single hex
    // digit before the g. The expected string for \101\0 needs its explicit length of 2, as a
    // plain literal would end at the NUL. The literal after \x9B is split so that the 0 is not
    // read as another hex digit.
    const std::pair<const char*, std::string> cases[] = {
        {"a\\nb", "a\nb"},
        {"\\N", "\n"},
        {"\\t\\r\\v\\b\\f\\g", "\t\r\v\b\f\a"},
        {"\\e[1m", "\x1B[1m"},
        {"\\c0m", "\x9B"
                  "0m"},
        {"\\x41\\x4g", "A\x04g"},
        {"\\101\\0", std::string("A\0", 2)},
        {"\\\\n", "\\n"},
        {"\\)", ")"},
        {"\\q", "q"},
        {"end\\", "end\\"},
        {"100%", "100%"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(catcomp::ResolveEscapes(source), expected) << source;
}

TEST(CatalogText, DescriptionsNumberTheirMessagesAsTheCatalogToolsDo)
{
    // The header's fields are the id and the least and greatest length. An empty id means the
    // previous one plus 1, and +3 means the previous one plus 3: MSG_C gets 5 + 1 = 6 and MSG_D 6
    // + 3 = 9. 0x10 and $20 are hexadecimal (16 and 32), 017 is octal (15). MSG_H goes back to 1,
    // which is allowed as long as the id is free, and MSG_I counts on from there to 2. Line ends
    // may be LF or CR LF, and a backslash at the end of a line joins the next one to it.
    const std::string source = "; a comment\r\n"
                               "#language english\r\n"
                               "MSG_A (//)\r\n"
                               "first\r\n"
                               "MSG_B (5/1/20)\r\n"
                               "second, \\\r\n"
                               "continued\r\n"
                               "MSG_C (//)\n"
                               "# not a command but the text\n"
                               "MSG_D (+3//)\n"
                               "d\n"
                               "MSG_E (0x10//)\n"
                               "e\n"
                               "MSG_F ($20//)\n"
                               "f\n"
                               "MSG_G (017//)\n"
                               "g\n"
                               "MSG_H(1//)\n"
                               "h\n"
                               "MSG_I (//)\n"
                               "i\n";
    const catcomp::Description description = catcomp::ParseDescription(source);
    EXPECT_FALSE(HasErrors(description.diagnostics));
    const std::vector<std::tuple<std::string, int32_t, std::string>> expected = {
        {"MSG_A", 0, "first"},
        {"MSG_B", 5, "second, continued"},
        {"MSG_C", 6, "# not a command but the text"},
        {"MSG_D", 9, "d"},
        {"MSG_E", 16, "e"},
        {"MSG_F", 32, "f"},
        {"MSG_G", 15, "g"},
        {"MSG_H", 1, "h"},
        {"MSG_I", 2, "i"},
    };
    // Fatal, because the loop below indexes messages by the length of the expected list.
    ASSERT_EQ(description.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(description.messages[i].identifier, std::get<0>(expected[i]));
        EXPECT_EQ(description.messages[i].id, std::get<1>(expected[i])) << std::get<0>(expected[i]);
        EXPECT_EQ(description.messages[i].text, std::get<2>(expected[i]));
    }
    EXPECT_EQ(description.messages[1].minLength, 1);
    EXPECT_EQ(description.messages[1].maxLength, 20);

    // Each text has one error: an id used twice, an identifier used twice, an id that is not a
    // number, a message without its text line, a header without identifier and a header without
    // parentheses.
    const char* broken[] = {"MSG_X (1//)\nx\nMSG_Y (1//)\ny\n",
                            "MSG_X (//)\nx\nMSG_X (//)\ny\n",
                            "MSG_X (abc//)\nx\n",
                            "MSG_X (1//)\n",
                            "(1//)\nx\n",
                            "MSG_X 1\nx\n"};
    for (const char* text : broken)
        EXPECT_TRUE(HasErrors(catcomp::ParseDescription(text).diagnostics)) << text;
}

TEST(CatalogText, TranslationsNeedVersionAndLanguage)
{
    // Commands are accepted as "## name" and as "#name", and the line after a message's text may
    // be a comment.
    const catcomp::Translation translation = catcomp::ParseTranslation("## version $VER: P.catalog 1.2 ($TODAY)\n"
                                                                       "#language Deutsch\n"
                                                                       "## codeset 0\n"
                                                                       "## chunk AUTH Jemand\n"
                                                                       "MSG_A\nHallo\n; Hello\n");
    EXPECT_FALSE(HasErrors(translation.diagnostics));
    // The parser keeps the language as written; lower case comes only with compiling, as the
    // layout test below shows.
    EXPECT_EQ(translation.language, "Deutsch");
    EXPECT_EQ(translation.texts.at("MSG_A"), "Hallo");
    EXPECT_EQ(catcomp::CatalogVersion(translation.version, "01.02.2003"), "$VER: P.catalog 1.2 (01.02.2003)");
    // The space after .ct belongs to what is replaced. There is no $TODAY in this text, so the
    // date "x" must not turn up.
    EXPECT_EQ(catcomp::CatalogVersion("$VER: P.ct 1.0", "x"), "$VER: P.catalog 1.0");
    // The first text lacks the version and the second the language; either one missing is an
    // error.
    EXPECT_TRUE(HasErrors(catcomp::ParseTranslation("## language deutsch\nMSG_A\nHallo\n").diagnostics));
    EXPECT_TRUE(HasErrors(catcomp::ParseTranslation("## version $VER: P 1.0\nMSG_A\nHallo\n").diagnostics));
}

TEST(CatalogText, TheCatalogIsLaidOutByteForByte)
{
    const catcomp::Description description =
        catcomp::ParseDescription("MSG_HI (0//)\nHello\nMSG_TEST (1//)\nTest\nMSG_GONE (2//)\nGone\n");
    // MSG_GONE has an empty line as its translation, and MSG_UNKNOWN is not in the description.
    // Neither may reach the bytes, and neither may clear ok.
    const catcomp::Translation translation = catcomp::ParseTranslation(
        "## version $VER: P.catalog 1.0\n## language Deutsch\n## codeset 4\nMSG_HI\nHi\nMSG_TEST\nTest\n"
        "MSG_GONE\n\nMSG_UNKNOWN\nx\n");
    const catcomp::CompiledCatalog catalog = catcomp::CompileCatalog(description, translation, "today");
    EXPECT_TRUE(catalog.ok);
    // Sizes are big-endian and leave out the eight bytes of the chunk's own header. FORM's 124 is
    // 4 for CTLG, 28 for FVER, 16 for LANG, 40 for CSET and 36 for STRS, each with its header.
    // FVER's 20 is the 19 characters of the version and a NUL.
    std::vector<uint8_t> expected = {'F', 'O', 'R', 'M', 0,   0,   0, 124, 'C', 'T',
                                     'L', 'G', 'F', 'V', 'E', 'R', 0, 0,   0,   20};
    const std::string version = "$VER: P.catalog 1.0";
    expected.insert(expected.end(), version.begin(), version.end());
    // The leading 0 ends the version text. LANG's 8 is the seven letters of "deutsch" and the NUL
    // that opens the next insertion.
    expected.insert(expected.end(), {0, 'L', 'A', 'N', 'G', 0, 0, 0, 8});
    const std::string language = "deutsch";
    expected.insert(expected.end(), language.begin(), language.end());
    // CSET holds 32 bytes: the code set 4 as a four-byte number, then the 28 zeros added below.
    expected.insert(expected.end(), {0, 'C', 'S', 'E', 'T', 0, 0, 0, 32, 0, 0, 0, 4});
    expected.insert(expected.end(), 28, 0);
    // Each string is its id, its length and its bytes, padded to a multiple of four. "Hi" has
    // length 2, since its two padding bytes end it already. "Test" fills its four bytes, so a NUL
    // is counted in, giving length 5 and three bytes of padding. STRS is therefore (8 + 4) + (8 +
    // 8) = 28 bytes.
    expected.insert(expected.end(), {'S', 'T', 'R', 'S', 0, 0, 0, 28, 0, 0, 0,   0,   0,   0,   0, 2, 'H', 'i',
                                     0,   0,   0,   0,   0, 1, 0, 0,  0, 5, 'T', 'e', 's', 't', 0, 0, 0,   0});
    EXPECT_EQ(catalog.bytes, expected);
    // The empty translation and the unknown identifier are left out, with a
    // warning for the unknown one; a missing translation is a warning too.
    bool warnedUnknown = false;
    for (const catcomp::Diagnostic& diagnostic : catalog.diagnostics)
        warnedUnknown |= diagnostic.message.find("MSG_UNKNOWN") != std::string::npos;
    EXPECT_TRUE(warnedUnknown);
}

TEST(CatalogText, ChangedConversionsAreReported)
{
    const catcomp::Description description = catcomp::ParseDescription("MSG_A (0//)\n%ld - %s\n");
    struct Case {
        const char* text;
        bool warned;
    };
    // Width and flags may differ, and %% is no conversion. Order, the size letter (%d for %ld) and
    // the number of conversions must agree with the description's "%ld - %s".
    const Case cases[] = {{"%ld : %s", false}, {"%5ld : %-10s", false}, {"%s : %ld", true},
                          {"%d : %s", true},   {"%ld %s %s", true},     {"100%% %ld %s", false}};
    for (const Case& translated : cases) {
        const auto catalog = catcomp::CompileCatalog(
            description,
            catcomp::ParseTranslation(std::string("## version $VER: P 1.0\n## language x\nMSG_A\n") + translated.text +
                                      "\n"),
            "");
        // The only message is translated in each case, so a diagnostic here can be laid to the
        // conversions.
        EXPECT_EQ(!catalog.diagnostics.empty(), translated.warned) << translated.text;
    }
}

class CompiledCatalogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X's.
        char pattern[] = "/tmp/vorbix-catcomp-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        Testing_SetAssign("LOCALE", root.c_str());
        // locale.library looks for catalogs in PROGDIR: too, so that is kept inside the test's
        // directory as well.
        Testing_SetAssign("PROGDIR", (root / "progdir").c_str());
    }
    void TearDown() override
    {
        fs::remove_all(root);
        Testing_ResetDos();
    }

    // Compiles the pair into LOCALE:Catalogs/<language>/<name> and opens it.
    Catalog* CompileAndOpen(const catcomp::Description& description, const fs::path& translationFile,
                            const std::string& name)
    {
        const catcomp::Translation translation = catcomp::ParseTranslation(ReadText(translationFile));
        const catcomp::CompiledCatalog catalog = catcomp::CompileCatalog(description, translation, "today");
        // Not an ASSERT, which returns without a value and so cannot stand in a function that
        // returns a pointer.
        EXPECT_TRUE(catalog.ok) << translationFile;
        // The directory is "compiled" whatever language the translation declares, and OpenCatalog
        // is asked for that same name, so one directory serves all the translations.
        WriteBytes(root / "Catalogs" / "compiled" / name, catalog.bytes);
        return OpenCatalog(nullptr, name.c_str(), OC_Language, "compiled", TAG_DONE);
    }

    fs::path root;
};

TEST_F(CompiledCatalogs, OurTranslationsAreCompleteAndReadBack)
{
    const catcomp::Description description =
        catcomp::ParseDescription(ReadText(SourceDirectory() / "catalogs" / "Vorbix.cd"));
    ASSERT_FALSE(HasErrors(description.diagnostics));
    ASSERT_GE(description.messages.size(), 87u);  // vorbix_cd_test holds the exact list
    for (const char* file : {"deutsch.ct", "francais.ct", "espanol.ct", "italiano.ct"}) {
        SCOPED_TRACE(file);
        const fs::path path = SourceDirectory() / "catalogs" / file;
        const catcomp::Translation translation = catcomp::ParseTranslation(ReadText(path));
        const auto compiled = catcomp::CompileCatalog(description, translation, "today");
        // Warnings fail this as well as errors. front() is evaluated only when the check fails,
        // that is, when the list is not empty.
        EXPECT_TRUE(compiled.diagnostics.empty()) << compiled.diagnostics.front().message;
        // Each round writes over the same Vorbix.catalog, after the round before has closed its
        // own.
        Catalog* catalog = CompileAndOpen(description, path, "Vorbix.catalog");
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->cat_CodeSet, 106u);
        EXPECT_EQ(catalog->cat_Version, 2);
        for (const catcomp::Message& message : description.messages) {
            // at() throws for an identifier without translation, which fails the test. "missing"
            // is what GetCatalogStr returns if the catalog lacks the id, so a lost string differs
            // from its translation.
            const std::string& text = translation.texts.at(message.identifier);
            EXPECT_STREQ(GetCatalogStr(catalog, message.id, "missing"), text.c_str()) << message.identifier;
            // Compares the conversions directly, without relying on the compiler's own warning
            // about them.
            EXPECT_EQ(catcomp::Conversions(text), catcomp::Conversions(message.text)) << message.identifier;
        }
        CloseCatalog(catalog);
    }
}

// Other programs' translations, compiled here, give the strings of the
// catalogs those programs shipped (a string left out of theirs because it
// equals the built-in text reads the same through the built-in fallback).
TEST_F(CompiledCatalogs, CorpusTranslationsGiveTheShippedStrings)
{
    struct Pair {
        const char* description;
        const char* translation;
        const char* shipped;
    };
    const Pair pairs[] = {
        {"aush/aush.cd", "aush/deutsch.ct", "aush/deutsch.catalog"},
        {"horny/horny.cd", "horny/deutsch.ct", "horny/deutsch/Horny.catalog"},
        {"horny/horny.cd", "horny/italiano.ct", "horny/italiano/Horny.catalog"},
        {"pastex/localstr.cd", "pastex/localstr_ita.ct", "pastex/italiano/PasTeX.catalog"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.translation);
        const catcomp::Description description =
            catcomp::ParseDescription(ReadText(CorpusCatalogs() / pair.description));
        EXPECT_FALSE(HasErrors(description.diagnostics));
        Catalog* ours = CompileAndOpen(description, CorpusCatalogs() / pair.translation, "ours.catalog");
        const auto shippedBytes = ReadText(CorpusCatalogs() / pair.shipped);
        // The shipped catalog is copied beside ours under another name, so both are opened in the
        // same way and can be open together.
        WriteBytes(root / "Catalogs" / "compiled" / "shipped.catalog",
                   std::vector<uint8_t>(shippedBytes.begin(), shippedBytes.end()));
        Catalog* shipped = OpenCatalog(nullptr, "shipped.catalog", OC_Language, "compiled", TAG_DONE);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(shipped, nullptr);
        for (const catcomp::Message& message : description.messages) {
            // Both lookups fall back to the same text, so a string that only one catalog holds
            // passes only if it equals the built-in one.
            const char* builtIn = message.text.c_str();
            EXPECT_STREQ(GetCatalogStr(ours, message.id, builtIn), GetCatalogStr(shipped, message.id, builtIn))
                << message.identifier;
        }
        CloseCatalog(ours);
        CloseCatalog(shipped);
    }
}

// The compiler itself: a catalog is never written through a symbolic link
// at the output's name; the file it names stays as it was.
TEST_F(CompiledCatalogs, TheCompilerNeverWritesThroughALink)
{
    const char* binary = std::getenv("VORBIX_BINARY_DIR");
    // This variable has no fallback: without the built program there is nothing to run.
    ASSERT_NE(binary, nullptr);
    const std::string victim = "alias ls='ls --color'\n";
    WriteBytes(root / "victim", std::vector<uint8_t>(victim.begin(), victim.end()));
    fs::create_symlink(root / "victim", root / "out.catalog");
    const std::string program = std::string(binary) + "/tools/catcomp/vorbix-catcomp";
    const std::string description = (SourceDirectory() / "catalogs" / "Vorbix.cd").string();
    const std::string translation = (SourceDirectory() / "catalogs" / "deutsch.ct").string();
    const std::string output = (root / "out.catalog").string();
    const std::string errors = (root / "errors").string();
    const pid_t child = fork();
    if (child == 0) {
        // The child's error output goes to a file, where the parent can read the message once the
        // child has ended.
        std::freopen(errors.c_str(), "w", stderr);
        execl(program.c_str(), program.c_str(), description.c_str(), translation.c_str(), "CATALOG", output.c_str(),
              nullptr);
        // Reached only if execl fails. _exit leaves without running the test program's exit
        // handlers in the child, and 127 cannot be mistaken for the 1 expected below.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The compiler also exits with 1 for wrong usage, unreadable input and errors in the sources,
    // so the message checked next is what shows that the link was the reason.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadText(root / "errors").find("symbolic link"), std::string::npos) << ReadText(root / "errors");
    EXPECT_EQ(ReadText(root / "victim"), victim);
    // The link itself must survive too: replacing it with a regular file would leave the victim
    // intact and still be wrong.
    EXPECT_TRUE(fs::is_symlink(root / "out.catalog"));
}

}  // namespace
