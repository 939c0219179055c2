// The real vorbix-pick on an X server, driven with xdotool as a person
// would: a word typed and Enter make that clip the desktop's clipboard
// (the real bridge serves it to xclip), Delete clears a unit and Ctrl+Z
// brings it back, and the window shows the previews (a dump of what it
// draws, and a screenshot kept in the build folder). Skipped (77) without
// a display, xdotool or xclip.
#include "support/Processes.h"
#include "support/Sway.h"

#include "SwayFocus.h"

#include "dos_environment.h"
#include "history_icon.h"

#include <clip/Conversions.h>
#include <clip/Units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace bridgetest;
using namespace std::chrono_literals;

// A 16x8 picture of two colours, one bitplane.
std::vector<std::uint8_t> SmallPicture()
{
    const std::uint8_t header[] = {0, 16, 0, 8, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 16, 0, 8};
    const std::uint8_t colours[] = {0, 0, 0, 255, 200, 0};
    std::vector<std::uint8_t> form = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
    const auto chunk = [&](const char* id, const std::uint8_t* data, std::size_t size) {
        form.insert(form.end(), id, id + 4);
        form.insert(form.end(), {0, 0, 0, std::uint8_t(size)});
        form.insert(form.end(), data, data + size);
    };
    chunk("BMHD", header, sizeof header);
    chunk("CMAP", colours, sizeof colours);
    const std::uint8_t body[16] = {0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                   0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0};
    chunk("BODY", body, sizeof body);
    form[7] = std::uint8_t(form.size() - 8);
    return form;
}

class PickWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !HasProgram("xdotool") || !HasProgram("xclip")) {
            std::fprintf(stderr, "skipped: needs DISPLAY, xdotool and xclip\n");
            std::exit(77);
        }
        ASSERT_TRUE(historytest::WriteHistory(0, 20));
        for (const char* text : {"alpha one", "bravo two", "charlie three", "delta four"})
            Write(0, text);
        Write(30, "echo kept");
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(31, SmallPicture(), error)) << error;
    }

    void Write(int unit, const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(unit, clip::TextClipFromUtf8(text), error)) << error;
    }

    std::string UnitText(int unit)
    {
        std::string error;
        const auto clip = clip::ReadUnit(unit, 1 << 20, error);
        return clip ? clip::Utf8FromTextClip(clip->bytes, error).value_or("") : "";
    }

    std::vector<std::string> Texts(int units)
    {
        std::vector<std::string> texts;
        for (int unit = 0; unit < units; ++unit)
            texts.push_back(UnitText(unit));
        return texts;
    }

    // Starts the picker (in this process only: it ends when its window
    // closes) and gives its window the keyboard focus.
    void Open(const std::string& option = "--once")
    {
        picker = Running({BinaryDir() + "/tools/pick/vorbix-pick", option});
        FocusThePicker();
    }

    void FocusThePicker()
    {
        if (onSway) {  // sway gives a new window the focus
            ASSERT_TRUE(WaitFor(
                [&] {
                    const std::optional<pick::FocusedWindow> focused = pick::AskSwayForFocus();
                    return focused && std::find(focused->classes.begin(), focused->classes.end(), "Vorbix-pick") !=
                                          focused->classes.end();
                },
                20s));
            ASSERT_TRUE(WaitFor([&] { return Drawing().find("\nrow ") != std::string::npos; }, 10s));
            return;
        }
        const Finished found =
            RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--class", "Vorbix-pick"}, {}, 20s);
        window = found.output.substr(0, found.output.find('\n'));
        ASSERT_FALSE(window.empty()) << "no vorbix-pick window";
        ASSERT_EQ(RunProgram({"xdotool", "windowfocus", "--sync", window}).status, 0);
        ASSERT_TRUE(WaitFor([&] { return Drawing().find("\nrow ") != std::string::npos; }, 10s));
    }

    // On sway the keys come from a virtual keyboard, as no other is there.
    void Keys(const std::vector<std::string>& keys)
    {
        if (onSway) {
            std::string lines;
            for (const std::string& key : keys)
                lines += key + "\n";
            const Finished typed = RunProgram({BinaryDir() + "/tools/pick/vorbix-pick-test-keyboard"}, lines);
            ASSERT_EQ(typed.status, 0) << typed.output;
            return;
        }
        std::vector<std::string> command = {"xdotool", "key", "--clearmodifiers", "--delay", "50"};
        command.insert(command.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunProgram(command).status, 0);
    }

    void Type(const std::string& text)
    {
        if (onSway) {  // the words typed are of letters
            std::vector<std::string> letters;
            for (const char letter : text)
                letters.emplace_back(1, letter);
            return Keys(letters);
        }
        ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "40", text}).status, 0);
    }

    // What the window drew last: the lines from its last "draw" on.
    std::string Drawing() const
    {
        std::ifstream file(dump);
        std::stringstream all;
        all << file.rdbuf();
        const std::string text = all.str();
        const std::size_t last = text.rfind("draw ");
        return last == std::string::npos ? std::string() : text.substr(last);
    }

    bool DrawingShows(const std::string& line)
    {
        return WaitFor([&] { return Drawing().find(line) != std::string::npos; }, 10s);
    }

    // On sway, the compositor's clipboard: Xwayland's follows it only while an X11 window has the focus.
    std::string ClipboardText()
    {
        return RunProgram(onSway ? std::vector<std::string>{"wl-paste", "-n"}
                                 : std::vector<std::string>{"xclip", "-o", "-selection", "clipboard"})
            .output;
    }

    // One pick with Enter (or the given key) from a window of the class
    // that had the focus, under the bridge setting: the window receives the
    // chord (none when chord is null) and pastes the clip it chose.
    struct PasteCase {
        const char* windowClass;
        const char* setting;
        const char* word;
        const char* key;
        const char* chord;
    };
    void PickAndPaste(const PasteCase& test)
    {
        SCOPED_TRACE(std::string(test.windowClass) + " " + test.setting + " " + test.word);
        ASSERT_TRUE(historytest::WriteBridgeIcon({"CLIPUNIT=0", "HISTORY=20", test.setting}));
        const std::string received = home.Path("received.txt");
        Running target({BinaryDir() + "/tools/pick/vorbix-pick-test-target", test.windowClass, received});
        ASSERT_EQ(target.ReadLine(10s), "ready");
        Open();
        Type(test.word);
        ASSERT_TRUE(DrawingShows("draw 1\n"));
        Keys({test.key});
        EXPECT_EQ(picker.Wait(10s), 0);
        const std::string chosen = UnitText(0);
        EXPECT_NE(chosen.find(test.word), std::string::npos) << chosen;
        EXPECT_TRUE(WaitFor([&] { return ClipboardText() == chosen; })) << ClipboardText();
        const auto log = [&] {
            std::ifstream file(received);
            std::stringstream all;
            all << file.rdbuf();
            return all.str();
        };
        if (test.chord) {
            EXPECT_TRUE(WaitFor([&] { return log() == std::string(test.chord) + "\npasted " + chosen + "\n"; }))
                << log();
        } else {
            EXPECT_EQ(log(), "");
        }
    }

    dostest::ScratchHome home;
    const std::string dump = home.Path("drawn.txt");
    dostest::EnvironmentVariable dumpSetting{"VORBIX_PICK_DUMP", dump};
    // The tests start the bridge themselves where they need one.
    dostest::EnvironmentVariable noBridge{"VORBIX_START_BRIDGE", "0"};
    Running picker;
    std::string window;
    bool onSway = false;
};

TEST_F(PickWindow, AWordTypedAndEnterMakeThatClipTheClipboard)
{
    Running bridge({BinaryDir() + "/tools/bridge/vorbix-bridge", "--foreground"});
    ASSERT_TRUE(WaitFor([&] { return ClipboardText() == "delta four"; })) << "the bridge does not serve unit 0";
    Open();
    Type("BRAVO");
    ASSERT_TRUE(DrawingShows("draw 1\nrow 2 history"));
    Keys({"Return"});
    EXPECT_EQ(picker.Wait(10s), 0);
    EXPECT_TRUE(WaitFor([&] { return ClipboardText() == "bravo two"; })) << ClipboardText();
    // The chosen clip moved to the top; the newer ones one down; nothing lost.
    EXPECT_EQ(Texts(4), (std::vector<std::string>{"bravo two", "delta four", "charlie three", "alpha one"}));
    EXPECT_EQ(UnitText(30), "echo kept");
    EXPECT_EQ(bridge.Stop(SIGTERM), 0);
}

// Enter pastes into the window that had the focus before the picker opened,
// with the keys its class pastes with; Shift+Enter and PASTE=NO only make
// the clip the clipboard. Each case picks another clip, and the last two
// show that no key reached the window although the clipboard changed.
TEST_F(PickWindow, EnterPastesIntoTheWindowThatHadTheFocus)
{
    Running bridge({BinaryDir() + "/tools/bridge/vorbix-bridge", "--foreground"});
    ASSERT_TRUE(WaitFor([&] { return ClipboardText() == "delta four"; })) << "the bridge does not serve unit 0";
    const PasteCase cases[] = {
        {"Vorbix-test-editor", "PASTE=YES", "bravo", "Return", "key ctrl+v"},
        {"XTerm", "PASTE=YES", "charlie", "Return", "key ctrl+shift+v"},
        {"Alacritty", "PASTE=YES", "charlie", "Return", "key ctrl+shift+v"},  // already the clipboard
        {"Vorbix-test-editor", "PASTEKEYS=Vorbix-test-editor:Ctrl+Shift+V", "alpha", "Return", "key ctrl+shift+v"},
        {"Vorbix-test-editor", "PASTE=YES", "delta", "shift+Return", nullptr},
        {"Vorbix-test-editor", "PASTE=NO", "echo", "Return", nullptr},
    };
    for (const PasteCase& test : cases)
        PickAndPaste(test);
    EXPECT_EQ(bridge.Stop(SIGTERM), 0);
}

// Under a window manager the focus goes back through it (the window it
// frames is asked to become the active one) before the keys are sent; once
// it ended, directly again.
TEST_F(PickWindow, UnderAWindowManagerEnterPastesIntoTheWindowThatHadTheFocus)
{
    if (!HasProgram("openbox"))
        GTEST_SKIP() << "needs openbox";
    Running manager({"openbox", "--sm-disable"});
    ASSERT_TRUE(WaitFor(
        [&] {
            return RunProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
                   std::string::npos;
        },
        10s))
        << "openbox did not start";
    Running bridge({BinaryDir() + "/tools/bridge/vorbix-bridge", "--foreground"});
    ASSERT_TRUE(WaitFor([&] { return ClipboardText() == "delta four"; })) << "the bridge does not serve unit 0";
    const PasteCase cases[] = {
        {"Vorbix-test-editor", "PASTE=YES", "bravo", "Return", "key ctrl+v"},
        {"XTerm", "PASTE=YES", "charlie", "Return", "key ctrl+shift+v"},
    };
    for (const PasteCase& test : cases)
        PickAndPaste(test);
    EXPECT_EQ(manager.Stop(SIGTERM), 0);
    // A manager that ended (or crashed) may leave its properties on the root
    // window; nobody activates windows then, and the focus goes back directly.
    RunProgram({"xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW"});
    PickAndPaste({"Vorbix-test-editor", "PASTE=YES", "delta", "Return", "key ctrl+v"});
    RunProgram({"xprop", "-root", "-remove", "_NET_SUPPORTED"});
    RunProgram({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
    EXPECT_EQ(bridge.Stop(SIGTERM), 0);
}

// On sway the picker's window is on Xwayland and the keys go through a
// virtual keyboard: Enter (typed on another virtual keyboard, as a headless
// sway has no other) pastes into the X11 window that had the focus, with
// the keys of its class, time after time.
TEST_F(PickWindow, OnSwayEnterPastesIntoTheWindowThatHadTheFocus)
{
    for (const char* program : {"sway", "swaymsg", "Xwayland", "xhost"})
        if (!HasProgram(program))
            GTEST_SKIP() << "needs " << program;
    Sway sway(true);
    ASSERT_FALSE(sway.XDisplay().empty()) << "sway started no Xwayland";
    const dostest::EnvironmentVariable display("DISPLAY", sway.XDisplay());
    const dostest::EnvironmentVariable wayland("WAYLAND_DISPLAY", sway.Socket());
    const dostest::EnvironmentVariable ipc("SWAYSOCK", sway.IpcSocket());
    onSway = true;
    Running bridge({BinaryDir() + "/tools/bridge/vorbix-bridge", "--foreground"});
    ASSERT_TRUE(WaitFor([&] { return ClipboardText() == "delta four"; })) << "the bridge does not serve unit 0";
    const PasteCase cases[] = {
        {"Vorbix-test-editor", "PASTE=YES", "bravo", "Return", "key ctrl+v"},
        {"XTerm", "PASTE=YES", "charlie", "Return", "key ctrl+shift+v"},
        {"Vorbix-test-editor", "PASTE=YES", "alpha", "Shift+Return", nullptr},
    };
    for (const PasteCase& test : cases)
        PickAndPaste(test);
    EXPECT_EQ(bridge.Stop(SIGTERM), 0);
}

TEST_F(PickWindow, DeleteClearsTheUnitAndCtrlZBringsItBack)
{
    Open();
    Keys({"Down", "Down", "Delete"});
    ASSERT_TRUE(WaitFor([&] { return UnitText(3).empty(); }));
    EXPECT_EQ(Texts(3), (std::vector<std::string>{"delta four", "charlie three", "alpha one"}));
    Keys({"ctrl+z"});
    ASSERT_TRUE(WaitFor([&] { return !UnitText(3).empty(); }));
    EXPECT_EQ(Texts(4), (std::vector<std::string>{"delta four", "charlie three", "bravo two", "alpha one"}));
    Keys({"Down", "Down", "Delete"});  // a kept unit: cleared, and back where it was
    ASSERT_TRUE(WaitFor([&] { return UnitText(30).empty(); }));
    Keys({"ctrl+z"});
    ASSERT_TRUE(WaitFor([&] { return UnitText(30) == "echo kept"; }));
    Keys({"Escape"});
    EXPECT_EQ(picker.Wait(10s), 0);
}

// After its first use the picker stays running hidden; a later call only
// asks it to show, and it shows the history as it is then. A picker that
// crashed leaves its socket behind, and the next takes its place.
TEST_F(PickWindow, TheResidentPickerShowsTheHistoryAsItIsNow)
{
    const std::string program = BinaryDir() + "/tools/pick/vorbix-pick";
    Open("--show");
    ASSERT_TRUE(DrawingShows("selected | delta four\n"));
    Keys({"Escape"});
    ASSERT_TRUE(WaitFor([&] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--class", "Vorbix-pick"}).output.empty();
    }));
    EXPECT_TRUE(picker.alive()) << "the picker stays running when its window closes";

    Write(0, "foxtrot five");  // copied while the picker is hidden
    EXPECT_EQ(RunProgram({program}).status, 0);
    FocusThePicker();
    EXPECT_TRUE(DrawingShows("selected | foxtrot five\n")) << Drawing();
    EXPECT_TRUE(DrawingShows("row 1 history ")) << Drawing();

    EXPECT_EQ(RunProgram({program, "--quit"}).status, 0);
    EXPECT_EQ(picker.Wait(10s), 0);

    // A crash leaves the socket: the next call becomes the picker.
    Open("--show");
    EXPECT_EQ(picker.Stop(SIGKILL), 128 + SIGKILL);
    Open("--show");
    EXPECT_TRUE(DrawingShows("| foxtrot five\n"));
    EXPECT_EQ(RunProgram({program, "--quit"}, {}, 10s).status, 0);
    EXPECT_EQ(picker.Wait(10s), 0);
}

// Rows of several lines, the lines around a match further down with the
// match marked, blanks made visible, and text drawn as written.
TEST_F(PickWindow, TheRowsShowTheLinesAroundTheirMatches)
{
    Write(40, "first\nsecond\nthird\nfourth\nThe Cr\xC3\xA8me line\nlast");
    Write(41, "\t  ");
    Write(42, "@C@ & co\n@@ &&");
    Open();
    const struct {
        const char* query;
        const char* shown;  // lines of the dump, in a row
    } cases[] = {
        {"", "| first\n  | second\n  | third\n  | ...\n"},
        {"", "| \xE2\x86\x92\xC2\xB7\xC2\xB7\n"},
        {"", "| @C@ & co\n  | @@ &&\n"},
        {"CREME", "selected | ... fourth\n  | The [Cr\xC3\xA8me] line\n  | last\n"},
        {"CREME th", "selected | ... four[th]\n  | [Th]e [Cr\xC3\xA8me] line\n  | last\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.query);
        Keys({"ctrl+a", "BackSpace"});
        if (*test.query)
            Type(test.query);
        EXPECT_TRUE(DrawingShows(test.shown)) << Drawing();
    }
    Keys({"Escape"});
    EXPECT_EQ(picker.Wait(10s), 0);
}

TEST_F(PickWindow, TheRowsShowTheirPreviews)
{
    Open();
    EXPECT_TRUE(DrawingShows("thumbnail 31 "));
    // Each row: unit, history or kept, its age (not compared), the preview.
    const struct {
        const char* start;
        const char* end;
    } rows[] = {{"row 0 history ", "selected | delta four"},
                {"row 3 history ", " | alpha one"},
                {"row 30 kept ", " | echo kept"},
                {"row 31 kept ", " | Picture 16\xC3\x97"
                                 "8\xC3\x97"
                                 "1"}};
    std::istringstream drawing(Drawing());
    std::vector<std::string> lines;
    for (std::string line; std::getline(drawing, line);)
        lines.push_back(line);
    for (const auto& row : rows)
        EXPECT_TRUE(std::any_of(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return line.starts_with(row.start) && line.ends_with(row.end); }))
            << row.start << "..." << row.end << "\n"
            << Drawing();
    const char* shots = std::getenv("VORBIX_SCREENSHOT_DIR");
    if (shots && HasProgram("import")) {
        std::filesystem::create_directories(shots);
        RunProgram({"import", "-window", window, std::string(shots) + "/pick-window.png"});
    }
    Keys({"Escape"});
    EXPECT_EQ(picker.Wait(10s), 0);
}

}  // namespace
