// The FLTK display backend (FLTK 1.3 on X11): real windows for people.
// See display/backend.h for the contract it fulfils.
//
// For measuring start-up (bench/gui_startup_bench): with the environment
// variable VORBIX_FLTK_EXIT_AFTER_DRAW set, the program ends with exit code
// 0 as soon as its first window has been drawn.
#pragma once

#include "display/backend.h"

#include <utility>
#include <vector>

class Fl_File_Chooser;
class Fl_Window;

namespace platform::display {
// The FLTK row of the table of displays (bootstrap.cpp).
extern const Bootstrap FltkBootstrap;
}  // namespace platform::display

namespace platform::display::fltk {

// Whether an X display can be opened (DISPLAY names a reachable server).
bool XDisplayReachable();
// The backend on a newly opened X display, or null when none opens.
std::unique_ptr<Backend> CreateBackend();

// ---- Requesters, each run through RunModalLoop over the parent window -------------------
std::optional<int> ShowEasyRequest(Fl_Window* parent, const EasyRequestModel& request);
std::optional<FileChoice> ShowFileRequest(Fl_Window* parent, const FileRequestModel& request);
// Gives the file chooser's OK and cancel buttons the program's texts (empty:
// FLTK's own), each button wide enough for its text, and room to the label
// of its pattern choice.
void LabelFileChooserButtons(Fl_File_Chooser& chooser, const std::string& positive, const std::string& negative);
// While it lives, the chooser's own texts (FLTK keeps them in static
// members, read as a chooser is built and used) are the program's; the
// texts must outlive it. An empty text keeps FLTK's own.
class ChooserLabels {
public:
    explicit ChooserLabels(const FileRequestModel::ChooserTexts& texts);
    ~ChooserLabels();
    ChooserLabels(const ChooserLabels&) = delete;
    ChooserLabels& operator=(const ChooserLabels&) = delete;

private:
    std::vector<std::pair<const char**, const char*>> saved_;
};
std::optional<FontChoice> ShowFontRequest(Fl_Window* parent, const FontRequestModel& request);
std::optional<ScreenMode> ShowScreenModeRequest(Fl_Window* parent, const ScreenModeRequestModel& request);

// ---- The GUI task's Wait ------------------------------------------------------------------
// Runs FLTK's event loop until one of the signals has arrived; the task's
// wake descriptor is watched so that a Signal from another task ends it.
// When none of the signals is a window's, the windows are busy meanwhile:
// drawn, with the busy pointer, their input dropped.
void WaitForSignals(Task* task, ULONG signals);

}  // namespace platform::display::fltk
