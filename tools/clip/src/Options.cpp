/*
 * Turns the command line into an Options value or into one sentence that says what is wrong with
 * it. ParseOptions finds the command word in a table, lets getopt_long walk the rest, and hands
 * each option to Apply, which checks it against the letters that command takes. CheckOperands
 * comes last, when the operands are known and combinations can be judged. Nothing is printed while
 * parsing; the caller reports the sentence. The commands rely on these checks and do not repeat
 * them.
 */
#include "Options.h"

#include <VorbixVersion.h>

#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace clipcli {

namespace {

// --text has no short form: -t names a format's type, as xclip and wl-paste have it.
constexpr int TextOption = 'X';

// A row ties a command word to its value and to the letters Apply lets through: "uyH" allows clear
// the options -u, --yes and --history.
struct CommandName {
    const char* name;
    Command command;
    const char* options;  // the short options the command takes
};

// The X in the row of paste is TextOption. -h and -V stand in no row, because ParseOptions handles
// them before Apply. A new command needs a row here and a case in RunCommand.
constexpr CommandName Commands[] = {
    {"copy", Command::Copy, "ut"},    {"paste", Command::Paste, "utXpr"}, {"list", Command::List, "j"},
    {"clear", Command::Clear, "uyH"}, {"info", Command::Info, "u"},       {"watch", Command::Watch, "u"},
    {"select", Command::Select, ""},  {"keep", Command::Keep, "u"},
};

// Each long option returns a letter, so the code behind sees one form only. X is left out of the
// short option string, which makes -X unknown. getopt_long needs the row of zeros to find the end.
const option LongOptions[] = {
    {"unit", required_argument, nullptr, 'u'},
    {"type", required_argument, nullptr, 't'},
    {"text", no_argument, nullptr, TextOption},
    {"png", no_argument, nullptr, 'p'},
    {"raw", no_argument, nullptr, 'r'},
    {"json", no_argument, nullptr, 'j'},
    {"yes", no_argument, nullptr, 'y'},
    {"history", no_argument, nullptr, 'H'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<int> ParseUnit(const char* text)
{
    // At most three digits and nothing else, so atoi cannot overflow: "007" gives 7, while "",
    // "-1" and "1000" are refused here and "256" by the range below.
    if (!*text || std::strlen(text) > 3 || std::strspn(text, "0123456789") != std::strlen(text))
        return std::nullopt;
    const int unit = std::atoi(text);
    return unit <= clip::HighestUnit ? std::optional<int>(unit) : std::nullopt;
}

// Only one of the options that choose what paste gives.
bool ExclusiveFormat(const Options& options, std::string& error)
{
    // Asked before a choice is stored, so the first one passes and the second fails, even when it
    // repeats the first: --png --png is refused too.
    if (options.format == clip::PasteFormat::Automatic && !options.type)
        return true;
    error = "give only one of --type, --text, --png and --raw";
    return false;
}

// Applies one option; false with a sentence when it does not fit.
bool Apply(int letter, const CommandName& command, Options& options, std::string& error)
{
    // The row's letters decide, whatever form the user typed. A long option is therefore named by
    // its letter in the message: paste --json complains about -j.
    if (!std::strchr(command.options, letter)) {
        error = std::string("the option ") +
                (letter == TextOption ? std::string("--text") : std::string("-") + char(letter)) +
                " does not go with " + command.name;
        return false;
    }
    switch (letter) {
    case 'u':
        // "all" has a meaning for clear only; for other commands it goes to ParseUnit and is
        // refused as no number.
        options.allUnits = command.command == Command::Clear && std::strcmp(optarg, "all") == 0;
        // The 0 for "all" is no real unit: it marks -u as given, so that CheckOperands finds a
        // unit and still sees the clash with --history. When -u is repeated, the last one counts.
        options.unit = options.allUnits ? std::optional<int>(0) : ParseUnit(optarg);
        if (!options.unit)
            error = std::string("not a unit number from 0 to 255: ") + optarg;
        return options.unit.has_value();
    case 't':
        // getopt takes the next word as the value whatever it is: in paste -t -u 3 the type would
        // be "-u". A leading dash is read as a forgotten type.
        if (optarg[0] == '-' || optarg[0] == '\0') {
            error = std::string("-t needs the name of a format, such as text/html, not \"") + optarg +
                    "\" (--text gives the clip's text)";
            return false;
        }
        if (!ExclusiveFormat(options, error))
            return false;
        options.type = optarg;
        return true;
    case TextOption:
    case 'p':
    case 'r':
        if (!ExclusiveFormat(options, error))
            return false;
        options.format = letter == TextOption ? clip::PasteFormat::Text
                         : letter == 'p'      ? clip::PasteFormat::Png
                                              : clip::PasteFormat::Raw;
        return true;
    case 'j':
        options.json = true;
        return true;
    case 'H':
        options.historyOnly = true;
        return true;
    // Only y is left of the letters in the table. A new letter needs its own case, or it would
    // count as --yes.
    default:
        options.confirmed = true;
        return true;
    }
}

bool CheckOperands(const CommandName& command, Options& options, int count, char** operands, std::string& error)
{
    // Copy without an operand falls through every check below and reads standard input; with two
    // it ends at the unexpected argument.
    if (command.command == Command::Copy && count == 1) {
        options.file = operands[0];
        return true;
    }
    // Select without an operand also falls through, and the empty operandUnit then tells it to
    // read a line of list.
    if ((command.command == Command::Select || command.command == Command::Keep) && count == 1) {
        options.operandUnit = ParseUnit(operands[0]);
        if (!options.operandUnit)
            error = std::string("not a unit number from 0 to 255: ") + operands[0];
        return options.operandUnit.has_value();
    }
    if (command.command == Command::Keep && count == 0) {
        error = "keep needs the unit of the history entry to keep: keep N [-u M]";
        return false;
    }
    if (count > 0) {
        error = std::string("unexpected argument for ") + command.name + ": " + operands[0];
        return false;
    }
    // Only clear takes --history, so the message can name it. -u all clashes as well, since it
    // sets unit.
    if (options.historyOnly && options.unit) {
        error = "give clear either -u N or --history";
        return false;
    }
    if ((command.command == Command::Clear || command.command == Command::Info) && !options.unit &&
        !options.historyOnly) {
        error = std::string(command.name) + " needs a unit: -u N" +
                (command.command == Command::Clear ? " (or --history)" : "");
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error)
{
    Options options;
    if (argc < 2) {
        error = "no command given";
        return std::nullopt;
    }
    const char* word = argv[1];
    // Options starts with Command::Help, so returning it unchanged asks for the usage text.
    if (!std::strcmp(word, "--help") || !std::strcmp(word, "-h") || !std::strcmp(word, "help"))
        return options;
    if (!std::strcmp(word, "--version") || !std::strcmp(word, "-V")) {
        options.command = Command::Version;
        return options;
    }
    const CommandName* command = nullptr;
    for (const CommandName& candidate : Commands)
        if (!std::strcmp(word, candidate.name))
            command = &candidate;
    if (!command) {
        error = std::string("unknown command: ") + word;
        return std::nullopt;
    }
    options.command = command->command;
    // Zero makes glibc's getopt forget an earlier scan, so that parsing can be run more than once
    // in a process.
    optind = 0;  // start afresh, the command word standing where the program name stands
    // Keeps getopt from printing messages of its own; the sentence in error is the only one.
    opterr = 0;
    int letter;
    // The leading colon makes a missing value come back as ':' instead of '?', which allows the
    // two different sentences below.
    while ((letter = getopt_long(argc - 1, argv + 1, ":u:t:prjyhVH", LongOptions, nullptr)) != -1) {
        // Help and version win at once: options and operands after them are not checked.
        if (letter == 'h' || letter == 'V') {
            options.command = letter == 'h' ? Command::Help : Command::Version;
            return options;
        }
        if (letter == '?' || letter == ':') {
            error = std::string(letter == ':' ? "this option needs a value: " : "unknown option: ") + argv[optind];
            return std::nullopt;
        }
        if (!Apply(letter, *command, options, error))
            return std::nullopt;
    }
    // getopt_long has moved the operands behind the options, so options may follow them. For keep
    // 2 -u 5 the words become keep -u 5 2, optind is 3 and one operand is left, argv[4].
    if (!CheckOperands(*command, options, argc - 1 - optind, argv + 1 + optind, error))
        return std::nullopt;
    return options;
}

void PrintUsage()
{
    // The text is printf's format string, so a percent sign in it would have to be doubled. The
    // exit statuses it lists must agree with the enum Status.
    std::printf("Usage: vorbix-clip COMMAND [OPTIONS]\n"
                "The clipboard units 0 to 255 of Vorbix from the command line.\n"
                "\n"
                "  copy [-u N] [FILE]            store FILE (or standard input) in unit N (default 0):\n"
                "                                an IFF file as it is, a PNG as an ILBM picture,\n"
                "                                anything else as text\n"
                "  copy -t TYPE [-u N] [FILE]    store FILE as a format of that type (text/html,\n"
                "                                image/jpeg, ...): kept byte for byte, with the text\n"
                "                                or picture made from it\n"
                "  paste [-u N] [--text | --png | --raw | -t TYPE]\n"
                "                                write the clip to standard output: text as UTF-8,\n"
                "                                a picture as PNG, anything else as its bytes; with\n"
                "                                -t the clip's format of that type byte for byte\n"
                "  list [--json]                 the units that hold clips\n"
                "  clear -u N | --history | -u all [--yes]\n"
                "                                remove a unit's clip, the history's, or every unit's\n"
                "                                (-u all says how many kept clips go and asks first)\n"
                "  info -u N                     what the unit holds, with the formats it keeps\n"
                "  watch [-u N]                  one line per new clip, until interrupted\n"
                "  select [N]                    make unit N's clip the clipboard (N read from a line\n"
                "                                of list on standard input when not given)\n"
                "  keep N [-u M]                 move history entry N to unit M (default: the first\n"
                "                                free unit above the history), out of its way\n"
                "\n"
                "Options: -u, --unit N; -t, --type TYPE; --text; -p, --png; -r, --raw; -j, --json; -y, --yes;\n"
                "         --history; -h, --help; -V, --version\n"
                "Exit status: 0 success, 1 bad usage, 2 empty unit, 3 bad input, 4 input/output error.\n"
                "The units lie in CLIPS: ($XDG_DATA_HOME/vorbix/clips unless assigned elsewhere).\n"
                "History: the CLIPUNIT and HISTORY tool types of the bridge's icon; each new clip in\n"
                "CLIPUNIT moves the history's clips up one unit. Units above it keep their clips.\n");
}

void PrintVersion() { vorbix::PrintVersion("vorbix-clip"); }

}  // namespace clipcli
