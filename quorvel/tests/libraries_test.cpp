// Library management: the program's libraries are used and never closed
// here; what the module opens itself it closes again, exactly once.
#include <platform/gadtools.h>
#include <platform/testing.h>
#include <quorvel/Libraries.h>

#include <gtest/gtest.h>

namespace {

struct Libraries : ::testing::Test {
    void TearDown() override
    {
        // Closes what a test left open through the module before the count is checked; it must
        // also be harmless when nothing is open.
        CloseLibs();
        Testing_ResetExec();
        EXPECT_EQ(Testing_OpenLibraryCount(), 0);
    }
};

TEST_F(Libraries, TheProgramsOwnLibrariesAreNeitherOpenedNorClosed)
{
    // Bases and interfaces are set by hand, as a program would do it, so the opened flags stay
    // false and CloseLibs has to leave them alone.
    IntuitionBase = reinterpret_cast<struct IntuitionBase*>(OpenLibrary("intuition.library", 50));
    IIntuition = static_cast<IntuitionIFace*>(GetInterface(&IntuitionBase->LibNode, "main", 1, nullptr));
    GfxBase = reinterpret_cast<struct GfxBase*>(OpenLibrary("graphics.library", 50));
    IGraphics = static_cast<GraphicsIFace*>(GetInterface(&GfxBase->LibNode, "main", 1, nullptr));
    GadToolsBase = OpenLibrary("gadtools.library", 50);
    IGadTools = static_cast<GadToolsIFace*>(GetInterface(GadToolsBase, "main", 1, nullptr));
    EXPECT_EQ(checkForLibs(), 1);
    long open = Testing_OpenLibraryCount();
    EXPECT_EQ(OpenLibs(), 0);
    EXPECT_EQ(OpenIntuitionLib(), 0);
    CloseLibs();
    EXPECT_EQ(Testing_OpenLibraryCount(), open);
    EXPECT_NE(IntuitionBase, nullptr);
    EXPECT_FALSE(openedIntuitionLib || openedGraphicsLib || openedGadToolsLib);

    // closeALib also clears the base and interface variables passed to it, which is what
    // checkForLibs then sees.
    closeALib(GadToolsBase, IGadTools);
    closeALib(GfxBase, IGraphics);
    closeALib(IntuitionBase, IIntuition);
    EXPECT_EQ(IntuitionBase, nullptr);
    EXPECT_EQ(IIntuition, nullptr);
    EXPECT_EQ(checkForLibs(), 0);
}

TEST_F(Libraries, WhatTheModuleOpensItClosesAgain)
{
    EXPECT_EQ(OpenIntuitionLib(), 0);
    EXPECT_TRUE(openedIntuitionLib);
    EXPECT_NE(IntuitionBase, nullptr);
    EXPECT_NE(IIntuition, nullptr);
    CloseLibs();
    EXPECT_FALSE(openedIntuitionLib);
    EXPECT_EQ(IntuitionBase, nullptr);
    EXPECT_EQ(IIntuition, nullptr);

    // The second round shows that a close leaves the module ready to open the library again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(openIconLib(), 0);
        EXPECT_EQ(Testing_OpenLibraryCount(), 1);
        closeIconLib();
        // A repeated close must do nothing, or the count would be wrong.
        closeIconLib();
        EXPECT_EQ(Testing_OpenLibraryCount(), 0) << "closed exactly once";
    }
}

TEST_F(Libraries, AMissingLibraryLeavesNothingOpen)
{
    struct Case {
        const char* missing;
        // The code tells which library failed, in opening order. With gadtools.library missing,
        // the two opened before it must be closed again.
        int32 expected;
    } cases[] = {{"intuition.library", -1}, {"graphics.library", -2}, {"gadtools.library", -3}};
    for (const Case& c : cases) {
        Testing_RemoveLibrary(c.missing);
        EXPECT_EQ(OpenLibs(), c.expected) << c.missing;
        EXPECT_EQ(Testing_OpenLibraryCount(), 0) << c.missing;
        EXPECT_EQ(checkForLibs(), 0);
        EXPECT_EQ(IntuitionBase, nullptr);
        // Restores the removed library, so each case lacks just one.
        Testing_ResetExec();
    }
    // Version 49 is too old and gives the same 122 as a library that is missing altogether.
    Testing_SetLibraryVersion("asl.library", 49);
    EXPECT_EQ(openASLLib(), 122);
    closeASLLib();
    Testing_RemoveLibrary("utility.library");
    EXPECT_EQ(openUtilityLib(), 122);
    // OpenLibs succeeds although utility.library is still missing, so it does not depend on it.
    EXPECT_EQ(OpenLibs(), 0);
    EXPECT_EQ(checkForLibs(), 1);
}

}  // namespace
