// The ASL file requester on FLTK's own file chooser (no desktop dialogs):
// the program's title, button texts, drawer, pattern, position, size and
// save mode are honoured; the answer is split into drawer and file.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>
#include <cstring>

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

// The chooser makes its cancel button with FLTK's shared "Cancel" text;
// that button is found by it and given the program's text.
Fl_Widget* CancelButtonIn(Fl_Group& group)
{
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget* child = group.child(i);
        if (child->label() && std::strcmp(child->label(), fl_cancel) == 0 && dynamic_cast<Fl_Button*>(child))
            return child;
        if (Fl_Group* inner = child->as_group())
            if (Fl_Widget* found = CancelButtonIn(*inner))
                return found;
    }
    return nullptr;
}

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
    Fl_File_Chooser chooser(drawer, pattern.c_str(), ChooserType(request), request.title.c_str());
    chooser.preview(0);
    if (!request.positiveText.empty())
        chooser.ok_label(request.positiveText.c_str());
    Fl_Window& window = *chooser.newButton->window();
    if (Fl_Widget* cancel = CancelButtonIn(window); cancel && !request.negativeText.empty())
        cancel->copy_label(request.negativeText.c_str());
    if (std::string initial = InitialPath(request); !initial.empty())
        chooser.value(initial.c_str());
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
