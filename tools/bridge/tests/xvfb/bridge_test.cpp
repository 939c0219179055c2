// The real vorbix-bridge on an X server with xclip as the desktop program on
// the other side: text and pictures both ways, 16 MiB by INCR, secrets kept
// out, a history of three, a closing program's clipboard kept, an owner that
// never answers, settings changed while it runs, and starting, quitting and
// signals. Skipped (77) without a
// display, xclip or netpbm.
#include "support/Processes.h"

#include "dos_environment.h"

#include <clip/Conversions.h>
#include <clip/Units.h>
#include <platform/icon.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <xcb/xcb.h>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;

std::string Text(std::size_t size)
{
    std::string text;
    for (std::size_t index = 0; text.size() < size; ++index)
        text += "row " + std::to_string(index) + " ✓ héllo\n";
    text.resize(size);
    return text;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
clip::Bytes AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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
    void WriteIcon(std::vector<const char*> toolTypes)
    {
        toolTypes.push_back(nullptr);
        DiskObject* icon = GetDefDiskObject(WBTOOL);
        icon->do_ToolTypes = const_cast<STRPTR*>(toolTypes.data());
        ASSERT_TRUE(PutDiskObject("PROGDIR:vorbix-bridge", icon));
        FreeDiskObject(icon);
    }
    std::string IconPath() const { return home.Path("home/.config/vorbix/vorbix-bridge.info"); }
    static std::string Program() { return BinaryDir() + "/tools/bridge/vorbix-bridge"; }
    static std::string Owner() { return BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner"; }

    std::vector<std::uint8_t> Unit(int unit = 0)
    {
        std::string error;
        std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, 256 << 20, error);
        return clip ? clip->bytes : std::vector<std::uint8_t>();
    }
    std::string UnitText(int unit = 0)
    {
        std::string error;
        const std::vector<std::uint8_t> clip = Unit(unit);
        return clip::Utf8FromTextClip(clip, error).value_or("");
    }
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
    std::string Scratch(const std::string& name) const { return home.Path(name); }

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

TEST_F(BridgeProgram, PicturesGoBothWaysWithTheirPixels)
{
    Start();
    const std::string ppm =
        "P6\n3 2\n255\n" + std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff\0\0\0\x80\x80\x80", 18);
    std::ofstream(Scratch("picture.ppm"), std::ios::binary) << ppm;
    const Finished png = RunProgram({"pnmtopng", Scratch("picture.ppm")});
    ASSERT_EQ(png.status, 0);
    Copy(png.output, "image/png");
    ASSERT_TRUE(WaitFor([&] { return clip::IsPictureClip(Unit()); })) << "no picture in unit 0";
    std::ofstream(Scratch("unit.ilbm"), std::ios::binary) << AsText(Unit());
    EXPECT_EQ(RunProgram({"ilbmtoppm", Scratch("unit.ilbm")}).output, ppm);

    // And back: a picture clip written by another program pastes as PNG.
    copies.clear();
    std::string error;
    std::optional<clip::IlbmResult> picture = clip::IlbmFromPng(AsBytes(png.output), {}, error);
    ASSERT_TRUE(picture) << error;
    picture->ilbm.back() ^= 0;  // the same picture, a new write
    WriteUnit(picture->ilbm);
    Finished pasted;
    ASSERT_TRUE(WaitFor([&] { return (pasted = Paste("image/png")).status == 0; }));
    std::ofstream(Scratch("pasted.png"), std::ios::binary) << pasted.output;
    EXPECT_EQ(RunProgram({"pngtopnm", Scratch("pasted.png")}).output, ppm);
}

TEST_F(BridgeProgram, SixteenMebibytesGoBothWays)
{
    Start();
    const std::string text = Text(16 << 20);
    Copy(text);
    ASSERT_TRUE(WaitFor([&] { return Unit().size() > text.size(); }, 30s));
    EXPECT_TRUE(UnitText() == text);

    copies.clear();
    WriteUnit(clip::TextClipFromUtf8(text + "!"));
    Finished pasted;
    ASSERT_TRUE(WaitFor([&] { return (pasted = Paste()).output.size() == text.size() + 1; }, 30s));
    EXPECT_TRUE(pasted.output == text + "!");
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
    EXPECT_EQ(RunProgram({Program(), "--settings"}).output,
              "CLIPUNIT=5\nHISTORY=0\nPRIMARY=NO\nMAXSIZE=64M\nSECRETS=SKIP\n");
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
    EXPECT_EQ(RunProgram({Program(), "--settings"}).output,
              "CLIPUNIT=0\nHISTORY=20\nPRIMARY=NO\nMAXSIZE=64M\nSECRETS=SKIP\n");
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
