// Sync between two machines on this one (each with its own Xvfb, Syncthing
// on 127.0.0.1 only, and vorbix-bridge): how long a copy on one takes to be
// the clipboard of the other, with the bridge's scan request (a -> b) and
// with Syncthing's 1 s watcher alone (b -> a); how a burst of 50 copies on
// each settles; and what the bridge costs while nothing changes. CopyQ's
// folder sync polls its folder every 10 s, which is the figure set beside
// these. Skipped without Syncthing, Xvfb or xclip.
#include "bridge_measure.h"
#include "support/Machine.h"

#include "dos_environment.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace synctest;
using namespace bridge_measure;
using namespace std::chrono_literals;

constexpr int Samples = 15;
constexpr int Burst = 50;
constexpr double CopyQPollMs = 10'000;

double Percentile(std::vector<double> values, double part)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(part * static_cast<double>(values.size())))];
}

// Milliseconds from a copy on one machine to its text in the other's unit 0.
std::vector<double> Latencies(Machine& from, Machine& to, const std::string& label)
{
    std::vector<double> times;
    for (int index = 0; index < Samples; ++index) {
        const std::string text = label + " " + std::to_string(index);
        const auto start = Clock::now();
        from.Copy(text);
        if (!bridgetest::WaitFor([&] { return to.UnitText(0) == text; }, 20s))
            times.push_back(20'000);
        else
            times.push_back(Milliseconds(Clock::now() - start));
        std::this_thread::sleep_for(300ms);  // the next copy is a new one, not part of a batch
    }
    return times;
}

void Report(const char* what, const std::vector<double>& times, double medianGoal, double p95Goal)
{
    const double median = Percentile(times, 0.5), p95 = Percentile(times, 0.95);
    std::printf("%-44s median %7.0f ms (goal < %.0f)  p95 %7.0f ms (goal < %.0f)  CopyQ polls every %.0f ms: "
                "%.1fx faster (goal >= 5x)\n",
                what, median, medianGoal, p95, p95Goal, CopyQPollMs, CopyQPollMs / median);
}

void BurstOnBoth(Machine& a, Machine& b)
{
    std::string last;
    for (int index = 0; index < Burst; ++index)
        for (Machine* machine : {&a, &b}) {
            last = "burst " + std::to_string(index) + " on " + machine->Name();
            machine->Copy(last);
            bridgetest::WaitFor([&] { return machine->UnitText(0) == last; }, 5s);
        }
    const auto lastCopy = Clock::now();
    const bool settled = bridgetest::WaitFor([&] { return a.UnitText(0) == last && b.UnitText(0) == last; }, 30s);
    const double settle = Milliseconds(Clock::now() - lastCopy);
    std::this_thread::sleep_for(3s);  // what else Syncthing still brings
    std::printf("burst of %d copies on each machine: %s on the same newest clip %.0f ms after the last copy "
                "(goal < 5000)\n",
                Burst, settled ? "settled" : "NOT settled", settle);
    for (Machine* machine : {&a, &b})
        std::printf("  on %s: %zu own files, %zu from the other (SYNCKEEP=20 bounds both), %zu conflict files "
                    "(goal 0)\n",
                    machine->Name().c_str(), machine->ClipFiles(machine->Name()).size(),
                    machine->ClipFiles(machine == &a ? "b" : "a").size(), machine->ConflictFiles().size());
}

}  // namespace

int main()
{
    if (!std::getenv("VORBIX_BINARY_DIR"))
        setenv("VORBIX_BINARY_DIR", VORBIX_BUILD_DIR, 1);
    for (const char* program : {"syncthing", "Xvfb", "xclip"})
        if (!bridgetest::HasProgram(program)) {
            std::printf("skipped: needs %s\n", program);
            return 0;
        }
    dostest::TemporaryDirectory scratch;
    Machine a(scratch.path, "a", true), b(scratch.path, "b", false);
    a.ConfigureSyncthing(b, true);
    b.ConfigureSyncthing(a, true);
    for (Machine* machine : {&a, &b}) {
        machine->StartDisplay();
        machine->StartSyncthing();
    }
    a.StartBridge({"SYNC=YES", "SYNCNAME=a"});
    b.StartBridge({"SYNC=YES", "SYNCNAME=b"});
    if (!bridgetest::WaitFor([&] { return a.SyncthingConnected() && b.SyncthingConnected(); }, 90s)) {
        std::printf("the two Syncthing instances did not connect\n");
        return 1;
    }
    std::this_thread::sleep_for(2s);  // let both finish their first index exchange
    Report("copy on a, clipboard on b (scan request)", Latencies(a, b, "with scan"), 500, 3000);
    Report("copy on b, clipboard on a (1 s watcher)", Latencies(b, a, "watcher"), 1500, 3000);

    const IdleCost idle = MeasureIdle(a.BridgePid(), 10s);
    std::printf("bridge idle with sync on, 10 s: %ld wake-ups (goal 0), %ld CPU ticks, %ld kB resident\n", idle.wakeups,
                idle.ticks, idle.residentKb);

    BurstOnBoth(a, b);
    return 0;
}
