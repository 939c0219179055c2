// Command resolution for the shell runner. The command word is looked up as
// a built-in, then as an alias, then as a program: an AmigaDOS or host path,
// or a bare name among our host tools and on PATH.
#include "dos/commands.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Where each of our host tools lives in the build tree, relative to its top.
struct HostTool {
    const char* name;
    const char* buildFolder;
};

const HostTool hostTools[] = {
    {"vorbix-view", "tools/view"},
    {"vorbix-ed", "tools/ed"},
};

const char* const builtinCommands[] = {"delete"};

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> HostToolCandidates(std::string_view name, const std::string& executableDirectory)
{
    std::vector<std::string> candidates;
    for (const HostTool& tool : hostTools) {
        if (name != tool.name)
            continue;
        std::string buildTop = HostParent(executableDirectory);
        candidates.push_back(executableDirectory + "/" + tool.name);
        candidates.push_back(buildTop + "/" + tool.buildFolder + "/" + tool.name);
        candidates.push_back(HostParent(buildTop) + "/" + tool.buildFolder + "/" + tool.name);
    }
    return candidates;
}

// "C:Name" names the command Name when C: is not an assign of its own.
std::string_view WithoutCommandVolume(std::string_view word, const CommandContext& context)
{
    if (word.size() > 2 && SameName(word.substr(0, 2), "C:") && !context.assigns->find("C"))
        return word.substr(2);
    return word;
}

// The host path of a command word that is a path, or "" when it is none.
std::string ProgramAtPath(std::string_view word, const CommandContext& context)
{
    std::optional<Resolution> resolution = ResolveAmigaPath(word, context.currentDirectory, *context.assigns);
    return resolution && IsExecutableFile(resolution->hostPath) ? resolution->hostPath : std::string();
}

// The canonical name of the built-in command called name, or null.
const char* BuiltinNamed(std::string_view name)
{
    for (const char* builtin : builtinCommands)
        if (SameName(name, builtin))
            return builtin;
    return nullptr;
}

bool IsPath(std::string_view word) { return word.find_first_of(":/") != std::string_view::npos; }

void AppendTranslated(std::vector<std::string>& arguments, const std::vector<CommandItem>& items,
                      const CommandContext& context)
{
    for (size_t i = 1; i < items.size(); ++i)
        arguments.push_back(TranslateArgument(items[i].text, context));
}

ResolvedCommand ProgramCommand(std::string_view word, const std::vector<std::string>& leading,
                               const std::vector<CommandItem>& items, const CommandContext& context)
{
    ResolvedCommand command;
    std::string program = IsPath(word) ? ProgramAtPath(word, context) : FindHostProgram(word, context);
    command.kind = program.empty() ? CommandKind::Unknown : CommandKind::Program;
    command.arguments.push_back(program.empty() ? std::string(word) : program);
    command.arguments.insert(command.arguments.end(), leading.begin(), leading.end());
    AppendTranslated(command.arguments, items, context);
    return command;
}

}  // namespace

std::string FindHostProgram(std::string_view name, const CommandContext& context)
{
    if (name.empty())
        return {};
    for (const std::string& candidate : HostToolCandidates(name, context.executableDirectory))
        if (IsExecutableFile(candidate))
            return candidate;
    std::string_view path = context.searchPath;
    while (!path.empty()) {
        size_t colon = path.find(':');
        std::string_view directory = path.substr(0, colon);
        // An empty or relative entry would make the current directory decide
        // what runs; only absolute directories are searched.
        if (directory.starts_with("/")) {
            std::string candidate = std::string(directory) + "/" + std::string(name);
            if (IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        path.remove_prefix(colon + 1);
    }
    return {};
}

std::string TranslateArgument(const std::string& argument, const CommandContext& context)
{
    PathPieces pieces = SplitPath(argument);
    if (pieces.kind != PathKind::Volume || !context.assigns->find(pieces.volume))
        return argument;
    std::optional<Resolution> resolution = ResolveAmigaPath(argument, context.currentDirectory, *context.assigns);
    return resolution ? resolution->hostPath : argument;
}

ResolvedCommand ResolveCommand(const std::vector<CommandItem>& items, const CommandContext& context)
{
    if (items.empty())
        return {};
    const std::string& word = items[0].text;
    std::string_view name = WithoutCommandVolume(word, context);
    if (const char* builtin = BuiltinNamed(name)) {
        ResolvedCommand command;
        command.kind = CommandKind::Builtin;
        command.arguments.push_back(builtin);
        command.builtinItems.assign(items.begin() + 1, items.end());
        for (const CommandItem& item : command.builtinItems)
            command.arguments.push_back(item.text);
        return command;
    }
    const std::vector<std::string>* alias = context.aliases->find(word);
    if (!alias)
        alias = context.aliases->find(name);
    if (alias && !alias->empty()) {
        std::vector<std::string> leading(alias->begin() + 1, alias->end());
        return ProgramCommand(alias->front(), leading, items, context);
    }
    return ProgramCommand(name, {}, items, context);
}

}  // namespace platform
