/*
 * Reads, checks, shows and writes the settings, with one table, Keys, behind these steps: an entry
 * knows how to read its text into a Settings and how to turn the value back into text. Loading
 * takes the tool types from the icon through SettingsFromToolTypes, which puts the caller's
 * current value in place of a refused one. Changing works in a fixed order: check the changes on a
 * scratch Settings, load the icon, test the history range, then write the changed entries.
 * SettingsWatch stands apart and shares just the icon's file name and directory.
 */
#include "Settings.h"

#include <clip/HistoryMoves.h>

#include <clip/PasteKeys.h>
#include <platform/dos.h>
#include <platform/icon.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace bridge {
namespace {

// The icon functions take the name without ".info" and add it themselves. IconText is the full
// name for messages, and IconFile is the bare file name for host calls and for comparing with
// inotify events.
constexpr const char* IconName = "PROGDIR:vorbix-bridge";
constexpr const char* IconText = "PROGDIR:vorbix-bridge.info";
constexpr const char* IconFile = "vorbix-bridge.info";
constexpr const char* TemplateName = "vorbix-bridge";
// A count, not the last unit: CLIPUNIT may go up to 255, while HISTORY may be 256, which fits only
// with CLIPUNIT=0.
constexpr ULONG UnitCount = 256;
constexpr int AsideAttempts = 100;
constexpr ULONG MostKept = 1000;
constexpr std::size_t LongestMachineName = 64;

// The end check refuses trailing characters such as "12x". Empty text, a sign, and a number too
// big for ULONG are refused by from_chars or by the same check.
std::optional<ULONG> ParseNumber(std::string_view text, ULONG limit)
{
    ULONG value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

// The words in yes and no are alternatives separated by |, as icon.library matches them. The copy
// into a string gives MatchToolValue the terminating null that a view need not have. Text matching
// neither list gives no value, so a typing error is not taken for NO.
std::optional<bool> ParseChoice(std::string_view text, const char* yes, const char* no)
{
    if (MatchToolValue(yes, std::string(text).c_str()))
        return true;
    if (MatchToolValue(no, std::string(text).c_str()))
        return false;
    return std::nullopt;
}

// "64M" for a whole number of mebibytes, and so on; plain bytes otherwise.
std::string SizeText(std::uint64_t bytes)
{
    // The largest unit that divides evenly wins: 67108864 is no multiple of 1G but is one of 1M,
    // so it gives "64M", and 1572864 gives "1536K". Nothing is rounded, so ParseSize reads the
    // same number back. Zero is kept out because it divides by everything and would show as "0G".
    for (auto [shift, unit] : {std::pair{30, "G"}, std::pair{20, "M"}, std::pair{10, "K"}})
        if (bytes != 0 && bytes % (std::uint64_t(1) << shift) == 0)
            return std::to_string(bytes >> shift) + unit;
    return std::to_string(bytes);
}

// The smallest MAXSIZE: below it even a short text would be skipped.
constexpr std::uint64_t SmallestMaxSize = 1024;

// The largest MAXSIZE: a clip is held in memory while it arrives, so none
// larger than the machine's memory (in whole mebibytes) can be taken.
std::uint64_t LargestMaxSize()
{
    // When the system does not tell its memory, the limit is 1G. Otherwise totalram counts blocks
    // of mem_unit bytes, so the two are multiplied.
    struct sysinfo machine {};
    if (::sysinfo(&machine) != 0)
        return std::uint64_t(1) << 30;
    const std::uint64_t memory = std::uint64_t(machine.totalram) * machine.mem_unit;
    // The shifts clear the low 20 bits, so SizeText can show the limit in M or G. The lower bound
    // keeps the accepted range from being empty.
    return std::max(memory >> 20 << 20, SmallestMaxSize);
}

// The range is tested here and not in ParseSize, so ParseSize stays usable for sizes that have no
// such limits.
std::optional<std::uint64_t> ParseMaxSize(std::string_view text)
{
    std::optional<std::uint64_t> size = ParseSize(text);
    if (size && (*size < SmallestMaxSize || *size > LargestMaxSize()))
        return std::nullopt;
    return size;
}

// Leaves the setting untouched when there is no value, and the result tells whether there was one.
// A key's read function can thus parse, store and report in one expression.
template <typename Value>
bool Store(Value& setting, std::optional<Value> value)
{
    if (value)
        setting = *value;
    return value.has_value();
}

// One tool type: its key, what its value must be, and how it is read into
// and shown from the settings.
struct Key {
    // The functions show and read must stay inverse to one another. SettingsFromToolTypes and
    // ChangeSettings carry a value from one Settings to another by showing it and reading that
    // text, so a show whose text read refuses would lose the value.
    const char* name;
    const char* expected;
    bool (*read)(Settings& settings, std::string_view text);
    std::string (*show)(const Settings& settings);
    // The accepted range, when it depends on the machine; follows expected.
    std::string (*range)() = nullptr;
};

// The order here is the order of the warnings, of the names in KeyNames and of the entries from
// SettingsAsToolTypes. A new setting needs its entry here to be loaded, changed and shown.
const Key Keys[] = {
    {"CLIPUNIT", "a unit number from 0 to 255",
     [](Settings& s, std::string_view text) { return Store(s.unit, ParseNumber(text, UnitCount - 1)); },
     [](const Settings& s) { return std::to_string(s.unit); }},
    {"HISTORY", "a number of units from 0 to 256",
     [](Settings& s, std::string_view text) { return Store(s.history, ParseNumber(text, UnitCount)); },
     [](const Settings& s) { return std::to_string(s.history); }},
    {"PRIMARY", "YES or NO",
     [](Settings& s, std::string_view text) {
         return Store(s.followPrimary, ParseChoice(text, "YES|ON|TRUE", "NO|OFF|FALSE"));
     },
     [](const Settings& s) { return std::string(s.followPrimary ? "YES" : "NO"); }},
    {"MAXSIZE", "a size such as 64M, 512K or 1048576",
     [](Settings& s, std::string_view text) { return Store(s.maxBytes, ParseMaxSize(text)); },
     [](const Settings& s) { return SizeText(s.maxBytes); },
     [] { return "from 1K to " + SizeText(LargestMaxSize()) + ", the memory of this machine"; }},
    {"SECRETS", "SKIP or KEEP",
     [](Settings& s, std::string_view text) { return Store(s.skipSecrets, ParseChoice(text, "SKIP", "KEEP")); },
     [](const Settings& s) { return std::string(s.skipSecrets ? "SKIP" : "KEEP"); }},
    {"REPEATS", "MOVE or ADD",
     [](Settings& s, std::string_view text) { return Store(s.moveRepeats, ParseChoice(text, "MOVE", "ADD")); },
     [](const Settings& s) { return std::string(s.moveRepeats ? "MOVE" : "ADD"); }},
    {"SYNC", "YES or NO",
     [](Settings& s, std::string_view text) { return Store(s.sync, ParseChoice(text, "YES|ON|TRUE", "NO|OFF|FALSE")); },
     [](const Settings& s) { return std::string(s.sync ? "YES" : "NO"); }},
    {"SYNCNAME", "up to 64 letters, digits, '-', '_' or '.', not starting with '.'",
     [](Settings& s, std::string_view text) {
         // Empty text is accepted and means that no name is set, so "SYNCNAME=" brings MachineName
         // back to the host name.
         if (!text.empty() && !IsMachineName(text))
             return false;
         s.syncName = text;
         return true;
     },
     [](const Settings& s) { return s.syncName; }},
    {"SYNCKEEP", "a number of clips from 1 to 1000",
     [](Settings& s, std::string_view text) {
         // Zero passes ParseNumber and is already stored when the second test refuses it. A false
         // result therefore does not promise an unchanged setting: SettingsFromToolTypes reads the
         // kept value over it, and ChangeSettings gives up its scratch copy.
         return Store(s.syncKeep, ParseNumber(text, MostKept)) && s.syncKeep > 0;
     },
     [](const Settings& s) { return std::to_string(s.syncKeep); }},
    {"PASTE", "YES or NO",
     [](Settings& s, std::string_view text) {
         return Store(s.pickerPastes, ParseChoice(text, "YES|ON|TRUE", "NO|OFF|FALSE"));
     },
     [](const Settings& s) { return std::string(s.pickerPastes ? "YES" : "NO"); }},
    {"PASTEKEYS", "CLASS:KEYS entries separated by |, such as kitty:Ctrl+Shift+V|*:Ctrl+V",
     [](Settings& s, std::string_view text) {
         std::string error;
         // The text is parsed just to check it and is then stored as it was given. The parser's
         // own error is dropped, since callers describe a refusal with the key's expected text.
         return clip::ParsePasteKeys(text, error) && Store(s.pasteKeys, std::optional(std::string(text)));
     },
     [](const Settings& s) { return s.pasteKeys; }},
};

std::string KeyNames()
{
    std::string names;
    for (const Key& key : Keys)
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

// What the key's value must be, with the range where the machine sets it.
std::string Expected(const Key& key)
{
    return key.range ? std::string(key.expected) + ", " + key.range() : std::string(key.expected);
}

std::string Entry(const Key& key, const Settings& settings) { return std::string(key.name) + "=" + key.show(settings); }

// Compares without regard to case. The lengths must be equal first, so "HIST" does not find
// HISTORY, and strncasecmp gets a length because the view may point into the middle of "KEY=VALUE"
// with no null after the name.
const Key* KeyNamed(std::string_view name)
{
    for (const Key& key : Keys)
        if (name.size() == std::strlen(key.name) && ::strncasecmp(name.data(), key.name, name.size()) == 0)
            return &key;
    return nullptr;
}

// Units CLIPUNIT to CLIPUNIT+HISTORY-1 must all exist; the range is
// refused, not cut.
bool HistoryFits(const Settings& settings) { return settings.unit + settings.history <= UnitCount; }

// With CLIPUNIT=250 and HISTORY=20 the sum is 270, past 256, and the sentence offers 256 - 250 =
// 6. The subtraction cannot wrap because ParseNumber keeps the unit at 255 or below.
std::string RangeProblem(const Settings& settings)
{
    return "CLIPUNIT=" + std::to_string(settings.unit) + " with HISTORY=" + std::to_string(settings.history) +
           " reaches past unit 255, the last one; at most HISTORY=" + std::to_string(UnitCount - settings.unit) +
           " fits";
}

struct IconDeleter {
    void operator()(DiskObject* icon) const { FreeDiskObject(icon); }
};
using Icon = std::unique_ptr<DiskObject, IconDeleter>;

// The icon of the installed template, else a new tool icon with the defaults.
Icon TemplateIcon()
{
    char path[4096];
    if (FindIconTemplate(TemplateName, path, sizeof path)) {
        // GetDiskObject adds the suffix itself, so ".info" is cut from the path found.
        path[std::strlen(path) - std::strlen(".info")] = '\0';
        if (DiskObject* icon = GetDiskObject(path))
            return Icon(icon);
    }
    // Reached when no template is found and also when the one found does not read. The result can
    // still be null, which WriteFreshIcon answers with the built-in defaults.
    Icon icon(GetDefDiskObject(WBTOOL));
    if (icon)
        icon->do_ToolTypes = const_cast<STRPTR*>(DefaultToolTypes);
    return icon;
}

std::string ProgramDirectory() { return AssignDirectory("PROGDIR:"); }

// Gives the end of a sentence that begins "cannot write ...: ". ChangeSettings also calls it with
// ERROR_TOO_MANY_LEVELS for a link it found itself, so both cases read alike.
std::string WriteProblem(LONG error)
{
    switch (error) {
    case ERROR_TOO_MANY_LEVELS:
        return "it is a symbolic link, and settings are never written through one";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_WRITE_PROTECTED:
    case ERROR_DISK_WRITE_PROTECTED:
        return "it is write protected";
    case ERROR_OBJECT_WRONG_TYPE:
        return "something else than a file is in its place";
    default:
        return "dos error " + std::to_string(error);
    }
}

// What is at path instead of an icon that reads.
std::string ReadProblem(const std::string& path, LONG error)
{
    struct stat status {};
    // lstat looks at the link itself and must be judged before the stat below, which follows the
    // link and overwrites status. A link that leads nowhere becomes "a symbolic link to nothing".
    const bool link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    std::string what;
    if (error == ERROR_OBJECT_WRONG_TYPE)
        what = "a file that is not a Workbench icon (damaged, or edited as text)";
    else if (::stat(path.c_str(), &status) != 0)
        what = "nothing";
    else if (S_ISDIR(status.st_mode))
        what = "a directory";
    else if (!S_ISREG(status.st_mode))
        what = "something that is not a file";
    else
        what = "a file that cannot be read as an icon";
    return link ? "a symbolic link to " + what : what;
}

// Renames the file at path to a name of its own beside it, path.bad (or
// path.bad.2 ... when that is taken): the name, or empty with errno set.
std::string MoveAside(const std::string& path)
{
    for (int attempt = 1; attempt <= AsideAttempts; ++attempt) {
        const std::string aside = path + ".bad" + (attempt > 1 ? "." + std::to_string(attempt) : std::string());
        // RENAME_NOREPLACE makes the test for a free name and the rename one step, so an earlier
        // .bad file is not overwritten even if it appears in between. A symbolic link is renamed
        // itself, not what it leads to.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside.substr(aside.find_last_of('/') + 1);
        // Only a taken name is worth another attempt; another error would come back for the next
        // name too. The caller reads errno for its warning.
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Writes the template as the icon: the settings it holds.
Settings WriteFreshIcon(std::vector<std::string>& warnings, const Settings& current)
{
    Icon made = TemplateIcon();
    if (!made)
        return {};
    // A failed write is a warning and not an end: the settings below come from the icon in memory,
    // so the bridge can run without its icon on disk.
    if (!PutDiskObject(IconName, made.get()))
        warnings.push_back(std::string("cannot write ") + IconText + ": " + WriteProblem(IoErr()) +
                           "; the defaults are used");
    return SettingsFromToolTypes(made->do_ToolTypes, warnings, current);
}

// The tool types with each change in place of the entry with its key, or
// added before a NewIcons image when there is none.
std::vector<std::string> ChangedToolTypes(CONST_STRPTR const* toolTypes,
                                          const std::vector<std::pair<const Key*, std::string>>& changes)
{
    // Copies the strings, so the result stays valid after the icon is freed. A null array gives an
    // empty list.
    std::vector<std::string> entries;
    for (CONST_STRPTR const* entry = toolTypes; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    for (const auto& [key, text] : changes) {
        bool replaced = false;
        for (std::string& entry : entries) {
            // An entry without '=' is compared whole, since substr with npos takes the full text.
            // An entry in parentheses, such as "(SYNC=YES)", does not match its key and stays as
            // it is, with the new one added.
            const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
            if (KeyNamed(name) == key) {
                entry = text;
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        // NewIcons keeps its image data in the tool types after this marker line, with a line of
        // one space before it, so a new entry goes above both. Without the marker, find gives the
        // end and the entry is appended. The test against begin keeps before - 1 inside the list.
        auto before = std::find(entries.begin(), entries.end(), "*** DON'T EDIT THE FOLLOWING LINES!! ***");
        if (before != entries.begin() && before != entries.end() && *(before - 1) == " ")
            --before;
        entries.insert(before, text);
    }
    return entries;
}

bool WriteToolTypes(const std::vector<std::string>& entries, std::string& error)
{
    // Reads the icon afresh so that its image and other fields are written back as they are and
    // just the tool types differ.
    Icon icon(GetDiskObject(IconName));
    if (!icon) {
        error = std::string("cannot read ") + IconText;
        return false;
    }
    // The array borrows the characters of entries, which must outlive the write, and ends with a
    // null as tool type arrays do.
    std::vector<STRPTR> array;
    for (const std::string& entry : entries)
        array.push_back(const_cast<STRPTR>(entry.c_str()));
    array.push_back(nullptr);
    STRPTR* original = icon->do_ToolTypes;
    icon->do_ToolTypes = array.data();
    const BOOL written = PutDiskObject(IconName, icon.get());
    // The icon's own array goes back before the icon is freed: the borrowed one belongs to the
    // vector and the strings, not to the icon.
    icon->do_ToolTypes = original;
    if (!written)
        error = std::string("cannot write ") + IconText + ": " + WriteProblem(IoErr());
    return written;
}

}  // namespace

std::string AssignDirectory(const char* assign)
{
    BPTR lock = Lock(assign, ACCESS_READ);
    if (!lock)
        return {};
    char path[4096];
    const bool named = NameFromLock(lock, path, sizeof path);
    // The lock is released before the result is looked at, so a failed NameFromLock does not leave
    // it held.
    UnLock(lock);
    return named ? std::string(path) : std::string();
}

// SYNCNAME and PASTEKEYS are absent because their default is empty. The values equal the member
// initialisers of Settings, which a key missing from an icon falls back to, so the two must be
// changed together.
const char* const DefaultToolTypes[] = {"CLIPUNIT=0",   "HISTORY=20", "PRIMARY=NO",  "MAXSIZE=64M", "SECRETS=SKIP",
                                        "REPEATS=MOVE", "SYNC=NO",    "SYNCKEEP=20", "PASTE=YES",   nullptr};

// The name becomes a folder, so '/' is not among the allowed characters, and refusing a leading
// '.' also rules out "." and "..".
bool IsMachineName(std::string_view name)
{
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    };
    return !name.empty() && name.size() <= LongestMachineName && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), allowed);
}

std::string MachineName(const Settings& settings)
{
    if (!settings.syncName.empty())
        return settings.syncName;
    // The zeroed buffer and the byte held back keep the name terminated even when gethostname cuts
    // it. If the call fails, the buffer stays empty and the result is "this-machine".
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string name;
    for (const char* at = host; *at && name.size() < LongestMachineName; ++at)
        name += IsMachineName(std::string(1, *at)) ? *at : '-';
    while (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    return name.empty() ? "this-machine" : name;
}

// "64M" reads 64, leaves "M" as the unit and gives 64 << 20 = 67108864. The unit must be a single
// letter, so "64MB" is refused, as is a unit with no number before it.
std::optional<std::uint64_t> ParseSize(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end == text.data())
        return std::nullopt;
    std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
    int shift = 0;
    if (unit == "K" || unit == "k")
        shift = 10;
    else if (unit == "M" || unit == "m")
        shift = 20;
    else if (unit == "G" || unit == "g")
        shift = 30;
    else if (!unit.empty())
        return std::nullopt;
    // Tested before the shift, because bits pushed out at the top would be lost and a huge size
    // would come out as a small one.
    if (value > (UINT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}

Settings SettingsFromToolTypes(CONST_STRPTR const* toolTypes, std::vector<std::string>& warnings,
                               const Settings& current)
{
    Settings settings;
    if (!toolTypes)
        return settings;
    // Goes through the known keys, not the icon's entries, so foreign tool types are ignored
    // without a warning. A missing key leaves the member's default and not the value of current.
    for (const Key& key : Keys) {
        CONST_STRPTR text = FindToolType(toolTypes, key.name);
        if (!text || key.read(settings, text))
            continue;
        // A refused read may already have stored something, as SYNCKEEP=0 does, so the value of
        // current is read over it.
        const std::string kept = key.show(current);
        key.read(settings, kept);
        warnings.push_back(std::string(key.name) + "=" + text + " is not understood (" + Expected(key) + "); " +
                           key.name + "=" + kept + " is used");
    }
    // Tested after the loop because it needs both values. They go back as a pair: unit 250 from
    // the icon with a history of 20 from current would still reach past 255.
    if (!HistoryFits(settings)) {
        warnings.push_back(RangeProblem(settings) + "; CLIPUNIT=" + std::to_string(current.unit) +
                           " and HISTORY=" + std::to_string(current.history) + " are used");
        settings.unit = current.unit;
        settings.history = current.history;
    }
    return settings;
}

std::vector<std::string> SettingsAsToolTypes(const Settings& settings)
{
    std::vector<std::string> entries;
    // The test is on the shown text, so an empty PASTEKEYS is left out just as an empty SYNCNAME
    // is.
    for (const Key& key : Keys)
        if (!key.show(settings).empty())
            entries.push_back(Entry(key, settings));
    return entries;
}

Settings LoadSettings(std::vector<std::string>& warnings, const Settings& current)
{
    if (Icon icon{GetDiskObject(IconName)})
        return SettingsFromToolTypes(icon->do_ToolTypes, warnings, current);
    // Taken before the calls below, since resolving PROGDIR: uses dos functions that can replace
    // the error.
    const LONG error = IoErr();
    const std::string directory = ProgramDirectory();
    const std::string path = directory + "/" + IconFile;
    struct stat status {};
    // lstat finds a link even when it leads nowhere, so a dangling link counts as something in the
    // icon's place and is moved aside too.
    if (!directory.empty() && ::lstat(path.c_str(), &status) == 0) {
        // Whatever is there was meant to be the icon: it is kept, never
        // replaced without a word.
        const std::string problem = ReadProblem(path, error);
        const std::string aside = MoveAside(path);
        if (aside.empty()) {
            warnings.push_back(std::string(IconText) + " does not read as an icon: it is " + problem +
                               ", and it cannot be moved aside (" + std::strerror(errno) +
                               "); it is left as it is and the defaults are used");
            return {};
        }
        warnings.push_back(std::string(IconText) + " does not read as an icon: it is " + problem + "; kept as " +
                           aside + ", the defaults are used");
        // Passes default settings where the line below passes current, to agree with the warning
        // that the defaults are used.
        return WriteFreshIcon(warnings, {});
    }
    // Nothing is in the icon's place, so this is a first start or a removed icon. Here current
    // fills in for template values that do not read.
    return WriteFreshIcon(warnings, current);
}

Settings ReadSettings(std::vector<std::string>& warnings)
{
    Icon icon(GetDiskObject(IconName));
    if (!icon) {
        warnings.push_back(std::string(IconText) +
                           (IoErr() == ERROR_OBJECT_NOT_FOUND ? " is not there yet (the bridge makes it when it starts)"
                                                              : " does not read as an icon") +
                           "; these are the defaults");
        return {};
    }
    // No current is given, so a value that does not read is replaced by its default.
    return SettingsFromToolTypes(icon->do_ToolTypes, warnings);
}

bool ChangeSettings(const std::vector<std::string>& changes, std::string& error, std::vector<std::string>& warnings)
{
    std::vector<std::pair<const Key*, std::string>> parsed;
    // A scratch copy that takes the new values, so one refused change stops the work before the
    // icon is touched. When a key is given twice, the later value stands.
    Settings checked;
    for (const std::string& change : changes) {
        const std::size_t equals = change.find('=');
        // The name ends at the first '=', so a value may contain more of them. Without '=' the
        // change is refused like an unknown key.
        const Key* key = equals == std::string::npos ? nullptr : KeyNamed(std::string_view(change).substr(0, equals));
        if (!key) {
            error = change + ": not a setting; give KEY=VALUE with KEY one of " + KeyNames();
            return false;
        }
        if (!key->read(checked, std::string_view(change).substr(equals + 1))) {
            error = change + ": " + key->name + " takes " + Expected(*key);
            return false;
        }
        // The text stays empty until the values have settled; it is filled in further down from
        // next.
        parsed.emplace_back(key, "");
    }
    // A link at the icon's name is refused whatever it leads to: it is never
    // written through, and it is not moved aside for a change either.
    struct stat status {};
    if (const std::string directory = ProgramDirectory();
        !directory.empty() && ::lstat((directory + "/" + IconFile).c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error = std::string("cannot write ") + IconText + ": " + WriteProblem(ERROR_TOO_MANY_LEVELS) +
                "; nothing was changed (put the file it names in its place to change the settings)";
        return false;
    }
    // Comes after the checks above because loading can itself move a bad icon aside and write a
    // fresh one.
    Settings next = LoadSettings(warnings);
    // Carries over just the keys that were named; the others keep what the icon holds.
    for (auto& [key, text] : parsed)
        key->read(next, key->show(checked));
    // Possible only now, since a change may name one half of the pair: CLIPUNIT=240 with a stored
    // HISTORY=20 makes 260 and is refused, though 240 alone is a good unit.
    if (!HistoryFits(next)) {
        error = RangeProblem(next) + "; nothing was changed";
        return false;
    }
    // The entry is written in the form show gives, not as typed: "maxsize=1024K" becomes
    // "MAXSIZE=1M".
    for (auto& [key, text] : parsed)
        text = Entry(*key, next);
    // Read again for its raw tool types, because a Settings does not hold the foreign entries that
    // must be kept.
    Icon icon(GetDiskObject(IconName));
    const std::vector<std::string> entries =
        ChangedToolTypes(icon ? const_cast<CONST_STRPTR const*>(icon->do_ToolTypes) : nullptr, parsed);
    icon.reset();
    // The clips the new history takes over or leaves are moved or removed
    // in the same step as the icon is written, so that no copy comes between.
    const clip::HistoryRange range = clip::CurrentHistory();
    // Compared with the range the clip history has now, not with the icon's old values. When they
    // agree there are no clips to move and a plain write is enough.
    if (range.clipUnit == int(next.unit) && range.length == int(next.history))
        return WriteToolTypes(entries, error);
    // The write is handed over as a function, so that ChangeHistoryRange decides when it happens
    // among the moves.
    return clip::ChangeHistoryRange(
        {int(next.unit), int(next.history)}, [&] { return WriteToolTypes(entries, error); }, warnings, error);
}

std::unique_ptr<SettingsWatch> SettingsWatch::Open(std::string& error)
{
    const std::string directory = ProgramDirectory();
    // Nonblocking, because TakeChange reads until nothing is left and would otherwise hang on its
    // last read.
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (directory.empty() || descriptor < 0 ||
        inotify_add_watch(descriptor, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        error = std::string("cannot watch ") + IconText +
                " for changes: " + (directory.empty() ? "PROGDIR: does not resolve" : std::strerror(errno));
        // The descriptor may be open although the directory or the watch failed, and no object
        // exists yet to close it.
        if (descriptor >= 0)
            ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SettingsWatch>(new SettingsWatch(descriptor));
}

SettingsWatch::~SettingsWatch() { ::close(descriptor); }

// Empties the queue, so that poll does not report the same events again, and folds several writes
// of the icon into one true. The bridge's own writes are reported like those of other programs.
bool SettingsWatch::TakeChange()
{
    bool changed = false;
    // Aligned because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::strcmp(event->name, IconFile) == 0)
                changed = true;
            // Events vary in length: len counts the name with its padding and is 0 when there is
            // no name, so the step is the header plus len.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return changed;
}

}  // namespace bridge
