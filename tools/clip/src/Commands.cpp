#include "Commands.h"

#include "ClipSummary.h"

#include "clip/History.h"

#include <clip/BridgeLauncher.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace clipcli {

namespace {

constexpr std::size_t DefaultWidth = 80;

std::string UnitName(int unit) { return "unit " + std::to_string(unit); }

int StatusOf(clip::Failure failure)
{
    switch (failure) {
    case clip::Failure::EmptyUnit:
        return EmptyUnit;
    case clip::Failure::BadInput:
        return BadInput;
    case clip::Failure::InputOutput:
        return InputOutputError;
    case clip::Failure::None:
        break;
    }
    return Success;
}

// The width list fits its lines to: the columns of the terminal standard
// output goes to, else $COLUMNS when set, else 80 on a terminal and no cut
// at all into a pipe or a file, where a picker or a search wants whole lines.
std::size_t OutputWidth()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0)
        return std::size_t(std::atoi(columns));
    return isatty(STDOUT_FILENO) ? DefaultWidth : 0;
}

// The history as set; a setting that cannot be used is said once.
clip::HistoryRange History()
{
    std::string problem;
    const clip::HistoryRange range = clip::CurrentHistory(problem);
    if (!problem.empty())
        Complain(problem);
    return range;
}

// A hand-made clip in a history unit other than CLIPUNIT moves on with the
// next copies and is dropped in the end: say so, and where it would stay.
void WarnOfHistory(const clip::HistoryRange& range, int unit)
{
    if (!clip::InHistory(range, unit) || unit == range.clipUnit)
        return;
    const std::optional<int> free = clip::FirstFreeUnitAbove(range);
    const int last = range.clipUnit + range.length - 1;
    Complain(UnitName(unit) + " is in the history (units " + std::to_string(range.clipUnit) + "-" +
             std::to_string(last) + "): the next copies move its clip up and drop it after unit " +
             std::to_string(last) + "; " +
             (free ? UnitName(*free) + " is the first free unit that keeps it"
                   : std::string("every unit above the history holds a clip")));
}

// The unit at the start of a line of list ("  3  kept ..."), read from
// standard input.
std::optional<int> UnitFromInput(std::string& error)
{
    char line[4096];
    if (!std::fgets(line, sizeof line, stdin)) {
        error = "standard input gives no line of vorbix-clip list";
        return std::nullopt;
    }
    const char* start = line + std::strspn(line, " \t");
    const std::size_t digits = std::strspn(start, "0123456789");
    const char after = start[digits];
    if (digits == 0 || digits > 3 || !(after == ' ' || after == '\t' || after == '\n' || after == '\0') ||
        std::atoi(start) > clip::HighestUnit) {
        std::string shown(start, std::strcspn(start, "\n"));
        error = "not a line of vorbix-clip list: " + shown.substr(0, 80);
        return std::nullopt;
    }
    return std::atoi(start);
}

}  // namespace

void Complain(const std::string& message) { std::fprintf(stderr, "vorbix-clip: %s\n", message.c_str()); }

int Copy(const Options& options)
{
    const clip::HistoryRange range = History();
    const int unit = options.unit.value_or(0);
    WarnOfHistory(range, unit);
    const bool standardInput = options.file.empty() || options.file == "-";
    const std::string source = standardInput ? "standard input" : options.file;
    const int input = standardInput ? STDIN_FILENO : open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        Complain(source + ": " + std::strerror(errno));
        return InputOutputError;
    }
    clip::TransferReport report;
    const auto id = clip::WriteUnitFromInput(unit, input, {}, report);
    if (!standardInput)
        close(input);
    if (!report.warning.empty())
        Complain(source + " to " + UnitName(unit) + ": " + report.warning);
    if (!id) {
        Complain(source + " to " + UnitName(unit) + ": " + report.message);
        return StatusOf(report.failure);
    }
    if (unit == int(clip::BridgeClipUnit()) && clip::DisplayPresent() && !clip::BridgeRunning())
        Complain(UnitName(unit) + " holds the clip, but no vorbix-bridge runs to give it to the desktop, whose "
                                  "clipboard stays as it was; start vorbix-bridge");
    return Success;
}

int Paste(const Options& options)
{
    const int unit = options.unit.value_or(0);
    clip::TransferReport report;
    if (!clip::ReadUnitToOutput(unit, STDOUT_FILENO, options.format, {}, report)) {
        Complain(UnitName(unit) + ": " + report.message);
        return StatusOf(report.failure);
    }
    return Success;
}

int List(const Options& options)
{
    const std::size_t width = options.json ? 0 : OutputWidth();
    if (clip::ClipDirectory().empty()) {
        Complain(NoClipDirectory);
        return InputOutputError;
    }
    const clip::HistoryRange range = History();
    int status = Success;
    bool first = true;
    if (options.json)
        std::printf("[");
    for (int unit = 0; unit <= clip::HighestUnit; ++unit) {
        std::string error;
        std::optional<ClipSummary> summary = SummariseUnit(unit, range, error);
        if (!error.empty()) {
            Complain(UnitName(unit) + ": " + error);
            status = InputOutputError;
        }
        if (!summary)
            continue;
        if (options.json)
            std::printf("%s\n  %s", first ? "" : ",", SummaryJson(*summary).c_str());
        else
            std::printf("%s\n", SummaryLine(*summary, width).c_str());
        first = false;
    }
    if (options.json)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

int Clear(const Options& options)
{
    int status = Success;
    // From the top down, so that a gap closing in the history never moves a
    // clip into a unit still to be cleared.
    for (int unit = options.allUnits ? clip::HighestUnit : *options.unit;
         unit >= (options.allUnits ? 0 : *options.unit); --unit) {
        std::string error;
        if (!clip::ClearUnit(unit, error)) {
            Complain(UnitName(unit) + ": " + error);
            status = InputOutputError;
        }
    }
    return status;
}

int Info(const Options& options)
{
    const int unit = *options.unit;
    std::string error;
    const std::optional<ClipSummary> summary = SummariseUnit(unit, clip::CurrentHistory(), error);
    if (!summary) {
        Complain(UnitName(unit) + ": " + (error.empty() ? std::string("the unit is empty") : error));
        return error.empty() ? EmptyUnit : InputOutputError;
    }
    std::printf("unit: %d\ntype: %s\n", unit, KindName(summary->kind));
    if (!summary->form.empty())
        std::printf("form: %s\n", summary->form.c_str());
    std::printf("size: %llu bytes\nclip id: %d\nchanged: %s\n", static_cast<unsigned long long>(summary->size),
                summary->clipId, LocalTime(summary->changed, false).c_str());
    if (summary->kind == ClipKind::Text)
        std::printf("first line: %s\n", summary->firstLine.c_str());
    if (summary->kind == ClipKind::Damaged)
        std::printf("damage: %s\n", summary->damage.c_str());
    if (summary->kind == ClipKind::Picture)
        std::printf("picture: %d x %d, %d planes\n", summary->width, summary->height, summary->depth);
    return Success;
}

int Select(const Options& options)
{
    std::string error;
    const std::optional<int> unit = options.operandUnit ? options.operandUnit : UnitFromInput(error);
    if (!unit) {
        Complain(error);
        return BadInput;
    }
    History();
    if (!clip::SelectUnit(*unit, error)) {
        Complain(UnitName(*unit) + ": " + error);
        return error.find("holds no clip") != std::string::npos ? EmptyUnit : InputOutputError;
    }
    return Success;
}

int Keep(const Options& options)
{
    const int unit = *options.operandUnit;
    History();
    std::string error;
    const std::optional<int> kept = clip::KeepUnit(unit, options.unit.value_or(-1), error);
    if (!kept) {
        Complain(UnitName(unit) + ": " + error);
        return error.find("holds no clip") != std::string::npos ? EmptyUnit : BadInput;
    }
    std::printf("%d\n", *kept);
    return Success;
}

int RunCommand(const Options& options)
{
    switch (options.command) {
    case Command::Help:
        PrintUsage();
        return Success;
    case Command::Version:
        PrintVersion();
        return Success;
    case Command::Copy:
        return Copy(options);
    case Command::Paste:
        return Paste(options);
    case Command::List:
        return List(options);
    case Command::Clear:
        return Clear(options);
    case Command::Info:
        return Info(options);
    case Command::Watch:
        return Watch(options);
    case Command::Select:
        return Select(options);
    case Command::Keep:
        return Keep(options);
    }
    return BadUsage;
}

}  // namespace clipcli
