// watch: one line per change of the watched units, as it happens. The
// desktop bridge's unit watcher wakes the loop (inotify on the clip
// directory); the units' clip ids tell a real change from a repeated event,
// and clips the history only moved to another unit are not reported again.
#include "ClipSummary.h"
#include "Commands.h"

#include "clip/HistoryMoves.h"
#include "clip/UnitWatcher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace clipcli {

namespace {

// Ctrl-C and SIGTERM arrive as a readable descriptor, so that the loop ends
// cleanly instead of dying inside a write.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigprocmask(SIG_BLOCK, &signals_, nullptr);
        descriptor_ = signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    // The signals that arrived are taken before they are unblocked, or the
    // one that ended the loop would then end the program by its default action.
    ~StopSignals()
    {
        signalfd_siginfo taken{};
        while (descriptor_ >= 0 && read(descriptor_, &taken, sizeof taken) == sizeof taken) {
        }
        if (descriptor_ >= 0)
            close(descriptor_);
        sigprocmask(SIG_UNBLOCK, &signals_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int Descriptor() const { return descriptor_; }

private:
    sigset_t signals_{};
    int descriptor_ = -1;
};

struct UnitState {
    std::optional<clip::ClipId> clipId;
    bool holdsClip = false;
    friend bool operator==(const UnitState&, const UnitState&) = default;
};

class UnitReporter {
public:
    explicit UnitReporter(const std::vector<unsigned>& units)
    {
        for (const unsigned unit : units)
            states_[unit] = Look(unit).first;
    }

    // Prints the unit's line when it changed since it was last seen, unless
    // the change only moved a clip of the history from another unit.
    void Report(unsigned unit)
    {
        const auto [state, summary] = Look(unit);
        if (states_[unit] == state)
            return;
        states_[unit] = state;
        if (clip::MovedByHistory(int(unit)))
            return;
        if (summary) {
            std::printf("%s\n", SummaryLine(*summary, 0).c_str());
        } else {
            std::printf("%3u  cleared\n", unit);
        }
        std::fflush(stdout);
    }

private:
    static std::pair<UnitState, std::optional<ClipSummary>> Look(unsigned unit)
    {
        std::string error;
        std::optional<ClipSummary> summary = SummariseUnit(int(unit), clip::CurrentHistory(), error);
        if (!error.empty())
            Complain("unit " + std::to_string(unit) + ": " + error);
        return {{clip::CurrentClipId(int(unit)), summary.has_value()}, std::move(summary)};
    }

    std::map<unsigned, UnitState> states_;
};

}  // namespace

int Watch(const Options& options)
{
    std::vector<unsigned> units;
    for (int unit = options.unit.value_or(0); unit <= options.unit.value_or(clip::HighestUnit); ++unit)
        units.push_back(unsigned(unit));
    const std::string directory = clip::ClipDirectory();
    if (directory.empty()) {
        Complain(NoClipDirectory);
        return InputOutputError;
    }
    std::string error;
    const std::unique_ptr<clip::UnitWatcher> watcher = clip::UnitWatcher::Open(directory, units, error);
    if (!watcher) {
        Complain(directory + ": " + error);
        return InputOutputError;
    }
    const StopSignals stop;
    UnitReporter reporter(units);
    for (;;) {
        pollfd waiting[] = {{watcher->Descriptor(), POLLIN, 0}, {stop.Descriptor(), POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0 && errno != EINTR) {
            Complain("cannot wait for changes");
            return InputOutputError;
        }
        if (waiting[1].revents)
            return Success;
        for (const unsigned unit : watcher->TakeChanges())
            reporter.Report(unit);
        if (watcher->DirectoryGone()) {
            Complain(directory + ": the clip directory went away");
            return InputOutputError;
        }
    }
}

}  // namespace clipcli
