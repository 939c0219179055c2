// The real vorbix on the FLTK display of an X server (Xvfb under `make
// test`): its main window appears and is photographed, a click on a row and
// on "Delete Clip" reach the program through the X server, the requester is
// answered from the keyboard, and the clip's file is gone. Without a
// display, or without xdotool and ImageMagick, the test is skipped (77).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Skipped = 77;

std::string BuildDir()
{
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    return build ? build : ".";
}

// The standard output of a command line, without its last line feed.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe))
            text += buffer.data();
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool Has(const char* program) { return !Output(std::string("command -v ") + program).empty(); }

// The id of the first visible window whose name matches, waiting for it to
// appear for at most 30 seconds; empty when none did.
std::string WaitForWindow(const std::string& name)
{
    return Output("timeout 30 xdotool search --sync --onlyvisible --name '" + name + "' 2>/dev/null | head -1");
}

int Geometry(const std::string& window, const std::string& field)
{
    const std::string shell = Output("xdotool getwindowgeometry --shell " + window);
    const std::size_t at = shell.find(field + "=");
    return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + field.size() + 1);
}

void RunCommand(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Waits until the condition holds, for at most 30 seconds.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 300; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

class VorbixGui : public ::testing::Test {
protected:
    VorbixGui()
    {
        std::string pattern = (fs::temp_directory_path() / "vorbix-gui-XXXXXX").string();
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        for (const char* folder : {"home/.config", "home/.local/share/vorbix/clips", "run", "t"})
            fs::create_directories(root / folder);
        fs::permissions(root / "run", fs::perms::owner_all);
    }
    ~VorbixGui() override
    {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(root, error);
    }

    fs::path ClipsDir() const { return root / "home/.local/share/vorbix/clips"; }

    void Start()
    {
        const std::string binary = BuildDir() + "/vorbix/vorbix";
        const std::vector<std::string> settings = {
            "HOME=" + (root / "home").string(),
            "XDG_CONFIG_HOME=" + (root / "home/.config").string(),
            "XDG_DATA_HOME=" + (root / "home/.local/share").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(),
            "VORBIX_ASSIGN_T=" + (root / "t").string(),
            "VORBIX_DISPLAY=fltk",
            "LANGUAGE=english",
        };
        child = fork();
        if (child == 0) {
            for (const std::string& setting : settings)
                putenv(const_cast<char*>(setting.c_str()));
            unsetenv("VORBIX_SCRIPT");
            unsetenv("VORBIX_DUMP");
            execl(binary.c_str(), "vorbix", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The exit code once the program has ended, -1 when it does not end.
    int WaitForEnd()
    {
        int status = 0;
        const bool ended = Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
        if (!ended)
            return -1;
        child = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Answers the requester with the title by Return (its leftmost button).
    static void Answer(const std::string& title)
    {
        const std::string dialog = WaitForWindow(title);
        ASSERT_FALSE(dialog.empty()) << "no requester \"" << title << "\"";
        RunCommand("xdotool mousemove --window " + dialog + " 5 5 key Return");
    }

    // Row 1 of the clip list (rows of about 17 pixels below its top at 46,
    // the inner area starting top pixels down), then the "Delete Clip"
    // button at 241,210 (94 by 20), and the requester's first button.
    static void DeleteRowOne(const std::string& window, int top)
    {
        RunCommand("xdotool mousemove --window " + window + " 40 " + std::to_string(top + 46 + 2 + 17 + 8) +
                   " click 1");
        RunCommand("xdotool mousemove --window " + window + " 288 " + std::to_string(top + 220) + " click 1");
        Answer("User SANITY CHECK:");
    }
    // Q in the window and the requester's first button end the program cleanly.
    void Quit(const std::string& window)
    {
        RunCommand("xdotool mousemove --window " + window + " 300 300 key q");
        Answer("User SANITY CHECK:");
        EXPECT_EQ(WaitForEnd(), 0);
    }

    fs::path root;
    pid_t child = 0;
};

TEST_F(VorbixGui, ARowAndDeleteClipDeleteThatClip)
{
    if (!std::getenv("DISPLAY") || !Has("xdotool") || !Has("import")) {
        std::fprintf(stderr, "skipped: needs DISPLAY, xdotool and ImageMagick's import\n");
        std::exit(Skipped);
    }
    for (const char* unit : {"3", "17", "42"})
        std::ofstream(ClipsDir() / unit, std::ios::binary) << std::string("FORM\0\0\0\x0e"
                                                                          "FTXTCHRS\0\0\0\x02hi",
                                                                          22);
    // The program lists the units in number order.
    const std::vector<std::string> listed = {"3", "17", "42"};

    Start();
    const std::string window = WaitForWindow("Vorbix!");
    ASSERT_FALSE(window.empty()) << "the main window did not appear";
    // The inner area lies below the menu bar: the window's height beyond
    // the design height of 360.
    const int top = Geometry(window, "HEIGHT") - 360;
    ASSERT_GE(top, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RunCommand("import -window root '" + BuildDir() + "/vorbix-main-window.png'");

    DeleteRowOne(window, top);
    EXPECT_TRUE(Eventually([&] { return !fs::exists(ClipsDir() / listed[1]); })) << listed[1] << " is still there";
    EXPECT_TRUE(fs::exists(ClipsDir() / listed[0]));
    EXPECT_TRUE(fs::exists(ClipsDir() / listed[2]));

    Quit(window);
}

// A clip stored by another program while the window is open takes its row
// in number order without the Update button: a click on that row and
// Delete Clip remove it.
TEST_F(VorbixGui, AClipStoredElsewhereShowsInTheListByItself)
{
    if (!std::getenv("DISPLAY") || !Has("xdotool")) {
        std::fprintf(stderr, "skipped: needs DISPLAY and xdotool\n");
        std::exit(Skipped);
    }
    const std::string clip("FORM\0\0\0\x0e"
                           "FTXTCHRS\0\0\0\x02hi",
                           22);
    for (const char* unit : {"3", "17"})
        std::ofstream(ClipsDir() / unit, std::ios::binary) << clip;
    Start();
    const std::string window = WaitForWindow("Vorbix!");
    ASSERT_FALSE(window.empty()) << "the main window did not appear";
    const int top = Geometry(window, "HEIGHT") - 360;
    ASSERT_GE(top, 0);

    // Written as the device does: staged beside, then renamed into place.
    std::ofstream(root / "staged", std::ios::binary) << clip;
    fs::rename(root / "staged", ClipsDir() / "5");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    DeleteRowOne(window, top);
    EXPECT_TRUE(Eventually([&] { return !fs::exists(ClipsDir() / "5"); })) << "row 1 is not the new unit 5";
    EXPECT_TRUE(fs::exists(ClipsDir() / "3"));
    EXPECT_TRUE(fs::exists(ClipsDir() / "17"));

    Quit(window);
}

// Save from the keyboard alone: the clip number is typed as the requester
// opens, and a whole path through a drawer into the file requester's name
// field; the clip lands in that file.
TEST_F(VorbixGui, SaveTakesANumberAndAPathTypedFromTheKeyboard)
{
    if (!std::getenv("DISPLAY") || !Has("xdotool")) {
        std::fprintf(stderr, "skipped: needs DISPLAY and xdotool\n");
        std::exit(Skipped);
    }
    const std::string clip("FORM\0\0\0\x0e"
                           "FTXTCHRS\0\0\0\x02hi",
                           22);
    std::ofstream(ClipsDir() / "7", std::ios::binary) << clip;
    std::ofstream(ClipsDir() / "3", std::ios::binary) << std::string("FORM\0\0\0\x04FTXT", 12);
    fs::create_directories(root / "out/x");
    const fs::path target = root / "out/x/saved.iff";

    Start();
    const std::string window = WaitForWindow("Vorbix!");
    ASSERT_FALSE(window.empty()) << "the main window did not appear";
    RunCommand("xdotool mousemove --window " + window + " 300 300 key s");
    const std::string number = WaitForWindow("needs a Clip number");
    ASSERT_FALSE(number.empty()) << "no clip number requester";
    RunCommand("xdotool mousemove --window " + number +
               " 5 5; sleep 0.3; xdotool type --delay 50 7; xdotool key Return");
    const std::string chooser = WaitForWindow("Save Clip to File");
    ASSERT_FALSE(chooser.empty()) << "no file requester";
    RunCommand("xdotool mousemove --window " + chooser +
               " 5 5; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 50 '" + target.string() +
               "'; sleep 0.2; xdotool key Return");
    Answer("User SANITY CHECK:");
    EXPECT_TRUE(Eventually([&] { return fs::exists(target) && fs::file_size(target) == clip.size(); }))
        << target << " did not receive clip 7";

    Quit(window);
}

}  // namespace
