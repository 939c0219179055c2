// The real vorbix-bridge on an X server with xclip as the desktop program on
// the other side, in what is X11's own (pictures and 16 MiB by INCR run in
// the table of both backends): text targets, secrets kept out, a history of
// three, a closing program's clipboard kept, an owner that never answers, and
// starting, quitting and signals. Skipped (77) without a display, xclip or
// netpbm.
#include "support/BridgeClips.h"
#include "support/Processes.h"

#include "dos_environment.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <xcb/xcb.h>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Whether a bridge holds the display's instance selection.
bool BridgeOnDisplay()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_VORBIX_BRIDGE_S0";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        auto* owner =
            atom ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
                 : nullptr;
        owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

class BridgeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !HasProgram("xclip") || !HasProgram("ilbmtoppm") || !HasProgram("pnmtopng")) {
            std::fprintf(stderr, "skipped: needs DISPLAY, xclip and netpbm\n");
            std::exit(77);
        }
        ASSERT_FALSE(BridgeOnDisplay()) << "another bridge runs on the display";
    }
    void TearDown() override
    {
        if (bridge.pid() > 0 && bridge.alive()) {
            EXPECT_EQ(bridge.Stop(SIGTERM), 0) << "SIGTERM ends the bridge cleanly";
        }
    }

    // Starts the bridge with the tool types (the defaults when none).
    void Start(std::vector<const char*> toolTypes = {})
    {
        if (!toolTypes.empty()) {
            ASSERT_TRUE(WriteBridgeToolTypes(toolTypes));
        }
        bridge = Running({Program(), "--foreground", "--verbose"});
        ASSERT_TRUE(WaitFor([] { return BridgeOnDisplay(); })) << "the bridge did not start";
    }
    static std::string Program() { return BinaryDir() + "/tools/bridge/vorbix-bridge"; }
    static std::string Owner() { return BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner"; }

    std::vector<std::uint8_t> Unit(int unit = 0) { return UnitClip(unit); }
    bool WaitForUnitText(const std::string& text, std::chrono::milliseconds patience = 10s)
    {
        return WaitFor([&] { return UnitText() == text; }, patience);
    }
    void WriteUnit(const std::vector<std::uint8_t>& clip)
    {
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(0, clip, error)) << error;
    }
    // A copy by xclip, which stays until another program owns CLIPBOARD.
    void Copy(const std::string& text, const std::string& target = "UTF8_STRING")
    {
        copies.emplace_back(std::vector<std::string>{"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target},
                            text);
    }
    Finished Paste(const std::string& target = "UTF8_STRING")
    {
        return RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", target});
    }

    dostest::ScratchHome home;
    Running bridge;
    std::vector<Running> copies;
};

TEST_F(BridgeProgram, TextFromTheDesktopBecomesAnFtxtClip)
{
    Start();
    const std::string text = "h\xc3\xa9llo \xe2\x9c\x93";
    Copy(text);
    ASSERT_TRUE(WaitForUnitText(text)) << "got: " << UnitText();
    const std::string clip = AsText(Unit());
    EXPECT_NE(clip.find(std::string("CHRS\0\0\0\x07h\xe9llo ?", 15)), std::string::npos);
    EXPECT_NE(clip.find("UTF8"), std::string::npos);
    // The bridge's own write is not offered back: xclip still owns CLIPBOARD.
    EXPECT_TRUE(copies.back().alive());
}

TEST_F(BridgeProgram, AUnitClipPastesOnTheDesktopExactly)
{
    Start();
    struct Case {
        const char* name;
        std::string text;
        const char* target;
        std::string pasted;
    } cases[] = {
        {"utf-8", "h\xc3\xa9llo \xe2\x9c\x93\n\ttab\r\n", "UTF8_STRING", "h\xc3\xa9llo \xe2\x9c\x93\n\ttab\r\n"},
        {"mime text", "plain \xc3\xa9", "text/plain;charset=utf-8", "plain \xc3\xa9"},
        {"latin-1", "caf\xc3\xa9 \xe2\x9c\x93", "STRING", "caf\xe9 ?"},
    };
    for (const Case& test : cases) {
        WriteUnit(clip::TextClipFromUtf8(test.text));
        ASSERT_TRUE(WaitFor([&] { return Paste(test.target).output == test.pasted; })) << test.name;
    }
    const std::vector<std::uint8_t> clip = Unit();
    EXPECT_EQ(Paste("application/x-iff").output, AsText(clip));
    EXPECT_EQ(Paste("TARGETS").output,
              "TARGETS\nTIMESTAMP\nUTF8_STRING\ntext/plain;charset=utf-8\nSTRING\nTEXT\napplication/x-iff\n");
}

TEST_F(BridgeProgram, ASecretFromAPasswordManagerIsNotStored)
{
    Start();
    Copy("before");
    ASSERT_TRUE(WaitForUnitText("before"));
    const clip::ClipId before = clip::CurrentClipId(0).value_or(0);
    Running secret({Owner(), "offer", "hunter2", "secret"});
    ASSERT_EQ(secret.ReadLine(5s), "owning");
    // A later copy arrives; the secret before it never did.
    Copy("after");
    ASSERT_TRUE(WaitForUnitText("after"));
    EXPECT_EQ(clip::CurrentClipId(0).value_or(0), before + 1) << "one write only";

    Running plain({Owner(), "offer", "no secret", "plain"});
    ASSERT_EQ(plain.ReadLine(5s), "owning");
    EXPECT_TRUE(WaitForUnitText("no secret"));
}

TEST_F(BridgeProgram, AHistoryOfThreeKeepsTheLastThreeCopiesNewestFirst)
{
    Start({"CLIPUNIT=0", "HISTORY=3"});
    for (const char* text : {"one", "two", "three", "four"}) {
        Copy(text);
        ASSERT_TRUE(WaitForUnitText(text)) << text;
    }
    Copy("four");  // the same again is kept once
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(UnitText(0), "four");
    EXPECT_EQ(UnitText(1), "three");
    EXPECT_EQ(UnitText(2), "two");
    EXPECT_TRUE(Unit(3).empty());

    // Another program replaces unit 0; the same text copied on the desktop
    // then is that clip, not a new one in the history.
    copies.clear();
    WriteUnit(clip::TextClipFromUtf8("five"));
    ASSERT_TRUE(WaitFor([&] { return Paste().output == "five"; }));
    Copy("five");
    std::this_thread::sleep_for(300ms);
    Copy("six");
    ASSERT_TRUE(WaitForUnitText("six"));
    EXPECT_EQ(UnitText(1), "five");
    EXPECT_EQ(UnitText(2), "three");
}

TEST_F(BridgeProgram, WhatAClosingProgramHandedOverStillPastes)
{
    Start();
    Finished closing = RunProgram({Owner(), "save", "kept after exit"});
    EXPECT_EQ(closing.status, 0);
    EXPECT_EQ(closing.output, "owning\nsaved\n");
    EXPECT_EQ(UnitText(), "kept after exit");
    EXPECT_TRUE(WaitFor([&] { return Paste().output == "kept after exit"; }));
}

TEST_F(BridgeProgram, AnOwnerThatNeverAnswersDoesNotStopTheBridge)
{
    Start();
    Running silent({Owner(), "silent"});
    ASSERT_EQ(silent.ReadLine(5s), "owning");
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(bridge.alive());
    Copy("still here");
    EXPECT_TRUE(WaitForUnitText("still here", 3s));
}

TEST_F(BridgeProgram, OneRunsPerDisplayAndQuitEndsIt)
{
    Start();
    Finished second = RunProgram({Program(), "--foreground"});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(bridge.alive());
    EXPECT_EQ(RunProgram({Program(), "--quit"}).status, 0);
    EXPECT_EQ(bridge.Wait(5s), 0);
    EXPECT_FALSE(BridgeOnDisplay());
    EXPECT_EQ(RunProgram({Program(), "--quit"}).status, 0) << "none runs: nothing to do";
    EXPECT_EQ(RunProgram({Program(), "--bogus"}).status, 64);
}

}  // namespace
