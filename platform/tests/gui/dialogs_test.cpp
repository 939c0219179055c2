// EasyRequest's numbering and body formatting, the ASL requesters and fonts
// on the headless display.
#include "platform/asl.h"
#include "platform/diskfont.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The display, its script and its dump are shared by the whole process, so each test starts and
// ends with a reset.
struct Dialogs : ::testing::Test {
    void SetUp() override { Testing_ResetDisplay(); }
    void TearDown() override { Testing_ResetDisplay(); }
};

TEST_F(Dialogs, ButtonsAreNumberedRightmostZeroThenFromTheLeft)
{
    // Buttons count from 1 at the left, except the last, which is 0. With three buttons they are
    // 1, 2 and 0, and a single button is the last one and so gives 0. The script may name a button
    // by its label, in either case, or by its number.
    struct Case {
        const char* buttons;
        const char* answer;
        LONG expected;
    } cases[] = {
        {"VIEW CLIP|EDIT CLIP|ABORT", "answer VIEW CLIP", 1},
        {"VIEW CLIP|EDIT CLIP|ABORT", "answer \"edit clip\"", 2},
        {"VIEW CLIP|EDIT CLIP|ABORT", "answer ABORT", 0},
        {"VIEW CLIP|EDIT CLIP|ABORT", "answer 2", 2},
        {"YES|NO", "answer 0", 0},
        {"OKAY", "answer OKAY", 0},
    };
    for (const Case& c : cases) {
        Testing_SetDisplayScript(c.answer);
        EasyStruct request{sizeof(EasyStruct), 0, "Title", "Body", c.buttons, nullptr, nullptr};
        EXPECT_EQ(EasyRequest(nullptr, &request, nullptr), c.expected) << c.buttons << " / " << c.answer;
    }
}

TEST_F(Dialogs, BodyIsFormattedAndShownWithItsAnswer)
{
    // The first %ld takes the value -7 and %% becomes one percent sign. A second %ld has no
    // argument to use and stays as text, as do %q and a percent sign before a blank. Each line of
    // the body gets its own bar in the dump.
    struct Case {
        const char* format;
        const char* shown;
    } cases[] = {
        {"Problem (%ld) with Program.\nSelect 'ABORT' to quit:",
         "  | Problem (-7) with Program.\n  | Select 'ABORT' to quit:"},
        {"100%% sure, code %ld", "  | 100% sure, code -7"},
        {"code %ld then %ld", "  | code -7 then %ld"},
        {"50% of %q", "  | 50% of %q"},
    };
    for (const Case& c : cases) {
        // Resets inside the loop, so the dump holds this case's requester and not a match left by
        // an earlier one.
        Testing_ResetDisplay();
        Testing_SetDisplayScript("answer CONTINUE");
        EasyStruct request{sizeof(EasyStruct), 0, "Program Problem!", c.format, "CONTINUE|ABORT", nullptr, nullptr};
        EXPECT_EQ(EasyRequest(nullptr, &request, nullptr, -7L), 1);
        std::string dump = Testing_DisplayDump();
        // Title and body are searched for as one string, which also checks that the body follows
        // directly below its title.
        EXPECT_NE(dump.find("requester \"Program Problem!\"\n" + std::string(c.shown)), std::string::npos) << dump;
        EXPECT_NE(dump.find("buttons: [CONTINUE] [ABORT]\n  answer: 1 [CONTINUE]"), std::string::npos) << dump;
    }
}

TEST_F(Dialogs, FileRequesterSplitsTheChosenPath)
{
    // The drawer keeps its colon or root slash but loses a separating slash, so /top splits into
    // "/" and "top". After a cancel both fields are empty, even though the requester was opened
    // with RAM: as its initial drawer.
    struct Case {
        const char* answer;
        BOOL confirmed;
        const char* drawer;
        const char* file;
    } cases[] = {
        {"file Work:a.txt", TRUE, "Work:", "a.txt"},
        {"file Work:Docs/a.txt", TRUE, "Work:Docs", "a.txt"},
        {"file \"/tmp/with space/b c\"", TRUE, "/tmp/with space", "b c"},
        {"file /top", TRUE, "/", "top"},
        {"file cancel", FALSE, "", ""},
    };
    for (const Case& c : cases) {
        Testing_SetDisplayScript(c.answer);
        auto* request = static_cast<FileRequester*>(AllocAslRequestTags(ASL_FileRequest, ASLFR_TitleText,
                                                                        "Save Clip to File...", ASLFR_InitialDrawer,
                                                                        "RAM:", ASLFR_InitialPattern, "#?", TAG_DONE));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(AslRequest(request, nullptr), c.confirmed) << c.answer;
        EXPECT_STREQ(request->fr_Drawer, c.drawer) << c.answer;
        EXPECT_STREQ(request->fr_File, c.file) << c.answer;
        FreeAslRequest(request);
    }
    // Checked after the loop, since the dump keeps requesters that have been freed. It shows that
    // the title and initial drawer from the tags reached the display.
    EXPECT_NE(Testing_DisplayDump().find("file requester \"Save Clip to File...\" in \"RAM:\""), std::string::npos);
}

TEST_F(Dialogs, FontAndModeRequestersAnswerFromTheScript)
{
    // The script holds one answer per line, and they are used up in order, so the requests below
    // must follow the same sequence.
    Testing_SetDisplayScript("font Helvetica.font/13\nfont cancel\nmode 0x50001001\nmode cancel\n");
    auto* font = static_cast<FontRequester*>(AllocAslRequest(ASL_FontRequest, nullptr));
    ASSERT_TRUE(AslRequest(font, nullptr));
    EXPECT_STREQ(font->fo_Attr.ta_Name, "Helvetica.font");
    EXPECT_EQ(font->fo_Attr.ta_YSize, 13);
    // The same requester is opened a second time and takes the next script line, the cancel, which
    // makes it return false.
    EXPECT_FALSE(AslRequest(font, nullptr));
    FreeAslRequest(font);

    auto* mode = static_cast<ScreenModeRequester*>(AllocAslRequest(ASL_ScreenModeRequest, nullptr));
    ASSERT_TRUE(AslRequest(mode, nullptr));
    EXPECT_EQ(mode->sm_DisplayID, 0x50001001u);
    // The answer gives just the mode's number; the width is filled in from what the display knows
    // about that mode.
    EXPECT_EQ(mode->sm_DisplayWidth, 640u);
    EXPECT_FALSE(AslRequest(mode, nullptr));
    FreeAslRequest(mode);
}

TEST_F(Dialogs, FontsOpenByNameAndHeightUnlessRemoved)
{
    // The names are arrays and not literals because the font attributes take a pointer to writable
    // text.
    char helvetica[] = "Helvetica.font";
    char unknown[] = "NoSuch.font";
    TextAttr attr{helvetica, 13, FS_NORMAL, FPF_DISKFONT};
    TextFont* font = OpenDiskFont(&attr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->tf_YSize, 13);
    EXPECT_GT(font->tf_XSize, 0);
    EXPECT_STREQ(font->tf_Message.mn_Node.ln_Name, "Helvetica.font");
    CloseFont(font);

    TextAttr missing{unknown, 13, FS_NORMAL, 0};
    EXPECT_EQ(OpenDiskFont(&missing), nullptr);
    Testing_RemoveFont("Helvetica.font");
    // The same attributes opened a font a moment ago, so the removal alone explains this failure.
    EXPECT_EQ(OpenDiskFont(&attr), nullptr);

    IntuiText space{1, 0, JAM1, 0, 0, &attr, const_cast<STRPTR>("  "), nullptr};
    Testing_ResetDisplay();
    LONG one = IntuiTextLength(&space);
    EXPECT_GT(one, 0);
    // The string holds two spaces, so if one is w wide the length must be 2w, which is even
    // whatever the font.
    EXPECT_EQ(one % 2, 0) << "two spaces measure twice one";
}

}  // namespace
