// The GUI task's Wait on FLTK: while it waits, the task's wake descriptor
// joins the file descriptors FLTK watches, so Fl::wait() sleeps until an X
// event or a signal comes, and no one polls.
#include "display/fltk/fltk_backend.h"

#include "exec/internal.h"

#include <FL/Fl.H>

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

}  // namespace

void WaitForSignals(Task* task, ULONG signals)
{
    WakeWatch watch(task);
    while (!(PendingSignals(task) & signals))
        Fl::wait();
    DrainTaskWakeFd(task);
}

}  // namespace platform::display::fltk
