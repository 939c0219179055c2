// Pasting back on X11: the focused window is noted through the picker's
// own connection, the clipboard's new owner is seen through XFixes, the
// focus goes back through the window manager (_NET_ACTIVE_WINDOW) or, with
// none, directly, and the keys are sent through XTEST.
#include "PasteBack.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace pick {

namespace {

using Clock = std::chrono::steady_clock;

// How long the bridge may take to own the clipboard with the new clip, and
// the focus to reach the window again.
constexpr auto ClipboardWait = std::chrono::milliseconds(2000);
constexpr auto FocusWait = std::chrono::milliseconds(1000);

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class X11ClipboardWatch : public ClipboardWatch {
public:
    X11ClipboardWatch(Display* display, int fixesEvent) : display_(display), fixesEvent_(fixesEvent)
    {
        clipboard_ = XInternAtom(display, "CLIPBOARD", False);
    }
    void Expect() override;
    bool Wait() override;

private:
    std::unique_ptr<Display, DisplayCloser> display_;
    int fixesEvent_;
    Atom clipboard_;
};

class X11PasteBack : public PasteBack {
public:
    X11PasteBack(Display* display, std::unique_ptr<ClipboardWatch> watch) : display_(display), watch_(std::move(watch))
    {
    }

    void Remember() override;
    void ExpectClipboard() override { watch_->Expect(); }
    bool Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error) override;

private:
    Window Root() const { return DefaultRootWindow(display_.get()); }
    Window ClientOf(Window window) const;
    std::vector<std::string> ClassesOf(Window window) const;
    bool GiveFocusBack();
    bool FocusIsBack() const;
    std::vector<unsigned long> PropertyValues(Window window, const char* name, Atom type, long most) const;
    bool ManagerRuns() const;
    bool ManagerActivates() const;
    bool SendChord(const clip::PasteChord& chord, std::string& error);

    std::unique_ptr<Display, DisplayCloser> display_;
    std::unique_ptr<ClipboardWatch> watch_;
    Window focus_ = None;   // the window that had the focus
    Window client_ = None;  // its top-level window, the one with a class
};

Window Parent(Display* display, Window window)
{
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent == root ? None : parent;
}

// The window itself or the first of its ancestors that names its class.
Window X11PasteBack::ClientOf(Window window) const
{
    for (Window at = window; at != None; at = Parent(display_.get(), at)) {
        XClassHint hint{};
        if (XGetClassHint(display_.get(), at, &hint)) {
            XFree(hint.res_name);
            XFree(hint.res_class);
            return at;
        }
    }
    return window;
}

std::vector<std::string> X11PasteBack::ClassesOf(Window window) const
{
    XClassHint hint{};
    if (window == None || !XGetClassHint(display_.get(), window, &hint))
        return {};
    std::vector<std::string> classes = {hint.res_class ? hint.res_class : "", hint.res_name ? hint.res_name : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return classes;
}

void X11PasteBack::Remember()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_.get(), &focus, &revert);
    focus_ = focus == PointerRoot || focus == Root() ? None : focus;
    client_ = focus_ == None ? None : ClientOf(focus_);
}

void X11ClipboardWatch::Expect()
{
    XFixesSelectSelectionInput(display_.get(), DefaultRootWindow(display_.get()), clipboard_,
                               XFixesSetSelectionOwnerNotifyMask);
    XSync(display_.get(), False);
    // Owner changes from before the choice do not count.
    XEvent event;
    while (XCheckTypedEvent(display_.get(), fixesEvent_ + XFixesSelectionNotify, &event)) {
    }
}

// Waits for the next owner of the clipboard: the bridge taking the clip.
bool X11ClipboardWatch::Wait()
{
    const auto end = Clock::now() + ClipboardWait;
    bool taken = false;
    while (!taken && Clock::now() < end) {
        XEvent event;
        while (!taken && XPending(display_.get())) {
            XNextEvent(display_.get(), &event);
            taken = event.type == fixesEvent_ + XFixesSelectionNotify &&
                    reinterpret_cast<XFixesSelectionNotifyEvent&>(event).owner != None;
        }
        pollfd descriptor{ConnectionNumber(display_.get()), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (!taken)
            ::poll(&descriptor, 1, int(std::max<long long>(1, left.count())));
    }
    // A resident picker reads this connection only here: no events pile up
    // for it while it is hidden.
    XFixesSelectSelectionInput(display_.get(), DefaultRootWindow(display_.get()), clipboard_, 0);
    XSync(display_.get(), True);
    return taken;
}

// The 32-bit values (at most that many) of a window's property of the type.
std::vector<unsigned long> X11PasteBack::PropertyValues(Window window, const char* name, Atom type, long most) const
{
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_.get(), window, XInternAtom(display_.get(), name, False), 0, most, False, type, &got,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

// The window a running window manager names as its own: it names itself
// too. A manager that ended may leave its properties on the root window.
bool X11PasteBack::ManagerRuns() const
{
    const std::vector<unsigned long> own = PropertyValues(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (own.empty() || own[0] == None)
        return false;
    XSync(display_.get(), False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A window gone gives an error, ignored.
    const bool alive = PropertyValues(Window(own[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1) == own;
    XSync(display_.get(), False);
    XSetErrorHandler(previous);
    return alive;
}

bool X11PasteBack::ManagerActivates() const
{
    if (!ManagerRuns())
        return false;
    const std::vector<unsigned long> supported = PropertyValues(Root(), "_NET_SUPPORTED", XA_ATOM, 4096);
    const Atom active = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
    return std::find(supported.begin(), supported.end(), active) != supported.end();
}

bool X11PasteBack::FocusIsBack() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_.get(), &focus, &revert);
    for (Window at = focus; at != None && at != PointerRoot; at = Parent(display_.get(), at))
        if (at == focus_ || at == client_)
            return true;
    return false;
}

bool X11PasteBack::GiveFocusBack()
{
    if (ManagerActivates()) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = client_;
        message.xclient.message_type = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;  // from a pager-like tool: honoured at once
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_.get(), Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        XSetInputFocus(display_.get(), focus_, RevertToParent, CurrentTime);
    }
    XSync(display_.get(), False);
    const auto end = Clock::now() + FocusWait;
    while (!FocusIsBack()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A window manager may hand the focus on to the client only after its frame.
    if (!ManagerActivates())
        return true;
    XSetInputFocus(display_.get(), focus_, RevertToParent, CurrentTime);
    XSync(display_.get(), False);
    return true;
}

bool X11PasteBack::SendChord(const clip::PasteChord& chord, std::string& error)
{
    std::vector<KeyCode> modifiers;
    for (const auto& [modifier, name] :
         {std::pair{clip::ModifierControl, "Control_L"}, std::pair{clip::ModifierShift, "Shift_L"},
          std::pair{clip::ModifierAlt, "Alt_L"}, std::pair{clip::ModifierSuper, "Super_L"}})
        if (chord.modifiers & modifier)
            modifiers.push_back(XKeysymToKeycode(display_.get(), XStringToKeysym(name)));
    const KeySym symbol = XStringToKeysym(chord.key.c_str());
    const KeyCode key = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_.get(), symbol);
    if (key == 0 || std::find(modifiers.begin(), modifiers.end(), KeyCode(0)) != modifiers.end()) {
        error = "the keyboard has no key for " + clip::PasteChordText(chord);
        return false;
    }
    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display_.get(), modifier, True, CurrentTime);
    XTestFakeKeyEvent(display_.get(), key, True, CurrentTime);
    XTestFakeKeyEvent(display_.get(), key, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display_.get(), *modifier, False, CurrentTime);
    XSync(display_.get(), False);
    return true;
}

bool X11PasteBack::Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error)
{
    if (focus_ == None) {
        error = "no window had the keyboard focus";
        return false;
    }
    if (!clipboardHeldIt && !watch_->Wait()) {
        error = "the clipboard did not take the clip (is vorbix-bridge running?)";
        return false;
    }
    if (!GiveFocusBack()) {
        error = "the window that had the focus did not take it back";
        return false;
    }
    return SendChord(clip::PasteChordFor(ClassesOf(client_), setting), error);
}

}  // namespace

std::unique_ptr<ClipboardWatch> OpenClipboardWatch()
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    int event = 0, error = 0;
    if (!display || !XFixesQueryExtension(display.get(), &event, &error))
        return nullptr;
    return std::make_unique<X11ClipboardWatch>(display.release(), event);
}

std::unique_ptr<PasteBack> OpenX11PasteBack(std::string& why)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        why = "no X display";
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        why = "the X server offers no XTEST extension";
        return nullptr;
    }
    std::unique_ptr<ClipboardWatch> watch = OpenClipboardWatch();
    if (!watch) {
        why = "the X server offers no XFIXES extension";
        return nullptr;
    }
    return std::make_unique<X11PasteBack>(display.release(), std::move(watch));
}

}  // namespace pick
