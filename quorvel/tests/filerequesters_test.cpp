// File, font and mode requesters through their one call each, and the font
// layout with its topaz 8 fallback.
#include <Quorvel.h>
#include <platform/asl.h>
#include <platform/intuition.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Supplies an open window, zeroed path and drawer buffers, and a tag list whose data is filled in
// once the window exists.
struct FileRequesters : ::testing::Test {
    Window* window = nullptr;
    char path[FILEREQ_PATH_SIZE] = {};
    char drawer[FILEREQ_PATH_SIZE] = {};
    TagItem fileTags[4] = {{ASLFR_Window, 0}, {ASLFR_TitleText, 0}, {ASLFR_InitialDrawer, 0}, {TAG_DONE, 0}};

    void SetUp() override
    {
        Testing_ResetDisplay();
        window = OpenWindowTags(nullptr, WA_Title, "Main", WA_IDCMP, IDCMP_GADGETUP, WA_Flags, WFLG_ACTIVATE, TAG_DONE);
        ASSERT_NE(window, nullptr);
        // The indices follow the order of the tags in fileTags: window, title, initial drawer.
        // Reordering that list means changing these lines too.
        fileTags[0].ti_Data = reinterpret_cast<TAG_DATA>(window);
        fileTags[1].ti_Data = reinterpret_cast<TAG_DATA>("Save Clip to File...");
        fileTags[2].ti_Data = reinterpret_cast<TAG_DATA>("Vorbix:");
    }

    void TearDown() override
    {
        CloseWindow(window);
        Testing_ResetDisplay();
        // Brings back the libraries that a test removed, so that the next test starts with a full
        // set.
        Testing_ResetExec();
    }
};

TEST_F(FileRequesters, ChosenDrawerAndFileBecomeOnePath)
{
    // A successful call returns the length of the joined path: "Work:" and "a.txt" give 10. A
    // slash is put in after a directory but not after a volume's colon. The last case returns 0
    // yet leaves ":" in the path, so the result, not the buffer, tells whether a file was chosen.
    struct Case {
        const char* answer;
        int32 result;
        const char* path;
    } cases[] = {
        {"file Work:a.txt", 10, "Work:a.txt"},
        {"file Work:Docs/a.txt", 15, "Work:Docs/a.txt"},
        {"file \"/home/me/my notes.txt\"", 21, "/home/me/my notes.txt"},
        {"file cancel", 0, ""},
        {"file :a.txt", 0, ":"},
    };
    for (const Case& c : cases) {
        Testing_SetDisplayScript(c.answer);
        // Clears the path of the previous case; otherwise the cancelled request would be compared
        // with an old answer.
        std::memset(path, 0, sizeof path);
        EXPECT_EQ(File_DirReq(path, drawer, fileTags), c.result) << c.answer;
        EXPECT_STREQ(path, c.path) << c.answer;
    }
    // The third case set this drawer; the cancelled and the rejected request after it left it
    // alone.
    EXPECT_STREQ(drawer, "/home/me");
    EXPECT_NE(Testing_DisplayDump().find("file requester \"Save Clip to File...\" in \"Vorbix:\""), std::string::npos);
}

TEST_F(FileRequesters, FailuresBeforeAnyRequesterIsShown)
{
    // A tag list without a window item is refused with -3, a missing path buffer with -4 and a
    // missing asl.library with -1.
    TagItem noWindow[] = {{ASLFR_TitleText, 0}, {TAG_DONE, 0}};
    EXPECT_EQ(FileReq(path, noWindow), -3);
    EXPECT_EQ(FileReq(nullptr, fileTags), -4);
    Testing_RemoveLibrary("asl.library");
    EXPECT_EQ(FileReq(path, fileTags), -1);
    // asl.library is still missing here, yet the answer changes from -1 to -3, so the step that
    // needs utility.library comes before the opening of asl.library.
    Testing_RemoveLibrary("utility.library");
    EXPECT_EQ(FileReq(path, fileTags), -3);
    EXPECT_EQ(Testing_DisplayDump().find("file requester"), std::string::npos);
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

TEST_F(FileRequesters, APathTooLongForTheBufferIsNoChoice)
{
    // The directory name alone is as long as the whole buffer, so the joined path cannot fit. The
    // caller gets 0, the same answer as for a cancelled requester.
    Testing_SetDisplayScript(("file /" + std::string(FILEREQ_PATH_SIZE, 'd') + "/a.txt").c_str());
    EXPECT_EQ(FileReq(path, fileTags), 0);
}

TEST_F(FileRequesters, FontRequesterSetsScreenAndTitleInTheCallersTags)
{
    Screen* screen = window->WScreen;
    // Both items start with zero data: getUserFont fills in existing items of the caller's list,
    // so the list must have a place for the screen and must be writable.
    TagItem fontTags[] = {{ASLFO_TitleText, 0}, {ASLFO_Screen, 0}, {TAG_DONE, 0}};
    // Each requester takes one line of the script, in order: the first call gets a font, the
    // second is cancelled and returns null.
    Testing_SetDisplayScript("font times.font/15\nfont cancel\n");
    TextAttr* font = getUserFont(fontTags, screen, "Pick a font");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->ta_Name, "times.font");
    EXPECT_EQ(font->ta_YSize, 15);
    EXPECT_EQ(fontTags[1].ti_Data, reinterpret_cast<TAG_DATA>(screen));
    EXPECT_STREQ(reinterpret_cast<const char*>(fontTags[0].ti_Data), "Pick a font");
    EXPECT_EQ(getUserFont(fontTags, screen, "again"), nullptr);

    TagItem noScreen[] = {{ASLFO_TitleText, 0}, {TAG_DONE, 0}};
    EXPECT_EQ(getUserFont(noScreen, nullptr, "t"), nullptr);
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

TEST_F(FileRequesters, ScreenModeRequesterAnswersTheModeOrZero)
{
    // This list has no title item and the screen passed is null, and a mode is still answered. The
    // list below has a title item but no screen item and gets 0.
    TagItem modeTags[] = {{ASLSM_Screen, 0}, {TAG_DONE, 0}};
    Testing_SetDisplayScript("mode 0x50001002\nmode cancel\n");
    EXPECT_EQ(getScreenModeID(modeTags, nullptr, "Mode"), 0x50001002u);
    // Zero stands for cancelled as well as for an unusable tag list, so a caller cannot tell the
    // two apart.
    EXPECT_EQ(getScreenModeID(modeTags, nullptr, "Mode"), 0u);
    TagItem noScreen[] = {{ASLSM_TitleText, 0}, {TAG_DONE, 0}};
    EXPECT_EQ(getScreenModeID(noScreen, nullptr, "Mode"), 0u);
}

TEST(FontLayout, DesignCoordinatesPassThrough)
{
    // The values reach both ends of the UWORD range, and font size 0 is included, so scaling by
    // the font or a division by its size would show up here.
    const UWORD values[] = {0, 1, 360, 760, 65535};
    const UWORD fonts[] = {0, 1, 8, 13, 65535};
    for (UWORD font : fonts)
        for (UWORD value : values) {
            EXPECT_EQ(ComputeX(font, value), value) << font << " " << value;
            EXPECT_EQ(ComputeY(font, value), value) << font << " " << value;
        }
}

// The program's graphics base with another default font, so that the
// fallback to topaz 8 shows.
struct ComputeFontTest : ::testing::Test {
    char helvetica[16] = "Helvetica.font";
    TextFont defaultFont{};
    struct GfxBase base {};
    Screen* screen = nullptr;

    void SetUp() override
    {
        Testing_ResetDisplay();
        defaultFont.tf_Message.mn_Node.ln_Name = helvetica;
        defaultFont.tf_XSize = 7;
        defaultFont.tf_YSize = 13;
        base.DefaultFont = &defaultFont;
        // The global now points into this fixture, so it must be cleared before the fixture is
        // destroyed.
        GfxBase = &base;
        screen = LockPubScreen(nullptr);
        ASSERT_NE(screen, nullptr);
    }

    void TearDown() override
    {
        // Removes the pointer to the member base, which would dangle once this object is gone.
        GfxBase = nullptr;
        UnlockPubScreen(nullptr, screen);
        Testing_ResetDisplay();
    }
};

TEST_F(ComputeFontTest, DefaultFontUnlessTheWindowWouldNotFit)
{
    // A width and height of 0 skip the fit test, so even a 640 by 200 screen keeps the default
    // font. A window of 760 by 360 falls back to topaz on a screen 760 wide or 370 high, because
    // borders and title bar need room as well.
    struct Case {
        int screenWidth, screenHeight;
        UWORD width, height;
        const char* font;
        UWORD fontWidth, fontHeight;
    } cases[] = {
        {1024, 768, 0, 0, "Helvetica.font", 7, 13},     {640, 200, 0, 0, "Helvetica.font", 7, 13},
        {1024, 768, 760, 360, "Helvetica.font", 7, 13}, {760, 768, 760, 360, "topaz.font", 8, 8},
        {1024, 370, 760, 360, "topaz.font", 8, 8},
    };
    for (const Case& c : cases) {
        Testing_SetScreenSize(c.screenWidth, c.screenHeight);
        // Fresh structures for each case, so a field that ComputeFont failed to set cannot pass on
        // an earlier value.
        TextAttr attr{};
        FontLayout layout{};
        ComputeFont(screen, &attr, &layout, c.width, c.height);
        EXPECT_STREQ(attr.ta_Name, c.font) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(attr.ta_YSize, c.fontHeight);
        EXPECT_EQ(layout.FontWidth, c.fontWidth);
        EXPECT_EQ(layout.FontHeight, c.fontHeight);
        EXPECT_EQ(layout.LeftOffset, screen->WBorLeft);
        // The top offset covers the border, the height of the title text and one more line.
        EXPECT_EQ(layout.TopOffset, screen->WBorTop + screen->RastPort.TxHeight + 1);
    }
    // Size 0 would otherwise keep the default font, so topaz here can come only from the missing
    // graphics base.
    GfxBase = nullptr;
    TextAttr attr{};
    FontLayout layout{};
    ComputeFont(screen, &attr, &layout, 0, 0);
    EXPECT_STREQ(attr.ta_Name, "topaz.font") << "without graphics the fallback holds";
}

TEST_F(ComputeFontTest, SpaceWidthOfAFont)
{
    // Without a graphics base set by the program, FontXDim has to get along by itself, and the
    // count below shows that it leaves no library open.
    GfxBase = nullptr;
    char topaz[] = "topaz.font";
    TextAttr attr{topaz, 8, FS_NORMAL, 0};
    EXPECT_EQ(FontXDim(&attr), 8);
    EXPECT_EQ(Testing_OpenLibraryCount(), 0);
}

}  // namespace
