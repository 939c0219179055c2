// Change notification: an inotify watch on the host path and a thread that
// sleeps in poll until it reports, then signals the task. A task waiting in
// Wait (also the GUI task pumping the toolkit) wakes as for any signal.
#include "dos/host.h"
#include "dos/internal.h"
#include "platform/exec.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// A file counts as changed when its writer closes it, not at each write, so a save made in many
// steps reports once.
constexpr uint32_t WatchedEvents =
    IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Owns the inotify descriptor, the eventfd that ends the thread, and the thread itself, which uses
// both until it is joined. Copying is deleted because a second owner would close the same
// descriptors again.
class ChangeWatch {
public:
    ChangeWatch(int inotify, Task* task, ULONG signals)
        : inotify(inotify), stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), task(task), signals(signals)
    {
        // Started in the body, once the descriptors, task and signal mask that Run reads are all
        // set.
        thread = std::thread([this] { Run(); });
    }
    ~ChangeWatch()
    {
        uint64_t one = 1;
        // Adding to the eventfd counter makes it readable, which ends the endless poll in Run. The
        // descriptors are closed only after the join, as the thread polls them until then.
        [[maybe_unused]] ssize_t written = write(stop, &one, sizeof one);
        thread.join();
        close(stop);
        close(inotify);
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    bool usable() const { return stop >= 0; }

private:
    void Run()
    {
        pollfd descriptors[2] = {{inotify, POLLIN, 0}, {stop, POLLIN, 0}};
        // The timeout of -1 sleeps without limit; a poll interrupted by a host signal is simply
        // repeated.
        while (poll(descriptors, 2, -1) >= 0 || errno == EINTR) {
            // Looked at before the events, so a watch being ended does not signal the task for
            // changes still queued.
            if (descriptors[1].revents)
                return;
            if (descriptors[0].revents & POLLIN && Drain())
                Signal(task, signals);
        }
    }
    // Reads the waiting events: whether there were any.
    bool Drain()
    {
        // Aligned for the inotify_event records the kernel writes here. Their contents are not
        // looked at: a burst of changes becomes one signal.
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        // Ends when the queue is empty, because the descriptor is non-blocking; a blocking one
        // would hold the thread here, deaf to the stop event.
        while (read(inotify, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

    int inotify;
    int stop;
    Task* task;
    ULONG signals;
    std::thread thread;
};

}  // namespace
}  // namespace platform

BOOL StartNotify(struct NotifyRequest* request)
{
    using namespace platform;
    // The signal number becomes a bit in a mask below, so it must lie in 0 to 31: number 5 gives
    // 0x20.
    if (!request || !request->nr_Name || !(request->nr_Flags & NRF_SEND_SIGNAL) || request->nr_SignalNum > 31)
        return FailWith(FALSE, ERROR_REQUIRED_ARG_MISSING);
    std::optional<std::string> path = HostPathOf(request->nr_Name);
    if (!path)
        return FailWith(FALSE, ERROR_OBJECT_NOT_FOUND);
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        return FailWithErrno(FALSE);
    if (inotify_add_watch(inotify, path->c_str(), WatchedEvents) < 0) {
        // Taken before close, which may change errno.
        const BOOL failed = FailWithErrno(FALSE);
        close(inotify);
        return failed;
    }
    Task* task = request->nr_Task ? request->nr_Task : FindTask(nullptr);
    auto* watch = new ChangeWatch(inotify, task, 1UL << request->nr_SignalNum);
    if (!watch->usable()) {
        delete watch;
        return FailWith(FALSE, ERROR_NO_FREE_STORE);
    }
    request->nr_Watch = watch;
    return TRUE;
}

// Returns only after the watch's thread has ended, so it sends no signal afterwards. Clearing
// nr_Watch makes a second call do nothing.
void EndNotify(struct NotifyRequest* request)
{
    if (!request || !request->nr_Watch)
        return;
    delete static_cast<platform::ChangeWatch*>(request->nr_Watch);
    request->nr_Watch = nullptr;
}
