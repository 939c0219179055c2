// The bridge's settings: the tool types of its own icon,
// PROGDIR:vorbix-bridge.info, made from the installed template on the first
// start, as Amiga programs keep theirs. They are read at the start, changed
// by --set, and read again whenever the icon is replaced while the bridge runs.
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

struct Settings {
    ULONG unit = 0;                        // CLIPUNIT
    ULONG history = 20;                    // HISTORY: units U..U+n-1 keep the last n copies
    bool followPrimary = false;            // PRIMARY=YES
    std::uint64_t maxBytes = 64ull << 20;  // MAXSIZE
    bool skipSecrets = true;               // SECRETS=SKIP (KEEP stores them)
    bool moveRepeats = true;               // REPEATS=MOVE: a repeated copy moves its entry to CLIPUNIT
    bool sync = false;                     // SYNC=YES: clips follow the person through SYNC:
    std::string syncName;                  // SYNCNAME: this machine's folder in SYNC:; empty: the host name
    ULONG syncKeep = 20;                   // SYNCKEEP: how many of its own clips a machine keeps there
    // vorbix-pick reads these two: whether Enter also pastes into the window
    // that had the focus, and the keys it pastes with by window class.
    bool pickerPastes = true;  // PASTE
    std::string pasteKeys;     // PASTEKEYS: "CLASS:KEYS|...", added to the built-in table

    bool operator==(const Settings&) const = default;
};

// The tool types as the template holds them, and as a missing icon is made.
extern const char* const DefaultToolTypes[];

// The settings of a tool-type array. A key the icon lacks has its default;
// a value that does not read, or a history reaching past unit 255, keeps
// what current holds and adds a sentence naming the key to warnings.
Settings SettingsFromToolTypes(CONST_STRPTR const* toolTypes, std::vector<std::string>& warnings,
                               const Settings& current = {});

// The settings as tool types, one "KEY=VALUE" for each, in the template's
// order; SYNCNAME only when it is set.
std::vector<std::string> SettingsAsToolTypes(const Settings& settings);

// The name of this machine's folder in SYNC:: SYNCNAME, else the host name
// cut to what a SYNCNAME may hold.
std::string MachineName(const Settings& settings);

// Whether a SYNCNAME can name a folder: 1 to 64 letters, digits, '-', '_'
// or '.', not starting with '.'.
bool IsMachineName(std::string_view name);

// The host directory an assign such as "PROGDIR:" stands for (made, private,
// when Vorbix owns it); empty when it does not resolve.
std::string AssignDirectory(const char* assign);

// A size with an optional K, M or G (1024-based): "64M", "1048576".
std::optional<std::uint64_t> ParseSize(std::string_view text);

// The settings in PROGDIR:vorbix-bridge.info. A missing icon is written
// from the template; one that does not read is moved aside as
// vorbix-bridge.info.bad and a fresh one written. What happened is added to
// warnings; values that do not read keep those of current.
Settings LoadSettings(std::vector<std::string>& warnings, const Settings& current = {});

// The settings in the icon without writing anything: the defaults, with a
// sentence in warnings, when it is missing or does not read.
Settings ReadSettings(std::vector<std::string>& warnings);

// Checks each "KEY=VALUE" and writes them all into the icon, the other tool
// types kept as they are; nothing is written when one is refused (error
// says why). A change of the history's range moves the kept clips it would
// take in above it and removes the copies it leaves, in the same step as the
// icon is written (refused when there is no room). warnings gets what
// LoadSettings reports and a line for each clip moved and the copies removed.
bool ChangeSettings(const std::vector<std::string>& changes, std::string& error, std::vector<std::string>& warnings);

// Tells when the icon was written or replaced: an inotify watch on the
// directory PROGDIR: stands for.
class SettingsWatch {
public:
    // Null, with a sentence in error, when the directory cannot be watched.
    static std::unique_ptr<SettingsWatch> Open(std::string& error);
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // The descriptor to poll; readable when events wait.
    int Descriptor() const { return descriptor; }
    // Reads the waiting events: whether the icon was among them.
    bool TakeChange();

private:
    explicit SettingsWatch(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};

}  // namespace bridge
