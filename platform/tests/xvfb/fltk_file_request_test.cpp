// The FLTK file requester in save mode on a real X display: a new name
// typed into its name field, over the drawer or the file shown there,
// comes back whole as drawer and file. The keys reach it through the X
// server (xdotool); without a display or xdotool the test is skipped (77).
#include "display/fltk/fltk_backend.h"
#include "support/x_windows.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace display = platform::display;

constexpr int Skipped = 77;
constexpr const char* Title = "Save test";

using xtest::Has;

// Types the keys into the requester once it shows, then presses Return; a
// requester still open a few seconds later is cancelled with Escape.
std::thread Typist(const std::string& keys)
{
    return std::thread([keys] {
        const std::string window = xtest::FindWindow(Title);
        if (window.empty())
            return;
        const std::string pointer = "xdotool mousemove --sync --window " + window + " 5 5";
        std::system((pointer + "; sleep 0.3; " + keys + "; sleep 0.2; xdotool key Return").c_str());
        std::system(("sleep 3; xdotool search --onlyvisible --name '^" + std::string(Title) + "$' >/dev/null 2>&1 && " +
                     pointer + " key Escape")
                        .c_str());
    });
}

class FltkFileRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !Has("xdotool")) {
            std::fprintf(stderr, "skipped: needs DISPLAY and xdotool\n");
            std::exit(Skipped);
        }
        std::string pattern = (fs::temp_directory_path() / "vorbix-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        drawer = pattern;
        std::ofstream(drawer / "old.iff") << "FORM";
        backend = display::fltk::CreateBackend();
        ASSERT_NE(backend, nullptr);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(drawer, error);
    }

    fs::path drawer;
    std::unique_ptr<display::Backend> backend;
};

TEST_F(FltkFileRequest, SaveModeTakesANewNameTypedIntoTheNameField)
{
    struct Case {
        const char* what;
        const char* initialFile;
        std::string keys;       // shell commands
        const char* subdrawer;  // where the answer's drawer lies in the drawer shown
        const char* file;       // the answer's file
    };
    fs::create_directories(drawer / "x");
    const Case cases[] = {
        {"a new name in the empty field", "", "xdotool type --delay 30 newclip", "", "newclip"},
        {"a new name over the file shown", "old.iff", "xdotool key ctrl+a; xdotool type --delay 30 fresh.iff", "",
         "fresh.iff"},
        {"an existing file's name", "", "xdotool type --delay 30 old.iff", "", "old.iff"},
        {"a whole path through a drawer", "",
         "xdotool key ctrl+a; xdotool type --delay 30 '" + (drawer / "x/clip.iff").string() + "'", "x", "clip.iff"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        display::FileRequestModel request;
        request.title = Title;
        request.initialHostDrawer = drawer.string();
        request.initialFile = test.initialFile;
        request.saveMode = true;
        std::thread typist = Typist(test.keys);
        std::optional<display::FileChoice> choice = display::fltk::ShowFileRequest(nullptr, request);
        typist.join();
        ASSERT_TRUE(choice) << "the requester was cancelled";
        EXPECT_EQ(fs::path(choice->drawer), *test.subdrawer ? drawer / test.subdrawer : drawer);
        EXPECT_EQ(choice->file, test.file);
    }
}

}  // namespace

namespace {

void CollectButtons(Fl_Group& group, std::vector<Fl_Widget*>& buttons)
{
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget* child = group.child(i);
        if (child->label() && dynamic_cast<Fl_Button*>(child))
            buttons.push_back(child);
        if (Fl_Group* inner = child->as_group())
            CollectButtons(*inner, buttons);
    }
}

// Translated texts are wider than FLTK's "Cancel": each button fits its text
// and the two do not overlap.
TEST_F(FltkFileRequest, ButtonsFitTheirTranslatedTexts)
{
    const std::pair<const char*, const char*> labels[] = {
        {" OK! ", " ABBRECHEN! "}, {"Speichern", "Annulla!"}, {"", ""}, {" OK! ", " CANCEL! "}};
    for (const auto& [positive, negative] : labels) {
        SCOPED_TRACE(negative);
        Fl_File_Chooser chooser(drawer.c_str(), "*", Fl_File_Chooser::CREATE, Title);
        display::fltk::LabelFileChooserButtons(chooser, positive, negative);
        Fl_Group& window = *chooser.newButton->window();
        std::vector<Fl_Widget*> buttons;
        CollectButtons(window, buttons);
        Fl_Widget* cancel = nullptr;
        Fl_Widget* ok = nullptr;
        for (Fl_Widget* button : buttons) {
            if (*negative && std::string(button->label()) == negative)
                cancel = button;
            if (*positive && std::string(button->label()) == positive)
                ok = button;
        }
        for (Fl_Widget* button : {cancel, ok}) {
            if (!button)
                continue;
            int width = 0, height = 0;
            button->measure_label(width, height);
            EXPECT_GE(button->w(), width) << button->label();
        }
        if (cancel && ok) {
            EXPECT_LE(ok->x() + ok->w(), cancel->x());
        }
        if (*negative) {
            EXPECT_NE(cancel, nullptr);
        }
    }
}

}  // namespace

namespace {

void CollectLabelled(Fl_Group& group, const std::string& text, std::vector<Fl_Widget*>& found)
{
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget* child = group.child(i);
        if (child->label() && text == child->label())
            found.push_back(child);
        if (Fl_Group* inner = child->as_group())
            CollectLabelled(*inner, text, found);
    }
}

bool HasLabel(Fl_Group& group, const std::string& text)
{
    std::vector<Fl_Widget*> found;
    CollectLabelled(group, text, found);
    return !found.empty();
}

// The chooser's own texts are the program's while a requester is built, and
// FLTK's again afterwards.
TEST_F(FltkFileRequest, ChooserTextsAreTheProgramsWhileItShows)
{
    const char* ownShow = Fl_File_Chooser::show_label;
    display::FileRequestModel::ChooserTexts texts;
    texts.show = "Afficher :";
    texts.favorites = "Favoriten";
    texts.filename = "Dateiname:";
    {
        const display::fltk::ChooserLabels labels(texts);
        Fl_File_Chooser chooser(drawer.c_str(), "*", Fl_File_Chooser::CREATE, Title);
        display::fltk::LabelFileChooserButtons(chooser, "", "");
        Fl_Group& window = *chooser.newButton->window();
        for (const std::string& text : {texts.show, texts.favorites, texts.filename})
            EXPECT_TRUE(HasLabel(window, text)) << text;
        EXPECT_FALSE(HasLabel(window, ownShow));
        // The long label of the pattern choice fits left of it.
        std::vector<Fl_Widget*> labelled;
        CollectLabelled(window, texts.show, labelled);
        ASSERT_EQ(labelled.size(), 1u);
        int width = 0, height = 0;
        labelled[0]->measure_label(width, height);
        EXPECT_GE(labelled[0]->x(), width);
    }
    EXPECT_STREQ(Fl_File_Chooser::show_label, ownShow);
    EXPECT_STREQ(Fl_File_Chooser::preview_label, "Preview") << "a text not given stays FLTK's";
}

}  // namespace
