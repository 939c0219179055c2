// The fixture of the clip action tests: a scratch home with its own clip
// directory (CLIPS:), temporary drawer (T:), work drawer (Work:) and
// PROGRAMPATH drawer (Vorbix:); a headless main window with the gadgets the
// actions write; captured command runs; and readers of what the display
// showed. Every test starts with the program-wide state of a fresh start.
#pragma once

#include "ClipList.h"
#include "Vorbix.h"
#include "VorbixReq.h"

#include <Quorvel.h>
#include <platform/dos.h>
#include <platform/testing.h>

#include <gtest/gtest.h>

#include "dos_environment.h"
#include "test_bytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace actionstest {

namespace fs = std::filesystem;

using dostest::EnvironmentVariable;
using dostest::TemporaryDirectory;
using testbytes::Chunk;
using testbytes::Group;
using testbytes::Long;
using testbytes::ReadHostFile;
using testbytes::TextClip;

inline void WriteHostFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An IFF form of any type with one chunk of data.
inline std::string IFFForm(const std::string& type, const std::string& chunk, const std::string& data)
{
    return Group("FORM", type.c_str(), Chunk(chunk.c_str(), data));
}

// One requester as the headless display showed it.
struct ShownRequester {
    std::string title;
    std::string body;  // lines joined by '\n' (a final line feed is not shown)
    std::vector<std::string> buttons;
    bool operator==(const ShownRequester&) const = default;
};

inline void PrintTo(const ShownRequester& shown, std::ostream* out)
{
    *out << "{\"" << shown.title << "\", \"" << shown.body << "\", {";
    for (const std::string& button : shown.buttons)
        *out << "[" << button << "]";
    *out << "}}";
}

// The dump quotes a title with \n and \" escapes.
inline std::string Unquoted(const std::string& quoted)
{
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size()) {
            ++i;
            text += quoted[i] == 'n' ? '\n' : quoted[i];
        } else {
            text += quoted[i];
        }
    }
    return text;
}

inline std::vector<std::string> ButtonsOf(const std::string& line)
{
    std::vector<std::string> buttons;
    for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
        std::size_t close = line.find(']', open);
        buttons.push_back(line.substr(open + 1, close - open - 1));
        open = close;
    }
    return buttons;
}

// The requesters the display showed since the last script was set, in order.
inline std::vector<ShownRequester> ShownRequesters()
{
    std::vector<ShownRequester> shown;
    std::istringstream dump(Testing_DisplayDump());
    for (std::string line; std::getline(dump, line);) {
        if (line.rfind("requester \"", 0) == 0) {
            shown.push_back({Unquoted(line.substr(10)), "", {}});
        } else if (!shown.empty() && line.rfind("  | ", 0) == 0) {
            shown.back().body += (shown.back().body.empty() ? "" : "\n") + line.substr(4);
        } else if (!shown.empty() && line.rfind("  buttons:", 0) == 0) {
            shown.back().buttons = ButtonsOf(line.substr(10));
        }
    }
    return shown;
}

// The file requesters shown: their titles and initial drawers.
inline std::vector<std::string> ShownFileRequesters()
{
    std::vector<std::string> shown;
    std::istringstream dump(Testing_DisplayDump());
    for (std::string line; std::getline(dump, line);)
        if (line.rfind("file requester ", 0) == 0)
            shown.push_back(line.substr(15));
    return shown;
}

// The main window with the gadgets the clip actions write, on the headless
// display; the program-wide objects point at it while it is open.
class HeadlessMainWindow {
public:
    HeadlessMainWindow()
    {
        DBCScr = LockPubScreen(nullptr);
        VisualInfo = GetVisualInfo(DBCScr, TAG_DONE);
        struct Gadget* gadget = CreateContext(&DBCGList);
        for (const GadgetSpec& wanted : gadgets) {
            struct NewGadget description = {10,           WORD(10 + 25 * wanted.index), 200, 20,         wanted.label,
                                            &Helvetica13, UWORD(wanted.index),          0,   VisualInfo, nullptr};
            gadget = wanted.kind == LISTVIEW_KIND
                         ? CreateGadget(wanted.kind, gadget, &description, GTLV_Labels, nullptr, TAG_DONE)
                         : CreateGadget(wanted.kind, gadget, &description, TAG_DONE);
            DBCGadgets[wanted.index] = gadget;
        }
        DBCWnd = OpenWindowTags(nullptr, WA_Left, 0, WA_Top, 0, WA_Width, 780, WA_Height, 400, WA_IDCMP,
                                IDCMP_GADGETUP | IDCMP_MENUPICK | IDCMP_VANILLAKEY, WA_Gadgets, DBCGList, WA_Title,
                                "Vorbix", WA_CustomScreen, DBCScr, TAG_DONE);
        ClipsLvm = Guarded_AllocLV(CLIPS_ROWS, LV_ROW_WIDTH);
        SetupList(&ClipsList, ClipsLvm);
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Labels, &ClipsList, TAG_DONE);
        SetNotifyWindow(DBCWnd);
    }
    ~HeadlessMainWindow()
    {
        EndClipWatch();
        CloseCRWindow();
        CloseWindow(DBCWnd);
        FreeGadgets(DBCGList);
        FreeVisualInfo(VisualInfo);
        UnlockPubScreen(nullptr, DBCScr);
        Guarded_FreeLV(ClipsLvm);
        DBCWnd = nullptr;
        DBCGList = nullptr;
        VisualInfo = nullptr;
        DBCScr = nullptr;
        ClipsLvm = nullptr;
        for (struct Gadget*& gadget : DBCGadgets)
            gadget = nullptr;
        SetNotifyWindow(nullptr);
    }
    HeadlessMainWindow(const HeadlessMainWindow&) = delete;
    HeadlessMainWindow& operator=(const HeadlessMainWindow&) = delete;

private:
    struct GadgetSpec {
        int index;
        ULONG kind;
        const char* label;
    };
    static constexpr GadgetSpec gadgets[] = {
        {DBC_ViewClip, BUTTON_KIND, "_View Clip"},
        {DBC_MakeClip, BUTTON_KIND, "_Make Clip"},
        {DBC_ClipList, LISTVIEW_KIND, "Clip List:"},
        {DBC_ToolTypes, LISTVIEW_KIND, "Tool Types:"},
        {DBC_ClipSize, TEXT_KIND, "Clip Size (bytes):"},
        {DBC_ClipType, TEXT_KIND, "Clip Type:"},
        {DBC_ToolTypeString, STRING_KIND, nullptr},
        {DBC_Delete, BUTTON_KIND, "Delete Clip"},
        {DBC_Status, TEXT_KIND, "Status:"},
        {DBC_ClipName, TEXT_KIND, nullptr},
        {DBC_ClipNumber, NUMBER_KIND, "Clip #:"},
        {DBC_Update, BUTTON_KIND, "_Update Clip List"},
    };
};

// The settings as a fresh start has them, and the current clip of a fresh
// start, restored around every test.
inline void ResetProgramState()
{
    TTClipPath = DefClipPath;
    TTTextEditor = DefTextEditor;
    TTTextViewer = DefTextViewer;
    TTImageEditor = DefImageEditor;
    TTImageViewer = DefImageViewer;
    TTProgramPath = DefProgramPath;
    CurrentClipNum = 0;
    CurrentClipName[0] = '\0';
    CurrentClipSize = 0;
    CurrentClipType = 0;
    ClipInMemory = 0;
    TheClipNumber = -1;
    ErrMsg[0] = '\0';
}

class ClipActionsTest : public ::testing::Test {
protected:
    ClipActionsTest()
        : display("VORBIX_DISPLAY", "headless"), home("HOME", root.path + "/home"),
          data("XDG_DATA_HOME", root.path + "/home/.local/share"),
          config("XDG_CONFIG_HOME", root.path + "/home/.config"), runtime("XDG_RUNTIME_DIR", root.path + "/run")
    {
        for (const char* folder : {"home", "run", "clips", "t", "work", "progdir"})
            fs::create_directories(root.path + "/" + folder);
        fs::permissions(root.path + "/run", fs::perms::owner_all);
        Testing_ResetDos();
        Testing_ResetDisplay();
        Testing_SetAssign("CLIPS", ClipsDir().c_str());
        Testing_SetAssign("T", HostPath("t").c_str());
        Testing_SetAssign("Work", HostPath("work").c_str());
        Testing_SetAssign("Vorbix", HostPath("progdir").c_str());
        Testing_CaptureCommands(0);
        ResetProgramState();
        // Viewers and editors under names no host has, so that the captured
        // runs name them as written.
        TTTextViewer = const_cast<char*>("ShowText");
        TTImageViewer = const_cast<char*>("ShowPicture");
        TTTextEditor = const_cast<char*>("EditText");
        TTImageEditor = const_cast<char*>("EditPicture");
        window.emplace();
    }
    ~ClipActionsTest() override
    {
        window.reset();
        ResetProgramState();
        Testing_ResetDisplay();
        Testing_ResetDos();
    }

    std::string HostPath(const std::string& relative) const { return root.path + "/" + relative; }
    std::string ClipsDir() const { return HostPath("clips"); }
    std::string ClipFile(LONG unit) const { return ClipsDir() + "/" + std::to_string(unit); }
    std::string TempFile() const { return HostPath("t/VorbixTempFile"); }
    void WriteClip(LONG unit, const std::string& bytes) const { WriteHostFile(ClipFile(unit), bytes); }
    std::optional<std::string> Clip(LONG unit) const
    {
        if (!fs::exists(ClipFile(unit)))
            return std::nullopt;
        return ReadHostFile(ClipFile(unit));
    }

    // The script answers the requesters and drives the number requester.
    static void Script(const std::string& lines) { Testing_SetDisplayScript(lines.c_str()); }

    static std::string DisplayOf(LONG gadget)
    {
        STRPTR text = nullptr;
        GT_GetGadgetAttrs(DBCGadgets[gadget], DBCWnd, nullptr, GTTX_Text, &text, TAG_DONE);
        return text ? text : "";
    }
    static LONG ShownNumber()
    {
        ULONG number = 0;
        GT_GetGadgetAttrs(DBCGadgets[DBC_ClipNumber], DBCWnd, nullptr, GTNM_Number, &number, TAG_DONE);
        return LONG(number);
    }
    static std::vector<std::vector<std::string>> CommandsRun()
    {
        std::vector<std::vector<std::string>> runs;
        for (const Testing_CommandRun& run : Testing_CapturedCommands())
            runs.push_back(run.arguments);
        return runs;
    }
    // The non-empty rows of the clip list by row number.
    static std::vector<std::pair<int, std::string>> ListedRows()
    {
        std::vector<std::pair<int, std::string>> rows;
        for (int row = 0; row < CLIPS_ROWS; ++row)
            if (const char* text = ClipsLvm->lvm_Names + row * ClipsLvm->lvm_Width; *text)
                rows.emplace_back(row, text);
        return rows;
    }

    TemporaryDirectory root;
    EnvironmentVariable display, home, data, config, runtime;
    std::optional<HeadlessMainWindow> window;
};

}  // namespace actionstest
