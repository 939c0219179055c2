/*
 * Carries out the commands of vorbix-clip on the clipboard units. RunCommand picks a function by
 * the parsed command; that function does its work through the clip library, sends warnings and
 * errors through Complain to standard error, and returns a Status that becomes the exit status.
 * Standard output carries only what was asked for, so it can go into a pipe. The functions
 * dereference the unit or operand without a check where ParseOptions has already insisted on one,
 * as for info, clear and keep, so Options must come from there.
 */
#include "Commands.h"

#include "ClipSummary.h"

#include "clip/HistoryMoves.h"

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

// None also gives Success, so callers ask only once they know that a transfer failed. There is no
// default case: a new Failure without a case here would end as Success.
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
    // The call fails when standard output is no terminal, and a terminal that does not know its
    // size reports 0 columns; both go on to COLUMNS.
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // atoi gives 0 for text that is no number, so an empty, non-numeric or negative COLUMNS is
    // passed over. COLUMNS=30 cuts to 30 even when the output goes to a file.
    if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0)
        return std::size_t(std::atoi(columns));
    return isatty(STDOUT_FILENO) ? DefaultWidth : 0;
}

// The history as set; a setting that cannot be used is said once.
clip::HistoryRange History()
{
    // A problem does not stop the command: it is reported, and the range that came with it is used
    // all the same.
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
    // With CLIPUNIT 0 and four units of history, units 1, 2 and 3 get the warning; unit 0, where
    // copies normally go, and unit 4 do not.
    if (!clip::InHistory(range, unit) || unit == range.clipUnit)
        return;
    // Empty when no unit above the history is free, which picks the other ending of the sentence
    // below.
    const std::optional<int> free = clip::FirstFreeUnitAbove(range);
    // The last unit belongs to the history: 0 + 4 - 1 gives 3, shown as "units 0-3".
    const int last = range.clipUnit + range.length - 1;
    Complain(UnitName(unit) + " is in the history (units " + std::to_string(range.clipUnit) + "-" +
             std::to_string(last) + "): the next copies move its clip up and drop it after unit " +
             std::to_string(last) + "; " +
             (free ? UnitName(*free) + " is the first free unit that keeps it"
                   : std::string("every unit above the history holds a clip")));
}

// A clip stored in the bridge's unit reaches the desktop only through a
// running bridge: say so when none runs.
void WarnWithoutBridge(int unit)
{
    // Without a display there is no desktop waiting for the clip, so a copy on a plain console
    // stays quiet.
    if (unit == int(clip::BridgeClipUnit()) && clip::DisplayPresent() && !clip::BridgeRunning())
        Complain(UnitName(unit) + " holds the clip, but no vorbix-bridge runs to give it to the desktop, whose "
                                  "clipboard stays as it was; start vorbix-bridge");
}

// Zero takes the plural: "0 copies", "1 copy", "2 copies".
std::string Count(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Whether the person answers yes to the question on standard error; no
// when standard input is no terminal to answer on.
bool Confirmed(const std::string& question)
{
    // A script or pipe is refused at once, without a question that nobody could answer; Clear then
    // points to --yes.
    if (!isatty(STDIN_FILENO))
        return false;
    std::fprintf(stderr, "vorbix-clip: %s [y/N] ", question.c_str());
    // Only the first character counts: "yes" and "Y" agree, while an empty line, a leading space
    // or the end of input means no.
    char answer[16] = "";
    return std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'y' || answer[0] == 'Y');
}

// Clears the units from last down to first, so that a gap closing in the
// history never moves a clip into a unit still to be cleared.
int ClearUnits(int first, int last)
{
    // One unit that cannot be cleared does not stop the others; its failure stays in the status to
    // the end.
    int status = Success;
    // Going upwards, clearing unit 0 could bring unit 1's clip down into 0, which the loop has
    // already passed, and that clip would survive.
    for (int unit = last; unit >= first; --unit) {
        std::string error;
        if (!clip::ClearUnit(unit, error)) {
            Complain(UnitName(unit) + ": " + error);
            status = InputOutputError;
        }
    }
    return status;
}

// The unit at the start of a line of list ("  3  kept ..."), read from
// standard input.
std::optional<int> UnitFromInput(std::string& error)
{
    // One line is enough, and a longer one may be cut at 4095 bytes, since the unit number stands
    // at its front.
    char line[4096];
    if (!std::fgets(line, sizeof line, stdin)) {
        error = "standard input gives no line of vorbix-clip list";
        return std::nullopt;
    }
    const char* start = line + std::strspn(line, " \t");
    const std::size_t digits = std::strspn(start, "0123456789");
    const char after = start[digits];
    // The length is tested before atoi, so the number cannot overflow. "12abc" and "1234" fail on
    // their form, "300" on its value, and "  3  kept" gives 3.
    if (digits == 0 || digits > 3 || !(after == ' ' || after == '\t' || after == '\n' || after == '\0') ||
        std::atoi(start) > clip::HighestUnit) {
        std::string shown(start, std::strcspn(start, "\n"));
        error = "not a line of vorbix-clip list: " + shown.substr(0, 80);
        return std::nullopt;
    }
    return std::atoi(start);
}

// Reads the input whole and stores it as one format of a desktop copy.
std::optional<clip::ClipId> CopyFormat(int unit, const std::string& type, int input, clip::TransferReport& report)
{
    // The format is stored from one contiguous range of bytes, so the input is gathered in memory
    // to its end before anything is written.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> block(1 << 16);
    ssize_t got;
    // A read interrupted by a signal gives -1 and is tried again; the max turns that -1 into an
    // empty range, so nothing is appended for it.
    while ((got = read(input, block.data(), block.size())) > 0 || (got < 0 && errno == EINTR))
        bytes.insert(bytes.end(), block.begin(), block.begin() + std::max<ssize_t>(got, 0));
    // The loop ends with 0 at the end of the input or with -1 on an error, and errno is still that
    // of the failed read. An empty input goes on as a format of no bytes.
    if (got < 0) {
        report = {clip::Failure::InputOutput, std::string("cannot read the input: ") + std::strerror(errno), {}};
        return std::nullopt;
    }
    const clip::FormatView format{type, bytes};
    return clip::WriteUnitFromFormats(unit, std::span(&format, 1), {}, report);
}

}  // namespace

void Complain(const std::string& message) { std::fprintf(stderr, "vorbix-clip: %s\n", message.c_str()); }

int Copy(const Options& options)
{
    const clip::HistoryRange range = History();
    const int unit = options.unit.value_or(0);
    // Comes before the write, so the free unit it names is looked up while the units are as the
    // user left them.
    WarnOfHistory(range, unit);
    const bool standardInput = options.file.empty() || options.file == "-";
    const std::string source = standardInput ? "standard input" : options.file;
    const int input = standardInput ? STDIN_FILENO : open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        Complain(source + ": " + std::strerror(errno));
        return InputOutputError;
    }
    clip::TransferReport report;
    // With -t the bytes are stored under the named type; without it the library decides from the
    // content what clip to make.
    const auto id = options.type ? CopyFormat(unit, *options.type, input, report)
                                 : clip::WriteUnitFromInput(unit, input, {}, report);
    // Closed before the result is looked at, so that the failure path closes it too. Standard
    // input was not opened here and stays open.
    if (!standardInput)
        close(input);
    // A warning can come with a copy that succeeded, so it is printed on its own and leaves the
    // exit status alone.
    if (!report.warning.empty())
        Complain(source + " to " + UnitName(unit) + ": " + report.warning);
    if (!id) {
        Complain(source + " to " + UnitName(unit) + ": " + report.message);
        return StatusOf(report.failure);
    }
    WarnWithoutBridge(unit);
    return Success;
}

int Paste(const Options& options)
{
    const int unit = options.unit.value_or(0);
    clip::TransferReport report;
    // ParseOptions lets only one of -t and the format switches through, so options.format is still
    // Automatic whenever a type is set.
    const bool pasted = options.type
                            ? clip::ReadUnitFormatToOutput(unit, *options.type, STDOUT_FILENO, {}, report).has_value()
                            : clip::ReadUnitToOutput(unit, STDOUT_FILENO, options.format, {}, report).has_value();
    // Bytes may have reached standard output by now: paste --raw of a clip that is not whole IFF
    // writes them and still ends with BadInput.
    if (!pasted) {
        Complain(UnitName(unit) + ": " + report.message);
        return StatusOf(report.failure);
    }
    return Success;
}

int List(const Options& options)
{
    // JSON is never cut, as a shortened object could not be parsed; 0 stands for no limit.
    const std::size_t width = options.json ? 0 : OutputWidth();
    if (clip::ClipDirectory().empty()) {
        Complain(NoClipDirectory);
        return InputOutputError;
    }
    // Read once before the loop, so that every unit is placed by the same range and a bad setting
    // is reported a single time.
    const clip::HistoryRange range = History();
    int status = Success;
    bool first = true;
    if (options.json)
        std::printf("[");
    for (int unit = 0; unit <= clip::HighestUnit; ++unit) {
        std::string error;
        std::optional<ClipSummary> summary = SummariseUnit(unit, range, error);
        // An empty unit gives neither error nor summary and is skipped. An unreadable one is
        // reported and the listing goes on, but the status remembers it.
        if (!error.empty()) {
            Complain(UnitName(unit) + ": " + error);
            status = InputOutputError;
        }
        if (!summary)
            continue;
        // The comma goes before each object but the first, because the loop cannot know whether
        // another clip follows.
        if (options.json)
            std::printf("%s\n  %s", first ? "" : ",", SummaryJson(*summary).c_str());
        else
            std::printf("%s\n", SummaryLine(*summary, width).c_str());
        first = false;
    }
    // Closes the array even after a failed unit. With no clips the output is "[]" and a newline.
    if (options.json)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

int Clear(const Options& options)
{
    // Here the unit is set, since CheckOperands refuses clear without -u or --history.
    if (!options.historyOnly && !options.allUnits)
        return ClearUnits(*options.unit, *options.unit);
    const clip::HistoryRange range = History();
    // Counted before anything is cleared, because the messages afterwards tell how many clips
    // there were.
    const clip::HeldClips held = clip::CountHeldClips(range);
    if (options.historyOnly) {
        if (range.length == 0) {
            Complain("no history is kept (HISTORY=0), so there is none to clear");
            return Success;
        }
        const int status = ClearUnits(range.clipUnit, range.clipUnit + range.length - 1);
        Complain(Count(held.history, "copy", "copies") + " of the history removed; " +
                 Count(held.kept, "kept clip stays", "kept clips stay"));
        return status;
    }
    const std::string what =
        Count(held.history, "copy", "copies") + " of the history and " + Count(held.kept, "kept clip", "kept clips");
    // --yes skips the question, as Confirmed is then not called at all.
    if (!options.confirmed && !Confirmed("clear -u all removes " + what + "; remove them all?")) {
        // Reached by a "no" as well as by standard input that is no terminal. The hint at
        // --history appears only when there are kept clips to spare.
        Complain("clear -u all would remove " + what + "; nothing was removed. Add --yes to remove them" +
                 (held.kept > 0 ? ", or use clear --history to remove the history only" : ""));
        return BadUsage;
    }
    const int status = ClearUnits(0, clip::HighestUnit);
    Complain(what + " removed");
    return status;
}

int Info(const Options& options)
{
    const int unit = *options.unit;
    std::string error;
    const std::optional<ClipSummary> summary = SummariseUnit(unit, clip::CurrentHistory(), error);
    // The error text separates the two reasons for having no summary: none means an empty unit,
    // anything else a unit that could not be read.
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
    for (const clip::KeptFormat& format : summary->formats)
        std::printf("format: %s, %llu bytes\n", format.type.c_str(), static_cast<unsigned long long>(format.size));
    return Success;
}

int Select(const Options& options)
{
    std::string error;
    // With an operand, standard input is not touched.
    const std::optional<int> unit = options.operandUnit ? options.operandUnit : UnitFromInput(error);
    if (!unit) {
        Complain(error);
        return BadInput;
    }
    const clip::HistoryRange range = History();
    if (!clip::SelectUnit(*unit, error)) {
        Complain(UnitName(*unit) + ": " + error);
        // SelectUnit tells its failures apart only by their wording here, so the exit status
        // depends on "holds no clip" staying in the library's sentence.
        return error.find("holds no clip") != std::string::npos ? EmptyUnit : InputOutputError;
    }
    // The selected clip now stands in CLIPUNIT, which may be the unit the bridge serves, so the
    // warning of copy applies.
    WarnWithoutBridge(range.clipUnit);
    return Success;
}

int Keep(const Options& options)
{
    const int unit = *options.operandUnit;
    // Called only for its message about a bad setting; KeepUnit is not given the range.
    History();
    std::string error;
    // -1 stands for no target named, which leaves the choice of a free unit to KeepUnit.
    const std::optional<int> kept = clip::KeepUnit(unit, options.unit.value_or(-1), error);
    if (!kept) {
        Complain(UnitName(unit) + ": " + error);
        return error.find("holds no clip") != std::string::npos ? EmptyUnit : BadInput;
    }
    // The bare number of the new unit, so that a script can take it as it is.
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
    // Each Command has its case above and returns, so only a value outside the enumeration gets
    // here.
    return BadUsage;
}

}  // namespace clipcli
