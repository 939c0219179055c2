// The ASL file requester on FLTK's own file chooser (no desktop dialogs,
// which take neither the program's button texts nor its place and size):
// the program's title, button texts, drawer, pattern, position, size and
// save mode are honoured; the answer is split into drawer and file.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>
#include <cstring>
#include <string>
#include <utility>

namespace platform::display::fltk {

namespace {

int ChooserType(const FileRequestModel& request)
{
    int type = request.drawersOnly ? Fl_File_Chooser::DIRECTORY : Fl_File_Chooser::SINGLE;
    return request.saveMode ? type | Fl_File_Chooser::CREATE : type;
}

std::string InitialPath(const FileRequestModel& request)
{
    if (request.initialFile.empty())
        return {};
    if (request.initialHostDrawer.empty())
        return request.initialFile;
    std::string path = request.initialHostDrawer;
    if (path.back() != '/')
        path += '/';
    return path + request.initialFile;
}

// Room left of the pattern choice's label, from the window's edge.
constexpr int PatternLabelMargin = 10;

// The first widget inside the group, at any depth, that the test accepts.
template <typename Test>
Fl_Widget* FindIn(Fl_Group& group, Test test)
{
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget* child = group.child(i);
        if (test(child))
            return child;
        if (Fl_Group* inner = child->as_group())
            if (Fl_Widget* found = FindIn(*inner, test))
                return found;
    }
    return nullptr;
}

// The chooser makes its cancel button with FLTK's shared "Cancel" text;
// that button is found by it and given the program's text.
Fl_Widget* CancelButtonIn(Fl_Group& group)
{
    return FindIn(group, [](Fl_Widget* child) {
        return child->label() && std::strcmp(child->label(), fl_cancel) == 0 && dynamic_cast<Fl_Button*>(child);
    });
}

// The pattern choice has room on its left for FLTK's "Show:"; a longer
// translation moves it right, narrowing it, so that its label stays whole.
void FitPatternLabel(Fl_Group& window)
{
    Fl_Widget* choice = FindIn(window, [](Fl_Widget* child) {
        return child->label() && std::strcmp(child->label(), Fl_File_Chooser::show_label) == 0 &&
               dynamic_cast<Fl_Choice*>(child);
    });
    if (!choice)
        return;
    int width = 0, height = 0;
    choice->measure_label(width, height);
    const int shift = width + PatternLabelMargin - choice->x();
    if (shift > 0 && shift < choice->w() / 2)
        choice->resize(choice->x() + shift, choice->y(), choice->w() - shift, choice->h());
}

}  // namespace

void LabelFileChooserButtons(Fl_File_Chooser& chooser, const std::string& positive, const std::string& negative)
{
    // FLTK sizes its cancel button for "Cancel"; a translated text is often
    // wider, so the button grows leftwards to fit it. ok_label() then places
    // the OK button beside it, sized to its own text.
    Fl_Window& window = *chooser.newButton->window();
    FitPatternLabel(window);
    if (Fl_Widget* cancel = CancelButtonIn(window); cancel && !negative.empty()) {
        cancel->copy_label(negative.c_str());
        int width = 0, height = 0;
        cancel->measure_label(width, height);
        const int wanted = width + 20;
        if (wanted > cancel->w())
            cancel->resize(cancel->x() + cancel->w() - wanted, cancel->y(), wanted, cancel->h());
    }
    if (!positive.empty()) {
        chooser.ok_label(positive.c_str());
        // ok_label() keeps the pointer it is given; the button gets a copy of
        // its own, so that the text may go before the chooser does.
        const char* given = positive.c_str();
        if (Fl_Widget* ok = FindIn(window, [given](Fl_Widget* child) { return child->label() == given; }))
            ok->copy_label(given);
    } else
        chooser.ok_label(chooser.ok_label());
}

ChooserLabels::ChooserLabels(const FileRequestModel::ChooserTexts& texts)
{
    const std::pair<const char**, const std::string*> labels[] = {
        {&Fl_File_Chooser::show_label, &texts.show},
        {&Fl_File_Chooser::all_files_label, &texts.allFiles},
        {&Fl_File_Chooser::custom_filter_label, &texts.customFilter},
        {&Fl_File_Chooser::existing_file_label, &texts.existingFile},
        {&Fl_File_Chooser::favorites_label, &texts.favorites},
        {&Fl_File_Chooser::add_favorites_label, &texts.addFavorites},
        {&Fl_File_Chooser::manage_favorites_label, &texts.manageFavorites},
        {&Fl_File_Chooser::filesystems_label, &texts.fileSystems},
        {&Fl_File_Chooser::filename_label, &texts.filename},
        {&Fl_File_Chooser::new_directory_label, &texts.newDirectory},
        {&Fl_File_Chooser::new_directory_tooltip, &texts.newDirectoryTip},
        {&Fl_File_Chooser::preview_label, &texts.preview},
        {&Fl_File_Chooser::save_label, &texts.save},
        {&Fl_File_Chooser::hidden_label, &texts.showHidden},
    };
    for (const auto& [label, text] : labels) {
        if (text->empty())
            continue;
        saved_.push_back({label, *label});
        *label = text->c_str();
    }
}

ChooserLabels::~ChooserLabels()
{
    for (const auto& [label, previous] : saved_)
        *label = previous;
}

namespace {

// The chooser completes what is typed into its name field after each key.
// A name without a drawer it makes absolute against the process's working
// directory, not the drawer shown, and it puts the cursor back to the
// start, so that a new name typed there comes out garbled. The field's
// callback is wrapped: such a name is first joined to the drawer shown,
// with the cursor after what was typed, and then handed to the chooser.
class NameField {
public:
    explicit NameField(Fl_File_Chooser& chooser) : chooser_(chooser)
    {
        Fl_Window& window = *chooser.newButton->window();
        field_ = static_cast<Fl_Input*>(
            FindIn(window, [](Fl_Widget* child) { return dynamic_cast<Fl_File_Input*>(child) != nullptr; }));
        if (!field_)
            return;
        chooserCallback_ = field_->callback();
        chooserData_ = field_->user_data();
        field_->callback(Typed, this);
    }
    NameField(const NameField&) = delete;
    NameField& operator=(const NameField&) = delete;
    ~NameField()
    {
        if (field_)
            field_->callback(chooserCallback_, chooserData_);
    }

private:
    static void Typed(Fl_Widget* widget, void* data)
    {
        auto* self = static_cast<NameField*>(data);
        self->joinToDrawer();
        self->followTypedDrawer();
        if (self->chooserCallback_)
            self->chooserCallback_(widget, self->chooserData_);
    }

    // A path typed whole goes to its drawer as it is typed. The chooser
    // would change there itself, but it takes the drawer part of "/" for
    // the process's working directory, writes that into the field and
    // leaves the cursor where it was, so that the rest of the path lands in
    // the middle of it. The drawer shown is changed here first, an existing
    // one only, and the field keeps the text and the cursor as typed.
    void followTypedDrawer()
    {
        const int key = Fl::event_key();
        const char* name = field_->value();
        if (key == FL_BackSpace || key == FL_Delete || !name || *name != '/')
            return;
        const std::string typed = name;
        const std::size_t slash = typed.rfind('/');
        const std::string drawer = slash == 0 ? "/" : typed.substr(0, slash);
        const char* shown = chooser_.directory();
        if ((shown && drawer == shown) || !fl_filename_isdir(drawer.c_str()))
            return;
        const int position = field_->position();
        const int mark = field_->mark();
        chooser_.directory(drawer.c_str());
        field_->value(typed.c_str());
        field_->position(position, mark);
    }

    void joinToDrawer()
    {
        const char* name = field_->value();
        const char* drawer = chooser_.directory();
        if (!name || !*name || *name == '/' || *name == '~' || !drawer || !*drawer)
            return;
        std::string prefix = drawer;
        if (prefix.back() != '/')
            prefix += '/';
        int position = field_->position() + static_cast<int>(prefix.size());
        field_->value((prefix + name).c_str());
        field_->position(position);
    }

    Fl_File_Chooser& chooser_;
    Fl_Input* field_ = nullptr;
    Fl_Callback* chooserCallback_ = nullptr;
    void* chooserData_ = nullptr;
};

void ApplyGeometry(Fl_Window& window, const FileRequestModel& request, Fl_Window* parent)
{
    int width = request.width > 0 ? request.width : window.w();
    int height = request.height > 0 ? request.height : window.h();
    window.size(width, height);
    PlaceDialog(window, parent, request.left, request.top);
}

FileChoice ChoiceOf(const char* path, bool drawersOnly)
{
    std::string value = path;
    if (drawersOnly)
        return {value, ""};
    std::size_t slash = value.find_last_of('/');
    if (slash == std::string::npos)
        return {"", value};
    return {slash == 0 ? "/" : value.substr(0, slash), value.substr(slash + 1)};
}

}  // namespace

std::optional<FileChoice> ShowFileRequest(Fl_Window* parent, const FileRequestModel& request)
{
    std::string pattern = request.hostPattern.empty() ? "*" : request.hostPattern;
    const char* drawer = request.initialHostDrawer.empty() ? nullptr : request.initialHostDrawer.c_str();
    const ChooserLabels labels(request.chooserTexts);
    Fl_File_Chooser chooser(drawer, pattern.c_str(), ChooserType(request), request.title.c_str());
    chooser.preview(0);
    LabelFileChooserButtons(chooser, request.positiveText, request.negativeText);
    Fl_Window& window = *chooser.newButton->window();
    if (std::string initial = InitialPath(request); !initial.empty())
        chooser.value(initial.c_str());
    NameField nameField(chooser);
    bool ran = RunModalLoop({
        .build =
            [&] {
                chooser.show();
                ApplyGeometry(window, request, parent);
                return chooser.shown() != 0;
            },
        .waitOnce = [] { Fl::wait(); },
        .finished = [&] { return !chooser.shown(); },
        .restore = [&] { chooser.hide(); },
    });
    if (!ran || chooser.count() < 1 || !chooser.value() || !*chooser.value())
        return std::nullopt;
    return ChoiceOf(chooser.value(), request.drawersOnly);
}

}  // namespace platform::display::fltk
