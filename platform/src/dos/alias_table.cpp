// The command aliases Vorbix knows: the Amiga programs its settings name by
// default, and the host programs that do their job here. The user adds or
// replaces aliases in $XDG_CONFIG_HOME/vorbix/aliases.
#include "dos/commands.h"
#include "dos/internal.h"

namespace platform {
namespace {

struct DefaultAlias {
    const char* name;
    const char* program;
};

const DefaultAlias defaultAliases[] = {
    {"MultiView", "vorbix-view"}, {"SYS:Utilities/MultiView", "vorbix-view"},
    {"Ed", "vorbix-ed"},          {"C:Ed", "vorbix-ed"},
    {"PPaint:PPaint", "grafx2"},
};

// The Debian packages that bring the programs of the default aliases.
struct ProgramPackage {
    const char* program;
    const char* package;
};

const ProgramPackage programPackages[] = {
    {"vorbix-view", "vorbix"},
    {"vorbix-ed", "vorbix"},
    {"grafx2", "grafx2"},
};

}  // namespace

const char* PackageBringing(std::string_view program)
{
    for (const ProgramPackage& entry : programPackages)
        if (program == entry.program)
            return entry.package;
    return nullptr;
}

AliasTable DefaultAliases()
{
    AliasTable table;
    for (const DefaultAlias& alias : defaultAliases)
        table.set(alias.name, {alias.program});
    return table;
}

std::vector<std::string> ApplyAliasFile(AliasTable& table, std::string_view text)
{
    return ApplyConfigLines(text, [&](const CommandLine& words) -> std::string {
        if (!SameName(words.items[0].text, "Alias") || words.items.size() < 3)
            return "expected: Alias NAME program [arguments]";
        std::vector<std::string> command;
        for (size_t i = 2; i < words.items.size(); ++i)
            command.push_back(words.items[i].text);
        table.set(words.items[1].text, std::move(command));
        return {};
    });
}

std::string AliasFilePath() { return ConfigDirectory() + "/aliases"; }

}  // namespace platform
