// The command line of vorbix-clip: a command, then its options in short or
// long form, in any order.
#pragma once

#include "clip/Units.h"

#include <optional>
#include <string>

namespace clipcli {

enum class Command { Help, Version, Copy, Paste, List, Clear, Info, Watch, Select, Keep };

// Exit statuses, the same for every command.
enum Status { Success = 0, BadUsage = 1, EmptyUnit = 2, BadInput = 3, InputOutputError = 4 };

struct Options {
    Command command = Command::Help;
    std::optional<int> unit;  // nullopt: not given
    // The unit named as an operand (select N, keep N); nullopt: not given,
    // so that select reads a line of list from standard input.
    std::optional<int> operandUnit;
    bool allUnits = false;     // -u all
    bool historyOnly = false;  // clear --history
    bool confirmed = false;    // --yes
    bool json = false;
    clip::PasteFormat format = clip::PasteFormat::Automatic;
    std::optional<std::string> type;  // -t TYPE: one format of a desktop copy by its type name
    std::string file;                 // empty or "-": standard input
};

// The options, or nullopt and a sentence in error for bad usage.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

void PrintUsage();
void PrintVersion();

}  // namespace clipcli
