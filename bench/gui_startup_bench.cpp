// GUI start-up: vorbix-guidemo on the FLTK display against minimal_fltk,
// the same window made directly with FLTK. Each program runs until its
// window is first drawn (the demo ends there through
// VORBIX_FLTK_EXIT_AFTER_DRAW, the reference by itself); the medians of
// the wall-clock time and of the peak resident memory (wait4) are compared
// in the same run. Without DISPLAY a private Xvfb server is started.
#include "startup_measure.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace startup_measure;

constexpr int Runs = 9;
constexpr double TimeGoal = 1.3;
constexpr double MemoryGoal = 1.5;
constexpr int NameWidth = 34;

}  // namespace

int main()
{
#if defined(VORBIX_GUIDEMO_PATH) && defined(VORBIX_MINIMAL_FLTK_PATH)
    const Program demo{VORBIX_GUIDEMO_PATH, VORBIX_GUIDEMO_PATH};
    const Program reference{VORBIX_MINIMAL_FLTK_PATH, VORBIX_MINIMAL_FLTK_PATH};
    PrivateDisplay display(90);
    if (!PrivateDisplay::Ready()) {
        std::printf("gui_startup_bench: skipped, no X display and no Xvfb\n");
        return 0;
    }
    setenv("VORBIX_DISPLAY", "fltk", 1);
    setenv("VORBIX_FLTK_EXIT_AFTER_DRAW", "1", 1);
    Sample demoMedian;
    Sample referenceMedian;
    if (!MeasureAlternately(demo, reference, Runs, demoMedian, referenceMedian))
        return 1;
    std::printf("GUI start-up to the first drawn window, median of %d runs each:\n", Runs);
    Report(NameWidth, "vorbix-guidemo on the FLTK display", demoMedian);
    Report(NameWidth, "minimal_fltk (the same window)", referenceMedian);
    ReportRatio("time ratio", demoMedian.milliseconds / referenceMedian.milliseconds, TimeGoal);
    ReportRatio("memory ratio", static_cast<double>(demoMedian.peakKilobytes) / referenceMedian.peakKilobytes,
                MemoryGoal);
    return 0;
#else
    std::printf("gui_startup_bench: skipped, built without the FLTK display\n");
    return 0;
#endif
}
