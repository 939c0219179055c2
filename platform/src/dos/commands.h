// Finding what a command line runs: a built-in command, an alias for one of
// our host tools or another host program, or a host program by path or on
// PATH; and turning its arguments on known assigns into host paths.
#pragma once

#include "command_line.h"
#include "paths.h"
#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The aliases: an AmigaDOS command name and the host command it stands for
// (a program and leading arguments). Names match without regard to case.
using AliasTable = NameTable<std::vector<std::string>>;

// The built-in aliases (MultiView, Ed, C:Ed, PPaint:PPaint ...).
AliasTable DefaultAliases();
// Applies the lines of an aliases file, "Alias NAME program [arguments]";
// blank lines and lines starting with ';' or '#' ignored. Returns a message
// for each line that could not be used.
std::vector<std::string> ApplyAliasFile(AliasTable& table, std::string_view text);
// The file of the user's aliases: $XDG_CONFIG_HOME/vorbix/aliases.
std::string AliasFilePath();
// The Debian package that brings a program of the default aliases, or null.
const char* PackageBringing(std::string_view program);

// Everything command resolution looks at, so that it can be tested without
// touching the process.
struct CommandContext {
    const AssignTable* assigns = nullptr;
    const AliasTable* aliases = nullptr;
    std::string currentDirectory;
    std::string searchPath;           // the PATH variable
    std::string executableDirectory;  // where our host tools are looked for first
};

enum class CommandKind { Builtin, Program, Unknown };

struct ResolvedCommand {
    CommandKind kind = CommandKind::Unknown;
    // For a program the argument vector to run, [0] its host path; for a
    // built-in its name and its items as written; for an unknown command the
    // host program it would have run (or the name as written) and arguments.
    std::vector<std::string> arguments;
    std::vector<CommandItem> builtinItems;  // a built-in's arguments, quoting kept
};

// Runs a built-in command in this process, writing what it reports to the
// descriptor output; returns its return code.
LONG RunBuiltinCommand(std::string_view name, const std::vector<CommandItem>& items, int output);

ResolvedCommand ResolveCommand(const std::vector<CommandItem>& items, const CommandContext& context);

// The host path of a program of ours or on the search path, or "" when none
// is executable. Our own tools are looked for next to the executable and in
// the build tree first.
std::string FindHostProgram(std::string_view name, const CommandContext& context);

// An argument naming a path on a known assign becomes that host path; any
// other argument is passed unchanged.
std::string TranslateArgument(const std::string& argument, const CommandContext& context);

}  // namespace platform
