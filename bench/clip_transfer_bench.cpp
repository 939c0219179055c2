// Clipboard transfers against cp: each copy between a file and a unit runs
// in a child process, timed like a child running /bin/cp on the same file,
// and the median times of several runs are compared in the same run. The
// children's peak memory shows that a transfer streams the clip instead of
// holding it.
#include "ClipFuncs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds wall time, with fork and reaping included, and the child's `ru_maxrss`, which Linux gives
// in KiB.
struct Run {
    double seconds;
    long peakKilobytes;
};

// Runs work in a child process; its wall time and peak resident memory.
Run InChild(const std::function<int()>& work)
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    // `_exit` skips the exit handlers and stdio flushing, so report lines still buffered in the
    // parent's stdout are not printed a second time by the child.
    if (child == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    // `wait4` gives the usage of this one child; `getrusage` with `RUSAGE_CHILDREN` would give the
    // largest peak of all children reaped so far.
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The status printed is the raw wait status: a child that exits with 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a transfer failed (status %d)\n", status);
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

// Meant to be run inside a forked child: `execl` returns only when it fails, and the 127 then
// makes InChild end the benchmark.
int Copy(const std::string& from, const std::string& to)
{
    execl("/bin/cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
    return 127;
}

// Sorts whole runs by time, so the peak returned belongs to the median run and is not a median of
// peaks. 15 runs give index 7, 5 runs index 2; `runs` must be at least 1.
Run Median(int runs, const std::function<int()>& work)
{
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i)
        results.push_back(InChild(work));
    std::sort(results.begin(), results.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    return results[results.size() / 2];
}

std::string BigEndian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A plain file of the size, and the text clip holding the same bytes.
void MakeSources(const std::string& plain, const std::string& clip, size_t size)
{
    std::string block(1 << 16, '\0');
    // The sentence is 28 characters with its newline, so the index never reaches the terminating
    // zero.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>("Vorbix clip benchmark text.\n"[i % 28]);
    // Both streams are flushed and closed on return, so the files are complete before Measure
    // forks its first child.
    std::ofstream text(plain, std::ios::binary), iff(clip, std::ios::binary);
    uint32_t length = static_cast<uint32_t>(size);
    // The FORM size counts what follows it: 4 bytes each for FTXT, CHRS and the chunk length, then
    // the text and its pad byte. 1 MiB of text gives 1048588.
    iff << "FORM" << BigEndian(12 + length + (length & 1)) << "FTXTCHRS" << BigEndian(length);
    for (size_t done = 0; done < size; done += block.size()) {
        size_t piece = std::min(block.size(), size - done);
        text.write(block.data(), static_cast<std::streamsize>(piece));
        iff.write(block.data(), static_cast<std::streamsize>(piece));
    }
    if (length & 1)
        iff.put('\0');
}

void Report(const char* what, const Run& run, const Run& cp)
{
    std::printf("  %-36s %9.2f ms  %5.2f x cp  peak %7ld KiB\n", what, run.seconds * 1e3, run.seconds / cp.seconds,
                run.peakKilobytes);
}

// Two transfers are set against two cp runs: 3 ms and 5 ms beside a cp of 2 ms give 2.00.
void ReportPair(const char* what, const Run& first, const Run& second, const Run& cp)
{
    double seconds = first.seconds + second.seconds;
    std::printf("  %-36s %9.2f ms  %5.2f x cp\n", what, seconds * 1e3, seconds / (2 * cp.seconds));
}

void ReportCopy(const char* what, const Run& cp)
{
    std::printf("  %-36s %9.2f ms             peak %7ld KiB\n", what, cp.seconds * 1e3, cp.peakKilobytes);
}

// The order matters: the transfers into units 1 and 2 fill what the later children read back from
// them.
void Measure(const std::string& directory, const char* label, size_t size, int runs)
{
    std::string plain = directory + "/plain", clip = directory + "/clip.iff", out = directory + "/out";
    MakeSources(plain, clip, size);
    Run cpClip = Median(runs, [&] { return Copy(clip, out); });
    // Any nonzero result becomes 1, because an exit status keeps only the low 8 bits and 256 would
    // pass for success.
    Run toClip = Median(runs, [&] { return FTXTFileToClip(clip.c_str(), 1) == 0 ? 0 : 1; });
    Run fromClip = Median(runs, [&] { return ClipToFile(1, out.c_str()) == 0 ? 0 : 1; });
    Run cpPlain = Median(runs, [&] { return Copy(plain, out); });
    Run toText = Median(runs, [&] { return FileToFTXT(2, plain.c_str()) == 0 ? 0 : 1; });
    Run fromText = Median(runs, [&] { return FTXTToFile(2, out.c_str()) == 0 ? 0 : 1; });

    std::printf("%s (median of %d runs)\n", label, runs);
    ReportCopy("cp of the IFF file", cpClip);
    Report("FTXTFileToClip", toClip, cpClip);
    Report("ClipToFile", fromClip, cpClip);
    ReportPair("FTXTFileToClip + ClipToFile", toClip, fromClip, cpClip);
    ReportCopy("cp of the plain file", cpPlain);
    Report("FileToFTXT", toText, cpPlain);
    Report("FTXTToFile", fromText, cpPlain);
    ReportPair("FileToFTXT + FTXTToFile", toText, fromText, cpPlain);
    fs::remove(plain);
    fs::remove(clip);
    fs::remove(out);
}

}  // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "vorbix-bench-XXXXXX").string();
    // `mkdtemp` writes the final name over the X characters in place, so `pattern` holds the real
    // path afterwards.
    if (!mkdtemp(pattern.data()))
        return 1;
    std::string root = pattern;
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all);
    // Set before the first fork, since the children inherit this environment.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    unsetenv("VORBIX_ASSIGN_CLIPS");

    std::printf("clipboard transfers against cp, in %s\n", root.c_str());
    Measure(root, "1 MiB", 1 << 20, 15);
    Measure(root, "64 MiB", 64 << 20, 5);
    fs::remove_all(root);
    return 0;
}
