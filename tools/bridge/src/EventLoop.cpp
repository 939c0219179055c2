#include "EventLoop.h"

#include "Log.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace bridge {
namespace {

// Milliseconds until the nearest transfer deadline, -1 (no time-out) when
// nothing waits.
int Timeout(const SelectionBackend& selections)
{
    std::optional<Clock::time_point> deadline = selections.NextDeadline();
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

}  // namespace

int BlockTerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        return -1;
    std::signal(SIGPIPE, SIG_IGN);
    // A clip past the file size limit fails as a write, it does not end the bridge.
    std::signal(SIGXFSZ, SIG_IGN);
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

LoopEnd RunLoop(Bridge& bridge, SelectionBackend& selections, UnitWatcher& watcher, int signals,
                SettingsWatch* settings, const SyncFolder* sync)
{
    enum { Desktop, Units, Signals, Icon, Sync };
    pollfd inputs[5] = {{selections.EventDescriptor(), POLLIN, 0},
                        {watcher.Descriptor(), POLLIN, 0},
                        {signals, POLLIN, 0},
                        {settings ? settings->Descriptor() : -1, POLLIN, 0},
                        {sync ? sync->Descriptor() : -1, POLLIN, 0}};
    while (bridge.Running()) {
        if (!selections.Dispatch())
            return LoopEnd::DesktopGone;
        if (!bridge.Running())
            break;
        if (poll(inputs, 5, Timeout(selections)) < 0 && errno != EINTR) {
            LogError("poll failed");
            return LoopEnd::DesktopGone;
        }
        if (inputs[Signals].revents & POLLIN) {
            signalfd_siginfo signal{};
            [[maybe_unused]] ssize_t got = read(signals, &signal, sizeof signal);
            LogDetail("signal %u: ending", signal.ssi_signo);
            return LoopEnd::Signal;
        }
        if (inputs[Units].revents & POLLIN && !watcher.TakeChanges().empty())
            bridge.UnitChanged();
        if (inputs[Sync].revents & POLLIN) {
            // A copy made on the desktop meanwhile is newer than what
            // arrived: the owner query brings every owner change made before
            // it, their collection starts first, and the arrival waits.
            selections.OwnedByOther(Selection::Clipboard);
            if (!selections.Dispatch())
                return LoopEnd::DesktopGone;
            bridge.SyncArrived();
        }
        if (watcher.DirectoryGone())
            return LoopEnd::WatchLost;
        if (inputs[Desktop].revents & (POLLERR | POLLHUP))
            return LoopEnd::DesktopGone;
        selections.ExpireTransfers(Clock::now());
        if (inputs[Icon].revents & POLLIN && settings->TakeChange())
            return LoopEnd::SettingsChanged;
    }
    return LoopEnd::Asked;
}

}  // namespace bridge
