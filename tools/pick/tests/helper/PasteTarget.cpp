// A window for the picker's tests to paste into: it takes the keyboard
// focus, writes each key chord it receives ("key ctrl+shift+v") to the file
// named by its second argument, and pastes the CLIPBOARD on a Ctrl chord of
// V, writing "pasted TEXT". Its WM_CLASS class is the first argument, so
// that it stands for a terminal or any other program. It prints "ready"
// once it has the focus, and runs until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

std::string ChordText(const XKeyEvent& event, KeySym symbol)
{
    std::string text;
    if (event.state & ControlMask)
        text += "ctrl+";
    if (event.state & ShiftMask)
        text += "shift+";
    if (event.state & Mod1Mask)
        text += "alt+";
    const char* name = XKeysymToString(symbol);
    return text + (name ? name : "?");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    std::FILE* log = std::fopen(argv[2], "w");
    if (!display || !log)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
    XClassHint hint{const_cast<char*>("paste-target"), argv[1]};
    XSetClassHint(display, window, &hint);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(display, window);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "PASTED", False);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        } else if (event.type == FocusIn) {
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (event.type == KeyPress) {
            const KeySym symbol = XLookupKeysym(&event.xkey, 0);
            if (IsModifierKey(symbol))
                continue;
            std::fprintf(log, "key %s\n", ChordText(event.xkey, symbol).c_str());
            std::fflush(log);
            if ((event.xkey.state & ControlMask) && symbol == XK_v)
                XConvertSelection(display, clipboard, utf8, property, window, event.xkey.time);
        } else if (event.type == SelectionNotify && event.xselection.property == property) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                               &after, &data);
            std::fprintf(log, "pasted %.*s\n", int(count), data ? reinterpret_cast<char*>(data) : "");
            std::fflush(log);
            if (data)
                XFree(data);
        }
    }
}
