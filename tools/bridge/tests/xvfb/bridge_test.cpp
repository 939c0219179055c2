// The real vorbix-bridge on an X server with xclip as the desktop program on
// the other side, in what is X11's own (16 MiB by INCR and pictures run in the
// table of both backends): text targets, secrets kept out, a history of three
// shared with other writers, a closing program's clipboard kept, an owner that
// never answers, settings changed while it runs, and starting, quitting and
// signals. Skipped (77) without a display, xclip or netpbm.
#include "support/BridgeClips.h"
#include "support/Processes.h"

#include "dos_environment.h"
#include "test_bytes.h"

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

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The window of the bridge on the display, the owner of its instance
// selection (which any program can ask for), or none.
xcb_window_t BridgeWindow()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t window = XCB_NONE;
    if (!xcb_connection_has_error(connection)) {
        const xcb_atom_t instance = Atom(connection, "_VORBIX_BRIDGE_S0");
        auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, instance), nullptr);
        window = owner ? owner->owner : XCB_NONE;
        std::free(owner);
    }
    xcb_disconnect(connection);
    return window;
}

bool BridgeOnDisplay() { return BridgeWindow() != XCB_NONE; }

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
        if (!toolTypes.empty())
            WriteIcon(toolTypes);
        bridge = Running({Program(), "--foreground", "--verbose"});
        ASSERT_TRUE(WaitFor([] { return BridgeOnDisplay(); })) << "the bridge did not start";
    }
    // Starts the bridge with its log read by LogSays.
    void StartLogged(std::vector<std::string> options)
    {
        options.insert(options.begin(), {Program(), "--foreground"});
        bridge = Running(options, {}, true);
        ASSERT_TRUE(WaitFor([] { return BridgeOnDisplay(); })) << "the bridge did not start";
    }
    // Reads the bridge's log until a line holds the text.
    bool LogSays(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline)
            if (bridge.ReadLine(1s).find(text) != std::string::npos)
                return true;
        return false;
    }
    void WriteIcon(std::vector<const char*> toolTypes) { ASSERT_TRUE(WriteBridgeToolTypes(toolTypes)); }
    std::string IconPath() const { return home.Path("home/.config/vorbix/vorbix-bridge.info"); }
    std::string Scratch(const std::string& name) const { return home.Path(name); }
    static std::string Program() { return BinaryDir() + "/tools/bridge/vorbix-bridge"; }
    static std::string Owner() { return BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner"; }

    std::vector<std::uint8_t> Unit(int unit = 0) { return UnitClip(unit); }
    bool WaitForUnitText(const std::string& text, std::chrono::milliseconds patience = 10s)
    {
        return WaitFor([&] { return UnitText() == text; }, patience);
    }
    void WriteUnit(const std::vector<std::uint8_t>& clip, int unit = 0)
    {
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(unit, clip, error)) << error;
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
        {"mime text without charset", "plain \xe2\x82\xac", "text/plain", "plain \xe2\x82\xac"},
        {"latin-1", "caf\xc3\xa9 \xe2\x9c\x93", "STRING", "caf\xe9 ?"},
    };
    for (const Case& test : cases) {
        WriteUnit(clip::TextClipFromUtf8(test.text));
        ASSERT_TRUE(WaitFor([&] { return Paste(test.target).output == test.pasted; })) << test.name;
    }
    const std::vector<std::uint8_t> clip = Unit();
    EXPECT_EQ(Paste("application/x-iff").output, AsText(clip));
    EXPECT_EQ(Paste("TARGETS").output,
              "TARGETS\nTIMESTAMP\nUTF8_STRING\ntext/plain;charset=utf-8\ntext/plain\nSTRING\nTEXT\napplication/x-"
              "iff\n");
}

TEST_F(BridgeProgram, ASecretFromAPasswordManagerIsNotStored)
{
    Start({"CLIPUNIT=0", "HISTORY=0"});  // clip ids count writes only without a history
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

    // Another program's copy into unit 0 moves the history once (the
    // device does it; the bridge only offers the new clip); the same text
    // copied on the desktop then is that clip, not a new one in the history.
    copies.clear();
    WriteUnit(clip::TextClipFromUtf8("five"));
    ASSERT_TRUE(WaitFor([&] { return Paste().output == "five"; }));
    EXPECT_EQ(UnitText(1), "four");
    EXPECT_EQ(UnitText(2), "three");
    Copy("five");
    std::this_thread::sleep_for(300ms);
    Copy("six");
    ASSERT_TRUE(WaitForUnitText("six"));
    EXPECT_EQ(UnitText(1), "five");
    EXPECT_EQ(UnitText(2), "four");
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

TEST_F(BridgeProgram, SettingsChangedBySetApplyToTheRunningBridgeAtOnce)
{
    StartLogged({});
    const Finished set = RunProgram({Program(), "--set", "CLIPUNIT=5", "HISTORY=0"}, {}, 20s, true);
    ASSERT_EQ(set.status, 0) << set.output;
    ASSERT_TRUE(LogSays("settings applied: CLIPUNIT=5 HISTORY=0"));
    Copy("to five");
    ASSERT_TRUE(WaitFor([&] { return UnitText(5) == "to five"; }));
    EXPECT_TRUE(Unit(0).empty());
    copies.clear();
    WriteUnit(clip::TextClipFromUtf8("from five"), 5);
    EXPECT_TRUE(WaitFor([&] { return Paste().output == "from five"; }));

    const Finished refused = RunProgram({Program(), "--set", "CLIPUNIT=250", "HISTORY=10"}, {}, 20s, true);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("reaches past unit 255"), std::string::npos) << refused.output;
    EXPECT_EQ(RunProgram({Program(), "--settings"}).output, "CLIPUNIT=5\nHISTORY=0\nPRIMARY=NO\nMAXSIZE=64M\nSECRETS="
                                                            "SKIP\nREPEATS=MOVE\nSYNC=NO\nSYNCKEEP=20\nPASTE=YES\n");
}

TEST_F(BridgeProgram, AnIconChangedByOtherMeansAppliesAndItsFaultsAreLogged)
{
    StartLogged({});
    // As the Workbench's Information window writes it.
    WriteIcon({"CLIPUNIT=7", "HISTORY=1", "MAXSIZE=lots"});
    ASSERT_TRUE(LogSays("MAXSIZE=lots is not understood"));
    ASSERT_TRUE(LogSays("settings applied: CLIPUNIT=7 HISTORY=1"));
    Copy("to seven");
    ASSERT_TRUE(WaitFor([&] { return UnitText(7) == "to seven"; }));

    // As a text tool leaves it: moved aside, the defaults back in a fresh icon.
    home.WriteFile("edited", "CLIPUNIT=7\nHISTORY=10\n");
    std::filesystem::rename(home.Path("edited"), IconPath());
    ASSERT_TRUE(LogSays("does not read as an icon"));
    ASSERT_TRUE(LogSays("settings applied: CLIPUNIT=0 HISTORY=20"));
    std::ifstream aside(IconPath() + ".bad");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "CLIPUNIT=7\nHISTORY=10\n");
    copies.clear();
    Copy("to zero");
    EXPECT_TRUE(WaitForUnitText("to zero"));
}

TEST_F(BridgeProgram, ADamagedIconAtTheStartIsKeptAsideAndLoggedWithoutVerbose)
{
    home.WriteFile("home/.config/vorbix/vorbix-bridge.info", "HISTORY=10\n");
    StartLogged({});
    EXPECT_TRUE(LogSays("PROGDIR:vorbix-bridge.info does not read as an icon: it is a file that is not a Workbench "
                        "icon (damaged, or edited as text); kept as vorbix-bridge.info.bad, the defaults are used"));
    EXPECT_TRUE(std::filesystem::exists(IconPath() + ".bad"));
    EXPECT_EQ(RunProgram({Program(), "--settings"}).output, "CLIPUNIT=0\nHISTORY=20\nPRIMARY=NO\nMAXSIZE=64M\nSECRETS="
                                                            "SKIP\nREPEATS=MOVE\nSYNC=NO\nSYNCKEEP=20\nPASTE=YES\n");
}

TEST_F(BridgeProgram, ARequestNamingTheBridgesOwnWindowCannotStopIt)
{
    Start();
    const std::string large = SampleText(300 * 1024);  // answered by INCR
    WriteUnit(clip::TextClipFromUtf8(large));
    ASSERT_TRUE(WaitFor([&] { return Paste().output == large; }));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_convert_selection(connection, BridgeWindow(), Atom(connection, "CLIPBOARD"), Atom(connection, "UTF8_STRING"),
                          Atom(connection, "_VORBIX_TEST_PROPERTY"), XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::this_thread::sleep_for(3s);  // past the time a transfer may wait
    xcb_disconnect(connection);

    // Both ways still work, and SIGTERM still ends it (in TearDown).
    WriteUnit(clip::TextClipFromUtf8("written after"));
    EXPECT_TRUE(WaitFor([&] { return Paste().output == "written after"; }));
    Copy("copied after");
    EXPECT_TRUE(WaitForUnitText("copied after"));
}

TEST_F(BridgeProgram, ADamagedIffFromTheDesktopIsNotStored)
{
    Start();
    Copy("before");
    ASSERT_TRUE(WaitForUnitText("before"));
    const clip::ClipId before = clip::CurrentClipId(0).value_or(0);
    // A FORM FTXT that claims 1,000 bytes and holds 26.
    Copy("FORM" + testbytes::Long(1000) + "FTXTCHRS" + testbytes::Long(6) + "abcdef", "application/x-iff");
    std::this_thread::sleep_for(500ms);
    Copy("after");
    ASSERT_TRUE(WaitForUnitText("after"));
    EXPECT_EQ(clip::CurrentClipId(0).value_or(0), before + 1) << "one write only";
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
