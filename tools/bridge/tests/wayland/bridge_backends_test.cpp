// The real vorbix-bridge against each desktop it serves, one table of cases
// run on both backends where the case exists on both: X11 with xclip (on
// the display of the test run) and Wayland with wl-copy and wl-paste (on a
// headless sway of the test's own). A backend whose desktop or programs are
// missing is skipped.
#include "support/BridgeClips.h"
#include "support/Processes.h"
#include "support/Sway.h"

#include "dos_environment.h"

#include <clip/Conversions.h>
#include <clip/Formats.h>
#include <clip/Units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;

std::string BridgeProgram() { return BinaryDir() + "/tools/bridge/vorbix-bridge"; }

// The desktop programs of one backend.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual std::string Backend() const = 0;
    // The bridge's --backend for it.
    virtual std::string BridgeBackend() const { return Backend(); }
    // Empty when the desktop is there, else why it is not.
    virtual std::string Missing() = 0;
    // A copy that stays until another program takes the selection.
    virtual Running Copy(const std::string& data, const std::string& type, bool primary = false) = 0;
    virtual std::vector<std::string> PasteCommand(const std::string& type, bool primary = false) = 0;
    virtual std::string TextType() const = 0;
    // A copy that serves one paste and ends; empty when the desktop has none.
    virtual std::optional<Running> CopyOnce(const std::string& text) = 0;
    // A program offering text with a password manager's hint, and one that
    // never sends what it offers.
    virtual Running OfferWithHint(const std::string& text, const std::string& hint) = 0;
    virtual Running Silent() = 0;
    // A program that sends its text a little at a time for as long as it is
    // read, also once another copy replaced it: it prints "sending" when
    // asked and "reader gone" when its reader closed the pipe. Empty where
    // the reader cannot close (on X11 an old answer is read away).
    virtual std::optional<Running> Trickle() { return std::nullopt; }
    // A program offering several formats in that order, each with its value:
    // the bytes, @FILE for a file's, -trickle for a little at a time without end.
    using Formats = std::vector<std::pair<std::string, std::string>>;
    virtual Running OfferFormats(const Formats& formats) = 0;
    // A program offering text that answers every request 1.5 s late.
    virtual Running SlowOffer(const std::string& text) = 0;
    // A program that asks count times for CLIPBOARD as text and never reads
    // what it asked for; empty when the desktop has no such program.
    virtual std::optional<Running> HoardPastes(int) { return std::nullopt; }
    // A program that offers text under count more made-up types; empty when
    // the desktop has no such program.
    virtual std::optional<Running> FloodOfTypes(const std::string&, int) { return std::nullopt; }
    // Ends the desktop's server at once, as a crash would; false when the
    // case is tested elsewhere.
    virtual bool KillServer() { return false; }
    // Ends the clipboard devices of the seat (and the seat too, when asked);
    // false when the desktop cannot do it on demand.
    virtual bool EndDevices(bool) { return false; }
};

std::vector<std::string> FormatsCommand(const std::string& program, const Desktop::Formats& formats)
{
    std::vector<std::string> command = {program, "formats"};
    for (const auto& [type, value] : formats)
        command.insert(command.end(), {type, value});
    return command;
}

class X11Desktop final : public Desktop {
public:
    std::string Backend() const override { return "x11"; }
    std::string Missing() override
    {
        return std::getenv("DISPLAY") && HasProgram("xclip") ? "" : "needs DISPLAY and xclip";
    }
    Running Copy(const std::string& data, const std::string& type, bool primary) override
    {
        return Running({"xclip", "-quiet", "-i", "-selection", primary ? "primary" : "clipboard", "-t", type}, data);
    }
    std::vector<std::string> PasteCommand(const std::string& type, bool primary) override
    {
        return {"xclip", "-o", "-selection", primary ? "primary" : "clipboard", "-t", type};
    }
    std::string TextType() const override { return "UTF8_STRING"; }
    std::optional<Running> CopyOnce(const std::string&) override { return std::nullopt; }
    Running OfferWithHint(const std::string& text, const std::string& hint) override
    {
        return Running({Owner(), "offer", text, hint});
    }
    Running Silent() override { return Running({Owner(), "silent"}); }
    Running OfferFormats(const Formats& formats) override { return Running(FormatsCommand(Owner(), formats)); }
    Running SlowOffer(const std::string& text) override { return Running({Owner(), "slow", text}); }

private:
    static std::string Owner() { return BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner"; }
};

// A Wayland desktop whose hostile and slow owners are the tests' own
// data-control program.
class SourceDesktop : public Desktop {
public:
    Running OfferWithHint(const std::string& text, const std::string& hint) override
    {
        return Running({Source(), "offer", text, hint});
    }
    Running Silent() override { return Running({Source(), "silent"}); }
    std::optional<Running> Trickle() override { return Running({Source(), "trickle"}); }
    Running OfferFormats(const Formats& formats) override { return Running(FormatsCommand(Source(), formats)); }
    Running SlowOffer(const std::string& text) override { return Running({Source(), "slow", text}); }
    std::optional<Running> HoardPastes(int count) override
    {
        return Running({Source(), "hoard", TextType(), std::to_string(count)});
    }
    std::optional<Running> FloodOfTypes(const std::string& text, int count) override
    {
        return Running({Source(), "flood", text, std::to_string(count)});
    }

protected:
    static std::string Source() { return BinaryDir() + "/tools/bridge/vorbix-bridge-test-source"; }
};

class WaylandDesktop final : public SourceDesktop {
public:
    std::string Backend() const override { return "wayland"; }
    std::string Missing() override
    {
        if (!HasProgram("sway") || !HasProgram("wl-copy"))
            return "needs sway and wl-clipboard";
        sway.emplace();
        if (sway->Socket().empty())
            return "sway did not start";
        display.emplace("WAYLAND_DISPLAY", sway->Socket());
        return {};
    }
    Running Copy(const std::string& data, const std::string& type, bool primary) override
    {
        std::vector<std::string> command = {"wl-copy", "--foreground", "-t", type};
        if (primary)
            command.push_back("--primary");
        return Running(command, data);
    }
    std::vector<std::string> PasteCommand(const std::string& type, bool primary) override
    {
        std::vector<std::string> command = {"wl-paste", "-n", "-t", type};
        if (primary)
            command.push_back("--primary");
        return command;
    }
    std::string TextType() const override { return "text/plain;charset=utf-8"; }
    std::optional<Running> CopyOnce(const std::string& text) override
    {
        return Running({"wl-copy", "--foreground", "-o", "-t", TextType()}, text);
    }
    bool KillServer() override
    {
        sway->Kill();
        return true;
    }

private:
    std::optional<Sway> sway;
    std::optional<dostest::EnvironmentVariable> display;
};

// The ext-data-control-v1 path, which no compositor of Debian 12 offers: a
// small compositor of the tests with only that protocol, and the tests'
// own data-control program for copying and pasting.
class ExtDesktop final : public SourceDesktop {
public:
    std::string Backend() const override { return "ext"; }
    std::string BridgeBackend() const override { return "wayland"; }
    std::string Missing() override
    {
        const std::string runtime = directory.path;
        compositor =
            Running({"env", "XDG_RUNTIME_DIR=" + runtime, BinaryDir() + "/tools/bridge/vorbix-bridge-test-compositor"});
        const std::string socket = compositor.ReadLine(10s);
        if (socket.empty())
            return "the test compositor did not start";
        display.emplace("WAYLAND_DISPLAY", runtime + "/" + socket);
        return {};
    }
    Running Copy(const std::string& data, const std::string& type, bool primary) override
    {
        return Running({Source(), "copy", type, primary ? "primary" : "clipboard"}, data);
    }
    std::vector<std::string> PasteCommand(const std::string& type, bool primary) override
    {
        return {Source(), "paste", type, primary ? "primary" : "clipboard"};
    }
    std::string TextType() const override { return "text/plain;charset=utf-8"; }
    std::optional<Running> CopyOnce(const std::string& text) override
    {
        return Running({Source(), "copy", TextType(), "once"}, text);
    }
    bool KillServer() override
    {
        compositor.Stop(SIGKILL);
        return true;
    }
    bool EndDevices(bool seatToo) override { return kill(compositor.pid(), seatToo ? SIGUSR2 : SIGUSR1) == 0; }

private:
    dostest::TemporaryDirectory directory;
    Running compositor;
    std::optional<dostest::EnvironmentVariable> display;
};

std::unique_ptr<Desktop> MakeDesktop(const std::string& backend)
{
    if (backend == "x11")
        return std::make_unique<X11Desktop>();
    if (backend == "ext")
        return std::make_unique<ExtDesktop>();
    return std::make_unique<WaylandDesktop>();
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
clip::Bytes AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string Unicode = "h\xc3\xa9llo \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\n\ttab";

class BridgeOnADesktop : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        desktop = MakeDesktop(GetParam());
        if (const std::string missing = desktop->Missing(); !missing.empty())
            GTEST_SKIP() << missing;
    }
    void TearDown() override
    {
        copies.clear();
        if (bridge.pid() > 0 && bridge.alive()) {
            EXPECT_EQ(bridge.Stop(SIGTERM), 0) << "SIGTERM ends the bridge cleanly";
        }
    }

    // Starts the bridge with the tool types (the defaults when none), its
    // log on its standard output, and at most that many open descriptors.
    void Start(std::vector<const char*> toolTypes = {}, int descriptors = 1024)
    {
        if (!toolTypes.empty()) {
            ASSERT_TRUE(WriteBridgeToolTypes(toolTypes));
        }
        bridge = Running({"sh", "-c", "ulimit -n " + std::to_string(descriptors) + " && exec \"$0\" \"$@\" 2>&1",
                          BridgeProgram(), "--foreground", "--verbose", "--backend", desktop->BridgeBackend()});
        ASSERT_TRUE(AwaitLine({"bridging unit"})) << "the bridge did not start";
    }
    // Reads the bridge's log until a line holds one of the texts.
    bool AwaitLine(std::vector<std::string> texts, std::chrono::milliseconds patience = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string line = bridge.ReadLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
            for (const std::string& text : texts)
                if (line.find(text) != std::string::npos)
                    return true;
        }
        return false;
    }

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
    void Copy(const std::string& data, const std::string& type = {}, bool primary = false)
    {
        copies.push_back(desktop->Copy(data, type.empty() ? desktop->TextType() : type, primary));
    }
    Finished Paste(const std::string& type = {}, bool primary = false)
    {
        return RunProgram(desktop->PasteCommand(type.empty() ? desktop->TextType() : type, primary));
    }
    bool WaitForPaste(const std::string& expected, const std::string& type = {},
                      std::chrono::milliseconds patience = 10s)
    {
        return WaitFor([&] { return Paste(type).output == expected; }, patience);
    }
    std::string Scratch(const std::string& name) const { return home.Path(name); }
    // With a copy in unit 0, the desktop goes (false: it cannot go that way
    // on demand): the bridge ends with a line and status 0, the unit intact.
    void ExpectAnEndThatKeepsTheUnit(const std::function<bool(Desktop&)>& end)
    {
        Start();
        Copy(Unicode);
        ASSERT_TRUE(WaitForUnitText(Unicode));
        copies.clear();
        if (!end(*desktop))
            GTEST_SKIP() << "this desktop does not go that way on demand (the X server's end has a test of its own)";
        EXPECT_TRUE(AwaitLine({"went away"}));
        EXPECT_EQ(bridge.Wait(10s), 0);
        EXPECT_EQ(UnitText(), Unicode);
    }

    dostest::ScratchHome home;
    std::unique_ptr<Desktop> desktop;
    Running bridge;
    std::vector<Running> copies;
};

TEST_P(BridgeOnADesktop, TextBeyondLatin1GoesBothWays)
{
    Start();
    Copy(Unicode);
    ASSERT_TRUE(WaitForUnitText(Unicode)) << "got: " << UnitText();
    EXPECT_TRUE(copies.back().alive()) << "the bridge's own write is not offered back";

    copies.clear();
    WriteUnit(clip::TextClipFromUtf8(Unicode + "!"));
    EXPECT_TRUE(WaitForPaste(Unicode + "!"));
    const std::vector<std::uint8_t> clip = Unit();
    EXPECT_EQ(Paste("application/x-iff").output, AsText(clip));
}

TEST_P(BridgeOnADesktop, PicturesGoBothWaysWithTheirPixels)
{
    if (!HasProgram("pnmtopng") || !HasProgram("ilbmtoppm"))
        GTEST_SKIP() << "needs netpbm";
    Start();
    const std::string ppm = SamplePpm();
    std::ofstream(Scratch("picture.ppm"), std::ios::binary) << ppm;
    const Finished png = RunProgram({"pnmtopng", Scratch("picture.ppm")});
    ASSERT_EQ(png.status, 0);
    Copy(png.output, "image/png");
    ASSERT_TRUE(WaitFor([&] { return clip::IsPictureClip(Unit()); })) << "no picture in unit 0";
    std::ofstream(Scratch("unit.ilbm"), std::ios::binary) << AsText(Unit());
    EXPECT_EQ(RunProgram({"ilbmtoppm", Scratch("unit.ilbm")}).output, ppm);

    // Once the copying program has gone, the bridge gives the PNG it came as.
    copies.clear();
    Finished same;
    ASSERT_TRUE(WaitFor([&] { return (same = Paste("image/png")).status == 0 && !same.output.empty(); }));
    EXPECT_EQ(same.output, png.output);

    // And back: a picture clip written by another program pastes as PNG.
    WriteUnit(Unit());  // the same picture, a new write
    Finished pasted;
    ASSERT_TRUE(WaitFor([&] { return (pasted = Paste("image/png")).status == 0 && !pasted.output.empty(); }));
    std::ofstream(Scratch("pasted.png"), std::ios::binary) << pasted.output;
    EXPECT_EQ(RunProgram({"pngtopnm", Scratch("pasted.png")}).output, ppm);

    // The PNG made for a picture is never given for the picture after it.
    const std::string other = "P6\n1 1\n255\n\x12\x34\x56";
    std::ofstream(Scratch("other.ppm"), std::ios::binary) << other;
    std::string error;
    const std::optional<clip::IlbmResult> picture =
        clip::IlbmFromPng(AsBytes(RunProgram({"pnmtopng", Scratch("other.ppm")}).output), {}, error);
    ASSERT_TRUE(picture) << error;
    WriteUnit(picture->ilbm);
    ASSERT_TRUE(WaitFor([&] {
        std::ofstream(Scratch("pasted.png"), std::ios::binary) << Paste("image/png").output;
        return RunProgram({"pngtopnm", Scratch("pasted.png")}).output == other;
    }));
}

TEST_P(BridgeOnADesktop, SixteenMebibytesGoBothWays)
{
    Start();
    const std::string text = SampleText(16 << 20);
    Copy(text);
    ASSERT_TRUE(WaitFor([&] { return Unit().size() > text.size(); }, 30s));
    EXPECT_TRUE(UnitText() == text);

    copies.clear();
    WriteUnit(clip::TextClipFromUtf8(text + "!"));
    Finished pasted;
    ASSERT_TRUE(WaitFor([&] { return (pasted = Paste()).output.size() == text.size() + 1; }, 30s));
    EXPECT_TRUE(pasted.output == text + "!");
}

// A listed password manager's hint that says "secret" (white space around
// it aside), or that cannot be read, keeps the copy out of the unit; once
// that program goes, the older clip is not offered in its place.
TEST_P(BridgeOnADesktop, ASecretOfferIsNotStoredNorReplacedByTheClipBefore)
{
    Start();
    const struct {
        const char* hint;
        bool secret;
    } cases[] = {{"secret", true},  {"secret\n", true}, {" secret ", true},
                 {"-refuse", true}, {"-silent", true},  {"plain", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.hint);
        const std::string before = std::string("before ") + test.hint;
        Copy(before);
        ASSERT_TRUE(WaitForUnitText(before));
        const clip::ClipId id = clip::CurrentClipId(0).value_or(0);
        Running offer = desktop->OfferWithHint("hunter2", test.hint);
        ASSERT_EQ(offer.ReadLine(5s), "owning");
        if (!test.secret) {
            EXPECT_TRUE(WaitForUnitText("hunter2"));
            EXPECT_EQ(UnitText(1), before);
            continue;
        }
        ASSERT_TRUE(AwaitLine({"is not stored"}));
        EXPECT_EQ(UnitText(), before);
        EXPECT_EQ(clip::CurrentClipId(0).value_or(0), id);
        offer.Stop(SIGTERM);
        ASSERT_TRUE(AwaitLine({"stays empty"}));
        EXPECT_EQ(Paste().output, "") << "the clip before the secret is not offered";
    }
}

// An owner that answers with nothing made no copy: the unit and the history
// stay as they were, and the clip before it is not offered once it goes.
TEST_P(BridgeOnADesktop, AnEmptyAnswerIsNoCopy)
{
    Start({"CLIPUNIT=0", "HISTORY=3"});
    Copy("before");
    ASSERT_TRUE(WaitForUnitText("before"));
    const clip::ClipId id = clip::CurrentClipId(0).value_or(0);
    Copy("");
    ASSERT_TRUE(AwaitLine({"gave nothing"}));
    EXPECT_EQ(UnitText(), "before");
    EXPECT_EQ(clip::CurrentClipId(0).value_or(0), id);
    EXPECT_TRUE(Unit(1).empty()) << "the history did not move";
    copies.clear();
    ASSERT_TRUE(AwaitLine({"stays empty"}));
    EXPECT_EQ(Paste().output, "");
}

TEST_P(BridgeOnADesktop, ASourceThatNeverSendsHoldsNothingUp)
{
    Start();
    Running silent = desktop->Silent();
    ASSERT_EQ(silent.ReadLine(5s), "owning");
    Copy("before the silent one's end");  // while its fetch waits
    EXPECT_TRUE(WaitForUnitText("before the silent one's end"));
    silent = desktop->Silent();
    ASSERT_EQ(silent.ReadLine(5s), "owning");
    // Given up: on X11 already when asked what it offers.
    ASSERT_TRUE(AwaitLine({"was not taken", "did not say what it offers"})) << "the fetch is given up";
    Copy("after it");
    EXPECT_TRUE(WaitForUnitText("after it"));
}

std::vector<std::string> KeptTypes(const std::vector<std::uint8_t>& clip)
{
    std::vector<std::string> types;
    for (const clip::KeptFormat& format : clip::KeptFormats(clip))
        types.push_back(format.type);
    return types;
}

std::string FixturePath(const std::string& name)
{
    return std::string(std::getenv("VORBIX_TEST_SOURCE_DIR")) + "/cliplib/tests/fixtures/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A copy of several formats whose program then quits: the unit's clip is
// still FTXT or ILBM as every reader knows it, keeps each format but the
// text the clip's own text gives back, and gives each back byte for byte.
TEST_P(BridgeOnADesktop, EveryFormatOfACopyComesBackAfterItsProgramQuit)
{
    if (!HasProgram("ilbmtoppm"))
        GTEST_SKIP() << "needs netpbm";
    Start();
    const std::string text = desktop->TextType();
    const std::string jpeg = ReadFile(FixturePath("photo.jpg"));
    ASSERT_FALSE(jpeg.empty());
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> formats;  // in the owner's order
        std::vector<std::string> kept;
        std::string clipText;  // empty for a picture
    } cases[] = {
        {"a web page's text",
         {{"text/html", "<p>Caf\xc3\xa9 <b>bold</b></p>"}, {text, "Caf\xc3\xa9 bold"}},
         {"text/html"},
         "Caf\xc3\xa9 bold"},
        {"copied files",
         {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.txt"},
          {"text/uri-list", "file:///tmp/a%20b.txt\r\n"},
          {text, "/tmp/a b.txt"}},
         {"x-special/gnome-copied-files", "text/uri-list"},
         "/tmp/a b.txt"},
        {"a photograph alone", {{"image/jpeg", jpeg}}, {"image/jpeg"}, ""},
        {"a program's own type",
         {{"application/x-vorbix-test", std::string("own\0\x01\xff bytes", 12)}, {text, "own"}},
         {"application/x-vorbix-test"},
         "own"},
    };
    int file = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Desktop::Formats files;
        for (const auto& [type, bytes] : test.formats) {
            const std::string path = Scratch("format" + std::to_string(file++));
            std::ofstream(path, std::ios::binary) << bytes;
            files.emplace_back(type, "@" + path);
        }
        Running owner = desktop->OfferFormats(files);
        ASSERT_EQ(owner.ReadLine(5s), "owning");
        ASSERT_TRUE(WaitFor([&] { return KeptTypes(Unit()) == test.kept; })) << "kept: " << KeptTypes(Unit()).size();
        const std::vector<std::uint8_t> clip = Unit();
        if (test.clipText.empty()) {
            std::ofstream(Scratch("unit.ilbm"), std::ios::binary) << AsText(clip);
            const Finished picture = RunProgram({"ilbmtoppm", Scratch("unit.ilbm")});
            EXPECT_EQ(picture.status, 0);
            EXPECT_EQ(picture.output.rfind("P6\n", 0), 0u);
        } else {
            EXPECT_EQ(UnitText(), test.clipText);
        }

        owner.Stop(SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return Paste("application/x-iff").output == AsText(clip); }));
        for (const auto& [type, bytes] : test.formats) {
            if (std::find(test.kept.begin(), test.kept.end(), type) != test.kept.end()) {
                EXPECT_EQ(Paste(type).output, bytes) << type;
            }
        }
        if (!test.clipText.empty())
            EXPECT_EQ(Paste().output, test.clipText);
        else
            EXPECT_EQ(Paste("image/png").output.rfind("\x89PNG", 0), 0u) << "a picture is also a PNG";
    }
}

// At most as many formats as a copy keeps, with the text among them.
constexpr std::size_t MostFormats = 32;

// One copy keeps at most MostFormats formats, within MAXSIZE in all, and a
// format that takes too long is left out while the others are kept; a copy
// whose own text is past MAXSIZE is no copy.
TEST_P(BridgeOnADesktop, ACopyKeepsFormatsWithinItsCaps)
{
    Start({"CLIPUNIT=0", "HISTORY=0", "MAXSIZE=64K"});
    const std::string text = desktop->TextType();
    Desktop::Formats many = {{text, "many"}};
    std::vector<std::string> manyKept;
    for (int index = 10; index < 50; ++index) {
        const std::string type = "application/x-format-" + std::to_string(index);
        many.emplace_back(type, std::to_string(index));
        if (manyKept.size() + 1 < MostFormats)
            manyKept.push_back(type);
    }
    const std::string large = Scratch("large");
    std::ofstream(large, std::ios::binary) << std::string(100 << 10, 'L');
    const struct {
        const char* what;
        Desktop::Formats formats;
        std::string clipText;
        std::vector<std::string> kept;
    } cases[] = {
        {"count", many, "many", manyKept},
        {"size",
         {{text, "sized"}, {"application/x-large", "@" + large}, {"application/x-fits", "fits"}},
         "sized",
         {"application/x-fits"}},
        {"time",
         {{text, "timed"}, {"application/x-slow", "-trickle"}, {"application/x-after", "after"}},
         "timed",
         {"application/x-after"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Running owner = desktop->OfferFormats(test.formats);
        ASSERT_EQ(owner.ReadLine(5s), "owning");
        ASSERT_TRUE(WaitForUnitText(test.clipText, 20s));
        EXPECT_EQ(KeptTypes(Unit()), test.kept);
    }

    Running tooLarge = desktop->OfferFormats({{text, "@" + large}, {"application/x-fits", "fits"}});
    ASSERT_EQ(tooLarge.ReadLine(5s), "owning");
    ASSERT_TRUE(AwaitLine({"was not taken"}));
    EXPECT_EQ(UnitText(), "timed");
    tooLarge.Stop(SIGTERM);
    ASSERT_TRUE(AwaitLine({"stays empty"}));
    EXPECT_EQ(Paste().output, "");
}

// The fetch from a program whose copy was replaced ends at once, its pipe
// closed and its data freed, even while that program goes on writing.
TEST_P(BridgeOnADesktop, ANewerCopyEndsTheFetchFromTheOlderOne)
{
    Start();
    std::optional<Running> trickle = desktop->Trickle();
    if (!trickle)
        GTEST_SKIP() << "on X11 the old owner's answer is read away (x11_selection_test)";
    ASSERT_EQ(trickle->ReadLine(5s), "owning");
    ASSERT_EQ(trickle->ReadLine(5s), "sending");
    Copy("newer");
    ASSERT_TRUE(WaitForUnitText("newer"));
    EXPECT_EQ(trickle->ReadLine(5s), "reader gone");
}

TEST_P(BridgeOnADesktop, APasterThatNeverReadsHoldsNothingUp)
{
    Start();
    const std::string text = SampleText(8 << 20);
    WriteUnit(clip::TextClipFromUtf8(text));
    ASSERT_TRUE(WaitFor([&] { return Paste().output.size() == text.size(); }, 30s));
    // Its standard output is never read: it stops taking data.
    Running stalled(desktop->PasteCommand(desktop->TextType()));
    Copy("after the stalled paste");
    EXPECT_TRUE(WaitForUnitText("after the stalled paste"));
    EXPECT_TRUE(WaitForPaste("after the stalled paste"));
}

// Pastes that are never read hold a descriptor each until the bridge gives
// them up: more of them than the bridge may open must not end it.
TEST_P(BridgeOnADesktop, PastersThatNeverReadCannotExhaustTheDescriptors)
{
    Start({}, 128);
    const std::string text(2 << 20, 'v');
    WriteUnit(clip::TextClipFromUtf8(text));
    ASSERT_TRUE(WaitForPaste(text, {}, 30s));
    std::optional<Running> hoarder = desktop->HoardPastes(300);
    if (!hoarder)
        GTEST_SKIP() << "pastes on this desktop hold no descriptor of the bridge";
    ASSERT_EQ(hoarder->ReadLine(30s), "asked");
    EXPECT_TRUE(bridge.alive());
    Copy("after the hoarder");
    EXPECT_TRUE(WaitForUnitText("after the hoarder"));
    copies.clear();
    EXPECT_TRUE(WaitForPaste("after the hoarder"));
}

// The compositor drops a program whose socket fills, as an offer of tens of
// thousands of types can make it; while the compositor runs, the bridge
// connects again and goes on.
TEST_P(BridgeOnADesktop, AnOfferOfManyTypesDoesNotEndTheBridge)
{
    Start();
    std::optional<Running> flood = desktop->FloodOfTypes("flooded", 40000);
    if (!flood)
        GTEST_SKIP() << "no program on this desktop offers that many types";
    ASSERT_EQ(flood->ReadLine(60s), "owning");
    Copy("after the flood");
    EXPECT_TRUE(WaitForUnitText("after the flood", 20s));
    copies.clear();
    EXPECT_TRUE(WaitForPaste("after the flood", {}, 20s));
    EXPECT_TRUE(bridge.alive());
}

TEST_P(BridgeOnADesktop, WhatAClosingProgramCopiedStillPastes)
{
    std::optional<Running> once = desktop->CopyOnce("kept after exit");
    if (!once)
        GTEST_SKIP() << "no program that serves one paste and ends";
    once.reset();
    Start();
    once = desktop->CopyOnce("kept after exit");
    ASSERT_TRUE(WaitForUnitText("kept after exit"));
    ASSERT_EQ(once->Wait(10s), 0) << "the program ends after the bridge's paste";
    EXPECT_TRUE(WaitForPaste("kept after exit"));
}

TEST_P(BridgeOnADesktop, EachCopyIsOneHistoryEntry)
{
    Start({"CLIPUNIT=0", "HISTORY=3"});
    for (const char* text : {"one", "two"}) {
        Copy(text);
        ASSERT_TRUE(WaitForUnitText(text)) << text;
    }
    // The bridge's own offer, pasted, is not read back as a new copy.
    copies.clear();
    ASSERT_TRUE(WaitForPaste("two"));
    const clip::ClipId written = clip::CurrentClipId(0).value_or(0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(clip::CurrentClipId(0).value_or(0), written);
    EXPECT_EQ(UnitText(0), "two");
    EXPECT_EQ(UnitText(1), "one");
    EXPECT_TRUE(Unit(2).empty());
}

TEST_P(BridgeOnADesktop, PrimaryIsFollowedWhenAsked)
{
    Start({"CLIPUNIT=0", "PRIMARY=YES"});
    Copy("selected text", {}, true);
    EXPECT_TRUE(WaitFor([&] { return UnitText(1) == "selected text"; }));
    EXPECT_TRUE(Unit(0).empty()) << "a mouse selection is no copy";
}

// Mouse selections go into the history below the clipboard's clip, never
// in its place, and one that grew from the last takes its entry; when the
// program that copied ends, its copy stays the clipboard.
TEST_P(BridgeOnADesktop, MouseSelectionsNeverTakeTheClipboardsPlace)
{
    Start({"CLIPUNIT=0", "HISTORY=5", "PRIMARY=YES"});
    Copy("copied");
    ASSERT_TRUE(WaitForUnitText("copied"));
    for (const char* text : {"gro", "grow", "growing", "a new selection"}) {
        Copy(text, {}, true);
        EXPECT_TRUE(WaitFor([&] { return UnitText(1) == text; })) << text;
    }
    EXPECT_EQ(UnitText(0), "copied");
    EXPECT_EQ(UnitText(2), "growing") << "a selection that grew is one entry";
    EXPECT_TRUE(Unit(3).empty()) << UnitText(3);
    copies.clear();
    EXPECT_TRUE(WaitForPaste("copied"));
    EXPECT_EQ(UnitText(0), "copied");
}

// A copy whose fetch is under way when the unit gets a newer clip still
// lands, in the history below that clip, which then is the clipboard: a
// text, and a copy of several formats, kept whole there.
TEST_P(BridgeOnADesktop, ACopyFetchedWhileTheUnitChangesLandsBelowIt)
{
    Start({"CLIPUNIT=0", "HISTORY=5"});
    const std::string text = desktop->TextType();
    struct Case {
        const char* copied;
        const char* written;
        std::function<Running()> offer;
        std::vector<std::string> kept;
    } cases[] = {
        {"copied first", "written next", [&] { return desktop->SlowOffer("copied first"); }, {}},
        {"formats first",
         "written after them",
         [&] {
             // The last format ends only at the fetch's time limit.
             return desktop->OfferFormats(
                 {{text, "formats first"}, {"text/html", "<b>formats</b>"}, {"application/x-slow", "-trickle"}});
         },
         {"text/html"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.copied);
        Running slow = test.offer();
        ASSERT_EQ(slow.ReadLine(5s), "owning");
        ASSERT_TRUE(AwaitLine({"has a new owner"}));
        WriteUnit(clip::TextClipFromUtf8(test.written));
        EXPECT_TRUE(WaitFor([&] { return UnitText(1) == test.copied; }, 20s)) << UnitText(1);
        EXPECT_EQ(UnitText(0), test.written);
        EXPECT_EQ(KeptTypes(Unit(1)), test.kept);
        EXPECT_TRUE(WaitForPaste(test.written));
        EXPECT_EQ(UnitText(1), test.copied);
    }
}

TEST_P(BridgeOnADesktop, TheCompositorGoneEndsTheBridgeAndKeepsTheUnit)
{
    ExpectAnEndThatKeepsTheUnit([](Desktop& gone) { return gone.KillServer(); });
}

// A device ended while the seat stays is replaced, and both directions go
// on; ended with the seat, it ends the bridge as the compositor's end does.
TEST_P(BridgeOnADesktop, AnEndedDeviceIsTakenAgainWhileTheSeatStays)
{
    Start();
    if (!desktop->EndDevices(false))
        GTEST_SKIP() << "only the tests' compositor ends devices on demand";
    ASSERT_TRUE(AwaitLine({"new clipboard device"}));
    Copy(Unicode);
    EXPECT_TRUE(WaitForUnitText(Unicode));
    WriteUnit(clip::TextClipFromUtf8("from the unit"));
    EXPECT_TRUE(WaitForPaste("from the unit"));
    EXPECT_TRUE(bridge.alive());
}

TEST_P(BridgeOnADesktop, AnEndedDeviceWithoutItsSeatEndsTheBridge)
{
    ExpectAnEndThatKeepsTheUnit([](Desktop& gone) { return gone.EndDevices(true); });
}

TEST_P(BridgeOnADesktop, OneRunsPerSessionAndQuitEndsIt)
{
    Start();
    const std::vector<std::string> second = {BridgeProgram(), "--foreground", "--backend", desktop->BridgeBackend()};
    EXPECT_EQ(RunProgram(second).status, 0);
    EXPECT_TRUE(bridge.alive());
    EXPECT_EQ(RunProgram({BridgeProgram(), "--quit", "--backend", desktop->BridgeBackend()}).status, 0);
    EXPECT_EQ(bridge.Wait(5s), 0);
    EXPECT_EQ(RunProgram({BridgeProgram(), "--quit", "--backend", desktop->BridgeBackend()}).status, 0) << "none runs";
}

// A copy and a write of the unit made at once both land, whichever the
// desktop took first, and the unit's clip is what pastes.
TEST_P(BridgeOnADesktop, ACopyRacingAWriteOfTheUnitIsNeverLost)
{
    Start({"CLIPUNIT=0", "HISTORY=30"});
    for (int round = 0; round < 10; ++round) {
        const std::string copied = "copied " + std::to_string(round), written = "written " + std::to_string(round);
        Copy(copied);
        WriteUnit(clip::TextClipFromUtf8(written));
        const std::set<std::string> both = {copied, written};
        const auto landed = [&] { return std::set<std::string>{UnitText(0), UnitText(1)} == both; };
        EXPECT_TRUE(WaitFor(landed)) << round << ": " << UnitText(0) << " / " << UnitText(1);
        EXPECT_TRUE(WaitForPaste(UnitText(0))) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BridgeOnADesktop, ::testing::Values("x11", "wayland", "ext"),
                         [](const auto& info) { return info.param; });

// Without a desktop the bridge says so and fails; a wrong option is a
// usage error.
TEST(BridgeBackendChoice, NoDesktopOrAWrongOptionFailsClearly)
{
    dostest::ScratchHome home;
    dostest::EnvironmentVariable noWayland("WAYLAND_DISPLAY", std::nullopt), noX11("DISPLAY", std::nullopt);
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* message;
    } cases[] = {
        {{}, 1, "no desktop clipboard to bridge"},
        {{"--backend", "wayland"}, 1, "Wayland display"},
        {{"--backend", "x11"}, 1, "X display"},
        {{"--backend", "mir"}, 64, "usage"},
        {{"--backend"}, 64, "usage"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> command = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BridgeProgram(), "--foreground"};
        command.insert(command.end(), test.options.begin(), test.options.end());
        const Finished run = RunProgram(command);
        EXPECT_EQ(run.status, test.status) << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
    }
}

}  // namespace
