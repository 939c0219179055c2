// Vorbix start-up: the real vorbix on the FLTK display, from its start to
// its main window drawn with 256 clips listed (the program ends there
// through VORBIX_FLTK_EXIT_AFTER_DRAW), against minimal_fltk, the reference
// window of the GUI benchmark made directly with FLTK. Medians of the
// wall-clock time and of the peak resident memory (wait4) of alternate runs
// are compared. Without DISPLAY a private Xvfb server is started. Both
// programs are found beside this one in the build: vorbix/vorbix and
// bench/gui/minimal_fltk.
#include "startup_measure.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace startup_measure;

constexpr int Runs = 9;
constexpr double Goal = 1.3;
constexpr int NameWidth = 40;

// A home of its own whose clip directory holds 256 text clips.
class ScratchHome {
public:
    ScratchHome()
    {
        std::string pattern = (fs::temp_directory_path() / "vorbix-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        const fs::path clips = root_ / "home/.local/share/vorbix/clips";
        fs::create_directories(clips);
        fs::create_directories(root_ / "home/.config");
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        const std::string clip("FORM\0\0\0\x10"
                               "FTXTCHRS\0\0\0\x04text",
                               24);
        for (int unit = 0; unit < 256; ++unit)
            std::ofstream(clips / std::to_string(unit), std::ios::binary) << clip;
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    }
    ~ScratchHome()
    {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    fs::path root_;
};

}  // namespace

int main()
{
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const Program vorbix{(build / "vorbix/vorbix").string(), "vorbix"};
    const Program reference{(build / "bench/gui/minimal_fltk").string(), "minimal_fltk"};
    if (!fs::exists(vorbix.path) || !fs::exists(reference.path)) {
        std::printf("vorbix_startup_bench: skipped, needs %s and %s\n", vorbix.path.c_str(), reference.path.c_str());
        return 0;
    }
    PrivateDisplay display(95);
    if (!PrivateDisplay::Ready()) {
        std::printf("vorbix_startup_bench: skipped, no X display and no Xvfb\n");
        return 0;
    }
    ScratchHome home;
    setenv("VORBIX_DISPLAY", "fltk", 1);
    setenv("VORBIX_FLTK_EXIT_AFTER_DRAW", "1", 1);
    setenv("LANGUAGE", "english", 1);
    unsetenv("VORBIX_SCRIPT");
    // The first start also installs the program's icon; it is not measured.
    Sample vorbixMedian;
    Sample referenceMedian;
    if (!MeasureAlternately(vorbix, reference, Runs, vorbixMedian, referenceMedian))
        return 1;
    std::printf("Vorbix start-up to its main window drawn with 256 clips, median of %d runs each:\n", Runs);
    Report(NameWidth, "vorbix on the FLTK display", vorbixMedian);
    Report(NameWidth, "minimal_fltk (the GUI benchmark's window)", referenceMedian);
    ReportRatio("time ratio", vorbixMedian.milliseconds / referenceMedian.milliseconds, Goal);
    ReportRatio("memory ratio", static_cast<double>(vorbixMedian.peakKilobytes) / referenceMedian.peakKilobytes, Goal);
    return 0;
}
