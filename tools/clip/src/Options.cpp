#include "Options.h"

#include <VorbixVersion.h>

#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace clipcli {

namespace {

struct CommandName {
    const char* name;
    Command command;
    const char* options;  // the short options the command takes
};

constexpr CommandName Commands[] = {
    {"copy", Command::Copy, "u"},    {"paste", Command::Paste, "utpr"}, {"list", Command::List, "j"},
    {"clear", Command::Clear, "uy"}, {"info", Command::Info, "u"},      {"watch", Command::Watch, "u"},
    {"select", Command::Select, ""}, {"keep", Command::Keep, "u"},
};

const option LongOptions[] = {
    {"unit", required_argument, nullptr, 'u'},
    {"text", no_argument, nullptr, 't'},
    {"png", no_argument, nullptr, 'p'},
    {"raw", no_argument, nullptr, 'r'},
    {"json", no_argument, nullptr, 'j'},
    {"yes", no_argument, nullptr, 'y'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<int> ParseUnit(const char* text)
{
    if (!*text || std::strlen(text) > 3 || std::strspn(text, "0123456789") != std::strlen(text))
        return std::nullopt;
    const int unit = std::atoi(text);
    return unit <= clip::HighestUnit ? std::optional<int>(unit) : std::nullopt;
}

// Applies one option; false with a sentence when it does not fit.
bool Apply(int letter, const CommandName& command, Options& options, std::string& error)
{
    if (!std::strchr(command.options, letter)) {
        error = std::string("the option -") + char(letter) + " does not go with " + command.name;
        return false;
    }
    switch (letter) {
    case 'u':
        options.allUnits = command.command == Command::Clear && std::strcmp(optarg, "all") == 0;
        options.unit = options.allUnits ? std::optional<int>(0) : ParseUnit(optarg);
        if (!options.unit)
            error = std::string("not a unit number from 0 to 255: ") + optarg;
        return options.unit.has_value();
    case 't':
    case 'p':
    case 'r':
        if (options.format != clip::PasteFormat::Automatic) {
            error = "give only one of --text, --png and --raw";
            return false;
        }
        options.format = letter == 't'   ? clip::PasteFormat::Text
                         : letter == 'p' ? clip::PasteFormat::Png
                                         : clip::PasteFormat::Raw;
        return true;
    case 'j':
        options.json = true;
        return true;
    default:
        options.confirmed = true;
        return true;
    }
}

bool CheckOperands(const CommandName& command, Options& options, int count, char** operands, std::string& error)
{
    if (command.command == Command::Copy && count == 1) {
        options.file = operands[0];
        return true;
    }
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
    if ((command.command == Command::Clear || command.command == Command::Info) && !options.unit) {
        error = std::string(command.name) + " needs a unit: -u N";
        return false;
    }
    if (options.allUnits && !options.confirmed) {
        error = "clear -u all empties every unit; add --yes to confirm";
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
    optind = 0;  // start afresh, the command word standing where the program name stands
    opterr = 0;
    int letter;
    while ((letter = getopt_long(argc - 1, argv + 1, ":u:tprjyhV", LongOptions, nullptr)) != -1) {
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
    if (!CheckOperands(*command, options, argc - 1 - optind, argv + 1 + optind, error))
        return std::nullopt;
    return options;
}

void PrintUsage()
{
    std::printf("Usage: vorbix-clip COMMAND [OPTIONS]\n"
                "The clipboard units 0 to 255 of Vorbix from the command line.\n"
                "\n"
                "  copy [-u N] [FILE]            store FILE (or standard input) in unit N (default 0):\n"
                "                                an IFF file as it is, a PNG as an ILBM picture,\n"
                "                                anything else as text\n"
                "  paste [-u N] [--text | --png | --raw]\n"
                "                                write the clip to standard output: text as UTF-8,\n"
                "                                a picture as PNG, anything else as its bytes\n"
                "  list [--json]                 the units that hold clips\n"
                "  clear -u N | -u all --yes     remove a unit's clip, or every unit's\n"
                "  info -u N                     what the unit holds\n"
                "  watch [-u N]                  one line per new clip, until interrupted\n"
                "  select [N]                    make unit N's clip the clipboard (N read from a line\n"
                "                                of list on standard input when not given)\n"
                "  keep N [-u M]                 move history entry N to unit M (default: the first\n"
                "                                free unit above the history), out of its way\n"
                "\n"
                "Options: -u, --unit N; -t, --text; -p, --png; -r, --raw; -j, --json; -y, --yes;\n"
                "         -h, --help; -V, --version\n"
                "Exit status: 0 success, 1 bad usage, 2 empty unit, 3 bad input, 4 input/output error.\n"
                "The units lie in CLIPS: ($XDG_DATA_HOME/vorbix/clips unless assigned elsewhere).\n"
                "History: the CLIPUNIT and HISTORY tool types of the bridge's icon; each new clip in\n"
                "CLIPUNIT moves the history's clips up one unit. Units above it keep their clips.\n");
}

void PrintVersion() { vorbix::PrintVersion("vorbix-clip"); }

}  // namespace clipcli
