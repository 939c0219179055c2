// The GUI task's Wait on FLTK: while it waits, the task's wake descriptor
// joins the file descriptors FLTK watches, so Fl::wait() sleeps until an X
// event or a signal comes, and no one polls. A wait for something other
// than its windows (a command it runs, a device) is a busy one: the windows
// are still drawn, show the busy pointer, and take no input.
#include "display/fltk/fltk_backend.h"

#include "exec/internal.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace platform::display::fltk {

namespace {

class WakeWatch {
public:
    explicit WakeWatch(Task* task) : fd_(TaskWakeFd(task))
    {
        if (fd_ >= 0)
            Fl::add_fd(
                fd_, FL_READ, [](FL_SOCKET, void* data) { DrainTaskWakeFd(static_cast<Task*>(data)); }, task);
    }
    ~WakeWatch()
    {
        if (fd_ >= 0)
            Fl::remove_fd(fd_, FL_READ);
    }
    WakeWatch(const WakeWatch&) = delete;
    WakeWatch& operator=(const WakeWatch&) = delete;

private:
    int fd_;
};

// Input events dropped while busy: pointer, keys, drops and the window
// manager's close. Exposing and drawing go on.
bool IsInput(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
    case FL_CLOSE:
        return true;
    default:
        return false;
    }
}

// Drops the input meant for the windows while it lives (rather than
// letting it wait to be replayed afterwards), and gives them the busy
// pointer once the wait has lasted long enough to be seen.
class BusyWindows {
public:
    BusyWindows() : previous_(Fl::event_dispatch())
    {
        Fl::event_dispatch(DropInput);
        Fl::add_timeout(PointerDelay, ShowPointer, this);
    }
    ~BusyWindows()
    {
        Fl::remove_timeout(ShowPointer, this);
        Fl::event_dispatch(previous_);
        if (pointerShown_)
            SetPointer(FL_CURSOR_DEFAULT);
    }
    BusyWindows(const BusyWindows&) = delete;
    BusyWindows& operator=(const BusyWindows&) = delete;

private:
    static constexpr double PointerDelay = 0.2;  // seconds; shorter waits pass unseen

    static int DropInput(int event, Fl_Window* window) { return IsInput(event) ? 1 : Fl::handle_(event, window); }

    static void ShowPointer(void* data)
    {
        static_cast<BusyWindows*>(data)->pointerShown_ = true;
        SetPointer(FL_CURSOR_WAIT);
    }

    static void SetPointer(Fl_Cursor cursor)
    {
        for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
            window->cursor(cursor);
        Fl::flush();
    }

    Fl_Event_Dispatch previous_;
    bool pointerShown_ = false;
};

void RunUntilSignalled(Task* task, ULONG signals)
{
    WakeWatch watch(task);
    while (!(PendingSignals(task) & signals))
        Fl::wait();
    DrainTaskWakeFd(task);
}

}  // namespace

void WaitForSignals(Task* task, ULONG signals)
{
    if (signals & WindowPortSignals(task)) {
        RunUntilSignalled(task, signals);
        return;
    }
    BusyWindows busy;
    RunUntilSignalled(task, signals);
}

}  // namespace platform::display::fltk
