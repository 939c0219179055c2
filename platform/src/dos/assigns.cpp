// The assign table in force. It is rebuilt when the environment, the user's
// assigns file or a test override changes, so that a user's edit and a
// test's temporary home both take effect without a restart.
#include "dos/assigns.h"

#include "dos/command_line.h"
#include "dos/host.h"
#include "dos/internal.h"
#include "host/files.h"
#include "platform/testing/dos.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/stat.h>

extern char** environ;

namespace platform {
namespace {

constexpr std::string_view overridePrefix = "VORBIX_ASSIGN_";

// Accepts "~", "~/..." and paths from the root. With home /home/ann, "~/clips" becomes
// "/home/ann/clips", while "clips" and "~bob/clips" give nullopt, so the caller can refuse them.
std::optional<std::string> HostDirectory(std::string_view directory, const std::string& home)
{
    if (directory == "~")
        return home;
    if (directory.starts_with("~/"))
        return TidyHostPath(home + std::string(directory.substr(1)));
    if (directory.starts_with("/"))
        return TidyHostPath(directory);
    return std::nullopt;
}

// Takes the name with or without its colon, so "CLIPS:" and "CLIPS" both give "CLIPS". An empty
// result means refused, as for ":", "a/b" or "A:B:". The result is a view into the argument and
// must not outlive it.
std::string_view AssignName(std::string_view word)
{
    if (word.ends_with(':'))
        word.remove_suffix(1);
    if (word.empty() || word.find_first_of("/:") != std::string_view::npos)
        return {};
    return word;
}

// A user's assign in place of the existing one keeps its ownership and its
// checks: a directory that replaces a private one must be the user's.
AssignTarget ChosenInstead(const AssignTarget* existing)
{
    AssignTarget target;
    if (existing) {
        target.owned = existing->owned;
        // Including mustBeUsers carries the check through a second replacement, such as a line in
        // the user's file followed by an environment variable for the same name.
        target.mustBeUsers = existing->mustBePrivate || existing->mustBeUsers;
    }
    return target;
}

std::string ApplyAssignLine(AssignTable& table, const CommandLine& words, const std::string& home)
{
    // ApplyConfigLines passes on no line without items, so item 0 exists. Three items is the least
    // that names a directory.
    if (!SameName(words.items[0].text, "Assign") || words.items.size() < 3)
        return "expected: Assign NAME: /host/directory";
    std::string_view name = AssignName(words.items[1].text);
    if (name.empty())
        return "not an assign name: " + words.items[1].text;
    // The new target is built aside and stored only after the loop, so a line with one bad
    // directory leaves the table as it was.
    AssignTarget target = ChosenInstead(table.find(name));
    for (size_t i = 2; i < words.items.size(); ++i) {
        std::optional<std::string> directory = HostDirectory(words.items[i].text, home);
        if (!directory)
            return "not an absolute host directory: " + words.items[i].text;
        target.directories.push_back(*directory);
    }
    table.set(name, std::move(target));
    return {};
}

std::vector<std::pair<std::string, std::string>> OverrideVariables()
{
    std::vector<std::pair<std::string, std::string>> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || !text.starts_with(overridePrefix))
            continue;
        // The prefix holds no '=', so the first one lies at or past its end and the subtraction
        // cannot wrap. In "VORBIX_ASSIGN_CLIPS=/tmp/c" it is at 19 and the prefix is 14 long,
        // which leaves the 5 letters of "CLIPS". Any later '=' stays in the value.
        variables.emplace_back(text.substr(overridePrefix.size(), equals - overridePrefix.size()),
                               text.substr(equals + 1));
    }
    return variables;
}

std::string FileSignature(const std::string& path)
{
    struct stat status;
    // A file that cannot be examined has a signature too, so creating or removing it changes the
    // cache key.
    if (stat(path.c_str(), &status) != 0)
        return "-";
    std::ostringstream signature;
    // The inode tells a file replaced by renaming from the old one, and the nanoseconds tell apart
    // edits of equal size within one second.
    signature << status.st_ino << ':' << status.st_size << ':' << status.st_mtim.tv_sec << '.'
              << status.st_mtim.tv_nsec;
    return signature.str();
}

struct TestOverrides {
    std::map<std::string, std::string> assigns;
    // Raised with each change of the map, so the cache key needs only this number and not the
    // assigns themselves.
    unsigned generation = 0;
};

std::mutex overridesMutex;
TestOverrides testOverrides;

TestOverrides CurrentTestOverrides()
{
    // The copy is made under the lock, so the table can be built from it while another thread
    // changes the overrides.
    std::lock_guard guard(overridesMutex);
    return testOverrides;
}

AssignSources CurrentSources()
{
    AssignSources sources;
    sources.home = HomeDirectory();
    sources.dataHome = XdgDirectory("XDG_DATA_HOME", "/.local/share");
    sources.configHome = XdgDirectory("XDG_CONFIG_HOME", "/.config");
    sources.runtimeDirectory = RuntimeDirectoryPath();
    sources.shareDirectories = ShareDirectories();
    return sources;
}

// The key must cover everything BuildTable reads; an input left out here would leave an old table
// in force after that input changed. The newlines keep neighbouring values from running together.
std::string CacheKey(const AssignSources& sources, const TestOverrides& overrides)
{
    std::ostringstream key;
    key << sources.home << '\n'
        << sources.dataHome << '\n'
        << sources.configHome << '\n'
        << sources.runtimeDirectory << '\n'
        << FileSignature(AssignFilePath()) << '\n'
        << overrides.generation;
    for (const std::string& directory : sources.shareDirectories)
        key << '\n' << directory;
    for (const auto& [name, value] : OverrideVariables())
        key << '\n' << name << '=' << value;
    return key.str();
}

// Creates the first directory of an owned assign; one that must be private is
// checked, and refused with a message when it is not ours alone (or, when the
// user chose it, when others may write into it).
bool PrepareOwnedDirectory(const AssignTarget& assign)
{
    // Only the first directory is prepared, even when the user listed several. The list must not
    // be empty: the owned defaults have one entry, and both ways of replacing an assign store at
    // least one.
    const std::string& directory = assign.directories.front();
    if (assign.mustBePrivate)
        return host::UsePrivateDirectory(directory);
    if (assign.mustBeUsers)
        return host::UsePrivateDirectory(directory, nullptr, host::DirectoryUse::Chosen);
    return MakePrivateDirectory(directory);
}

AssignTable BuildTable(const AssignSources& sources, const TestOverrides& overrides)
{
    // Later sources replace earlier ones: defaults, the user's file, environment variables, then
    // test overrides. A name set in all of them ends with the test's directory.
    AssignTable table = DefaultAssignTable(sources);
    ApplyUserFile(AssignFilePath(), [&](std::string_view text) { return ApplyAssignFile(table, text, sources.home); });
    for (const auto& [name, value] : OverrideVariables()) {
        if (!ApplyAssignOverride(table, name, value, sources.home))
            std::cerr << overridePrefix << name << ": not an absolute host directory: " << value << '\n';
    }
    for (const auto& [name, directory] : overrides.assigns)
        ApplyAssignOverride(table, name, directory, sources.home);
    return table;
}

}  // namespace

AssignTable DefaultAssignTable(const AssignSources& sources)
{
    AssignTable table;
    table.set("CLIPS", {{sources.dataHome + "/vorbix/clips"}, true, true});
    // The folder a file-sync program shares between the person's machines.
    table.set("SYNC", {{sources.dataHome + "/vorbix/sync"}, true, true});
    // T and RAM share the runtime directory, so "T:x" and "RAM:x" name the same host file.
    table.set("T", {{sources.runtimeDirectory}, true, true});
    table.set("RAM", {{sources.runtimeDirectory}, true, true});
    table.set("PROGDIR", {{sources.configHome + "/vorbix"}, true});
    table.set("Vorbix", {{sources.home}, false});
    AssignTarget locale;
    AssignTarget help;
    // Both lists keep the order of the share directories: /a and /b give LOCALE /a, /b and HELP
    // /a/docs, /b/docs.
    for (const std::string& share : sources.shareDirectories) {
        locale.directories.push_back(share);
        help.directories.push_back(share + "/docs");
    }
    table.set("LOCALE", std::move(locale));
    table.set("HELP", std::move(help));
    return table;
}

std::vector<std::string> ApplyAssignFile(AssignTable& table, std::string_view text, const std::string& home)
{
    return ApplyConfigLines(text, [&](const CommandLine& words) { return ApplyAssignLine(table, words, home); });
}

bool ApplyAssignOverride(AssignTable& table, std::string_view name, std::string_view directory, const std::string& home)
{
    std::optional<std::string> hostDirectory = HostDirectory(directory, home);
    if (!hostDirectory || AssignName(name).empty())
        return false;
    AssignTarget target = ChosenInstead(table.find(name));
    // The override replaces the whole list, so the assign ends with one directory however many the
    // user's file gave it.
    target.directories = {*hostDirectory};
    table.set(name, std::move(target));
    return true;
}

std::string AssignFilePath() { return ConfigDirectory() + "/assigns"; }

void ApplyUserFile(const std::string& path, const std::function<std::vector<std::string>(std::string_view text)>& apply)
{
    std::ifstream file(path, std::ios::binary);
    // Having no such file is normal, so it passes without a message.
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    for (const std::string& problem : apply(text.str()))
        std::cerr << path << ": " << problem << '\n';
}

// Computes the key afresh on each call and rebuilds the table only when it differs from the cached
// one. The table is constant and shared, so a caller can go on using the one it got after another
// thread has put a newer one in the cache.
std::shared_ptr<const AssignTable> CurrentAssigns()
{
    static std::mutex mutex;
    static std::string cachedKey;
    static std::shared_ptr<const AssignTable> cached;
    AssignSources sources = CurrentSources();
    TestOverrides overrides = CurrentTestOverrides();
    std::string key = CacheKey(sources, overrides);
    std::lock_guard guard(mutex);
    // Building under the lock keeps two threads with the same key from both building the table.
    if (!cached || key != cachedKey) {
        cached = std::make_shared<const AssignTable>(BuildTable(sources, overrides));
        cachedKey = std::move(key);
    }
    return cached;
}

std::optional<HostLocation> LocateAmigaPath(std::string_view amigaPath)
{
    // Held in a local so that the table outlives the resolution made from it, even if the cache is
    // replaced meanwhile.
    std::shared_ptr<const AssignTable> assigns = CurrentAssigns();
    std::optional<Resolution> resolution = ResolveAmigaPath(amigaPath, CurrentDirectoryPath(), *assigns);
    if (!resolution)
        return FailWith(std::optional<HostLocation>(), ERROR_OBJECT_NOT_FOUND);
    bool owned = resolution->assign && resolution->assign->owned;
    // An owned directory is prepared during the lookup itself, before its path is handed out, so a
    // refused directory fails the lookup.
    if (owned && !PrepareOwnedDirectory(*resolution->assign))
        return FailWithErrno(std::optional<HostLocation>());
    return HostLocation{std::move(resolution->hostPath), owned};
}

std::optional<std::string> HostPathOf(std::string_view amigaPath)
{
    std::optional<HostLocation> location = LocateAmigaPath(amigaPath);
    if (!location)
        return std::nullopt;
    return std::move(location->path);
}

}  // namespace platform

void Testing_SetAssign(CONST_STRPTR name, CONST_STRPTR hostDirectory)
{
    std::lock_guard guard(platform::overridesMutex);
    if (hostDirectory)
        platform::testOverrides.assigns[name] = hostDirectory;
    else
        platform::testOverrides.assigns.erase(name);
    // Raised under the same lock as the change, so no copy pairs the new map with the old number.
    ++platform::testOverrides.generation;
}

void Testing_ResetAssigns()
{
    std::lock_guard guard(platform::overridesMutex);
    platform::testOverrides.assigns.clear();
    // Raised, not set back to 0: a number used before could match the cached key and bring back a
    // table with old overrides.
    ++platform::testOverrides.generation;
}
