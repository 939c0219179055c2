#include "ToolDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace view {

namespace {

const char* programName = "vorbix";

// FLTK calls this when it cannot open the display; its default would exit with its own text.
void DisplayFailed(const char* format, ...)
{
    std::fprintf(stderr, "%s: no display reachable: ", programName);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

}  // namespace

bool OpenToolDisplay(const char* program)
{
    programName = program;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "%s: no display reachable: DISPLAY is not set\n", program);
        return false;
    }
    Fl::fatal = DisplayFailed;
    // The window class is the program's name ("vorbix-view", "Vorbix-view"),
    // which its desktop entry names as StartupWMClass.
    Fl_Window::default_xclass(program);
    fl_open_display();
    return true;
}

}  // namespace view
