/*
 * Publishes this machine's clips as time-named files in its own folder under SYNC:, and turns
 * files in the other machines' folders into checked arrivals. SyncFolder::Open sets up the folder
 * and one inotify descriptor that covers SYNC:, each other machine's folder and the clip history;
 * TakeArrivals drains it and sorts events by watch number. Publish and Taken share newest,
 * sharedHash, unitHash and takenIds, which decide what is written and what is not. Taken therefore
 * has to record a clip id before Publish is called with it, or the clip goes out again. Deletions
 * in the history and an emptied clipboard take files out through Remove.
 */
#include "Sync.h"

#include "Log.h"

#include <clip/Conversions.h>
#include <clip/HistoryMoves.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace bridge {
namespace {

// UINT64_MAX, 18446744073709551615, has twenty digits, so each SyncTime fits once padded with
// zeros, and sorting the names as text sorts them by time. Prune, NewestWaiting and ownFiles rely
// on this.
constexpr std::size_t TimeDigits = 20;
constexpr std::string_view ClipSuffix = ".iff";
constexpr const char* TemporaryPrefix = ".vorbix-";
// The most clip ids takenIds holds; Taken drops one before it adds another at this size.
constexpr std::size_t TakenRemembered = 64;

SyncTime Now()
{
    return static_cast<SyncTime>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

std::string ClipFileName(SyncTime time)
{
    // Twenty digits, ".iff" and the closing zero need 25 bytes; the buffer has 28.
    char name[TimeDigits + 8];
    std::snprintf(name, sizeof name, "%020llu.iff", static_cast<unsigned long long>(time));
    return name;
}

// The names in a directory, without "." and "..".
std::vector<std::string> Names(const std::string& directory)
{
    // A directory that cannot be opened gives an empty list, the same as an empty one. The names
    // come in the order of readdir, so callers that need an order sort them.
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    return names;
}

// Syncthing's own files: its temporary names, conflict copies and markers.
bool SyncProgramFile(std::string_view name)
{
    return name.starts_with(".syncthing.") || name.starts_with("~syncthing~") || name.starts_with(".st") ||
           name.find(".sync-conflict-") != std::string_view::npos || name.starts_with(TemporaryPrefix);
}

// The whole file, when it is a regular file of at most maxBytes.
std::optional<std::vector<std::uint8_t>> ReadClipFile(const std::string& path, std::uint64_t maxBytes,
                                                      std::string& problem)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting when the name is a pipe without a writer. The type and size are then asked
    // of the open descriptor, so they belong to the very file that is read.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = file < 0 ? std::strerror(errno) : "it is not a file";
        if (file >= 0)
            ::close(file);
        return std::nullopt;
    }
    // Checked before the buffer is made, so an oversize file costs no memory. A file of exactly
    // maxBytes passes.
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        ::close(file);
        problem = "it is larger than MAXSIZE (" + std::to_string(maxBytes) + " bytes)";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    // One read may return less than asked for. If the file has shrunk since fstat, a read returns
    // 0 and ends the loop early, and the resize below cuts off the part that was not filled.
    while (got < bytes.size()) {
        const ssize_t part = ::read(file, bytes.data() + got, bytes.size() - got);
        if (part <= 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    ::close(file);
    bytes.resize(got);
    return bytes;
}

bool WriteWhole(int file, std::span<const std::uint8_t> bytes)
{
    // A write may take only part of the bytes, so the loop goes on from where it stopped, and one
    // interrupted by a signal is tried again. An empty span succeeds without a write.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t part = ::write(file, bytes.data() + written, bytes.size() - written);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return false;
        written += static_cast<std::size_t>(part);
    }
    return true;
}

}  // namespace

// WriteIgnoreFile also searches for this exact text to see whether it was added before, so a
// changed wording is appended once more to files that hold the old one. The pattern has to match
// both temporary names used here, ".vorbix-stignore.tmp" and the one Publish builds.
const char* const SyncIgnorePatterns = "// Vorbix writes each clip under a temporary name first.\n"
                                       "(?d).vorbix-*.tmp\n";

bool WriteIgnoreFile(const std::string& root, std::string& error)
{
    // The person's own patterns are read first and kept; ours go at the end. The result is written
    // to a temporary file and renamed over .stignore, so a failed write leaves the old file as it
    // was.
    const std::string path = root + "/.stignore";
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, got);
        std::fclose(file);
    }
    if (text.find(SyncIgnorePatterns) != std::string::npos)
        return true;
    // Without this, a last line such as "*.bak" with no line end would run together with our first
    // line and stop being a pattern of its own.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += SyncIgnorePatterns;
    const std::string temporary = root + "/.vorbix-stignore.tmp";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written =
        file >= 0 && WriteWhole(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (file >= 0)
        ::close(file);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::size_t ClipHash(std::span<const std::uint8_t> clip)
{
    // The standard promises equal results of std::hash only within one run of a program. The
    // hashes are therefore kept in memory alone, and the constructor computes them anew from the
    // files.
    return std::hash<std::string_view>()({reinterpret_cast<const char*>(clip.data()), clip.size()});
}

std::optional<SyncTime> ClipFileTime(std::string_view name)
{
    if (name.size() != TimeDigits + ClipSuffix.size() || !name.ends_with(ClipSuffix))
        return std::nullopt;
    SyncTime time = 0;
    for (char digit : name.substr(0, TimeDigits)) {
        // Tested before the multiplication, so the value cannot wrap. The limit is
        // 1844674407370955160, and with a last digit of 9 that gives 18446744073709551609, which
        // still fits; a larger prefix is refused whatever digit follows.
        if (digit < '0' || digit > '9' || time > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        time = time * 10 + static_cast<SyncTime>(digit - '0');
    }
    return time;
}

std::unique_ptr<SyncFolder> SyncFolder::Open(const Settings& settings, std::string& error)
{
    const std::string root = AssignDirectory("SYNC:");
    const std::string machine = MachineName(settings);
    const std::string own = root + "/" + machine;
    if (root.empty()) {
        error = "SYNC: cannot be used (see the assigns); clips are not synced";
        return nullptr;
    }
    // EEXIST is the usual case after the first run. What already has the name is examined next.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + own + ": " + std::strerror(errno) + "; clips are not synced";
        return nullptr;
    }
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link to a directory is refused, as is a
    // directory of another user. The chmod after it makes a folder from before private too, since
    // mkdir sets the mode only of one it creates.
    if (::lstat(own.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        error = own + " is not a directory of yours; clips are not synced";
        return nullptr;
    }
    ::chmod(own.c_str(), 0700);
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch on SYNC: is in place before WatchMachines lists the folders, so a machine folder
    // made in between still raises an event. Its number is not put in watches; TakeArrivals knows
    // its events by that.
    if (descriptor < 0 || ::inotify_add_watch(descriptor, root.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        error = "cannot watch " + root + ": " + std::strerror(errno) + "; clips are not synced";
        // No SyncFolder owns the descriptor yet, so it is closed here; from the next step on the
        // destructor does it.
        if (descriptor >= 0)
            ::close(descriptor);
        return nullptr;
    }
    std::unique_ptr<SyncFolder> folder(new SyncFolder(descriptor, root, machine, settings));
    folder->WatchMachines();
    folder->WatchHistory();
    return folder;
}

SyncFolder::SyncFolder(int descriptor, std::string root, std::string machine, const Settings& settings)
    : descriptor(descriptor), root(std::move(root)), machine(std::move(machine)), keep(settings.syncKeep),
      maxBytes(settings.maxBytes)
{
    // The parameter root was moved from and hides the member, hence this->root. A failure to write
    // the ignore file is only logged, and syncing goes on.
    std::string problem;
    if (!WriteIgnoreFile(this->root, problem))
        LogNote("%s", problem.c_str());
    // What this machine wrote before: the newest names on, and the contents
    // it shared, so that the same clip is not sent again.
    for (const std::string& name : Names(OwnFolder())) {
        // A name that is not a clip's, or a file that cannot be read or is over maxBytes, stays
        // out of ownFiles, so Prune and Remove never touch it.
        const std::optional<SyncTime> time = ClipFileTime(name);
        std::optional<std::vector<std::uint8_t>> bytes =
            time ? ReadClipFile(OwnFolder() + "/" + name, maxBytes, problem) : std::nullopt;
        if (!bytes)
            continue;
        ownFiles[name] = ClipHash(*bytes);
        // The listing has no order, so the largest time seen so far wins: with 5, 9 and 7, the 9
        // sets the hashes and the 7 leaves them alone. Publish then writes nothing if the
        // clipboard still holds that newest clip.
        if (*time >= lastWritten) {
            lastWritten = newest = *time;
            sharedHash = unitHash = ownFiles[name];
        }
    }
}

SyncFolder::~SyncFolder() { ::close(descriptor); }

void SyncFolder::WatchMachines()
{
    for (const std::string& name : Names(root))
        WatchMachine(name);
}

void SyncFolder::WatchMachine(const std::string& name)
{
    // Our own folder is left out, or each file Publish writes would come back as an arrival.
    if (name == machine || !IsMachineName(name))
        return;
    const std::string path = root + "/" + name;
    // These two events come when a written file is closed or a finished one is renamed into place,
    // not when it is created, so Check does not meet a file just begun. IN_ONLYDIR makes the call
    // fail for a plain file, which is then passed over.
    const int watch = ::inotify_add_watch(descriptor, path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch >= 0)
        watches[watch] = name;
}

void SyncFolder::WatchHistory()
{
    const std::string clips = clip::ClipDirectory();
    if (clips.empty())
        return;
    historyWatch = ::inotify_add_watch(descriptor, clips.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    // The starting value for HistoryChanged. Left at 0, the first deletion could not show as a
    // drop.
    historyCount = HistoryCount();
}

std::size_t SyncFolder::HistoryCount() const
{
    // Units are files named by their number, from clipUnit up to but not including clipUnit +
    // length: with 10 and 3, the files 10, 11 and 12 are looked for.
    const clip::HistoryRange history = clip::CurrentHistory();
    const std::string clips = clip::ClipDirectory();
    std::size_t count = 0;
    struct stat status {};
    for (int unit = history.clipUnit; unit < history.clipUnit + history.length; ++unit)
        count += ::stat((clips + "/" + std::to_string(unit)).c_str(), &status) == 0;
    return count;
}

// Fewer clips in the history than before: one was deleted here, and its file
// goes (as do those of clips that had left the history already).
void SyncFolder::HistoryChanged()
{
    // Clips moving from unit to unit raise the same events as a deletion, so the count decides: 5
    // before and 5 now is a move, 4 now is a deletion. The new count is stored in either case, so
    // that the next comparison starts from it.
    const std::size_t count = HistoryCount();
    const bool deleted = count < historyCount;
    historyCount = count;
    if (!deleted)
        return;
    const clip::HistoryRange history = clip::CurrentHistory();
    // Unit numbers change as clips move, and file names carry only times, so clips and files are
    // matched by the hash of their content.
    std::set<std::size_t> kept;
    for (int unit = history.clipUnit; unit < history.clipUnit + history.length; ++unit) {
        std::string error;
        if (std::optional<clip::UnitClip> held = clip::ReadUnit(unit, maxBytes, error))
            kept.insert(ClipHash(held->bytes));
    }
    // file++ steps on before Remove erases the entry; erasing from a map leaves the other
    // iterators valid.
    for (auto file = ownFiles.begin(); file != ownFiles.end();)
        if (kept.contains(file->second))
            ++file;
        else
            Remove(file++);
}

void SyncFolder::Remove(std::map<std::string, std::size_t>::iterator file)
{
    ::unlink((OwnFolder() + "/" + file->first).c_str());
    // The log line and the rescan request need the name, so the entry is erased last. After that
    // the caller's iterator is no longer valid.
    LogDetail("the deleted clip was removed from SYNC:%s/%s", machine.c_str(), file->first.c_str());
    if (rescan)
        rescan(machine + "/" + file->first);
    // Forgotten so that copying the same content again writes a new file; otherwise Publish would
    // take it as shared already.
    if (sharedHash == file->second)
        sharedHash = 0;
    ownFiles.erase(file);
}

SyncTime SyncFolder::NextTime()
{
    // Stays above the last time even when the clock is set back: after 1000, a clock at 900 gives
    // 1001. The constructor restores lastWritten from the files, so this holds across restarts for
    // the files it could read.
    lastWritten = std::max(Now(), lastWritten + 1);
    return lastWritten;
}

std::string SyncFolder::Publish(clip::ClipId id, std::span<const std::uint8_t> clip)
{
    const std::size_t hash = ClipHash(clip);
    if (takenIds.contains(id) || hash == sharedHash || clip.empty()) {
        // Nothing is written, but unitHash still has to name what the clipboard holds, because
        // Withdraw goes by it. For a taken clip it stays as Taken left it.
        unitHash = takenIds.contains(id) ? unitHash : hash;
        return {};
    }
    const SyncTime time = NextTime();
    const std::string name = ClipFileName(time);
    // Written under a name the ignore patterns cover and renamed when whole, so the sync program
    // does not pass on half a clip. O_EXCL fails rather than write into a file that is already
    // there.
    const std::string temporary = OwnFolder() + "/" + TemporaryPrefix + name + ".tmp";
    const std::string path = OwnFolder() + "/" + name;
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = file >= 0 && WriteWhole(file, clip);
    if (file >= 0)
        ::close(file);
    // The hashes are left as they were, so a later Publish of the same clip tries again.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        LogError("the clip could not be written to %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return {};
    }
    ownFiles[name] = sharedHash = unitHash = hash;
    // An arrival from a machine whose clock runs ahead may carry a later time than this clip;
    // newest then stays at that time.
    newest = std::max(newest, time);
    LogDetail("the clip went to SYNC:%s/%s", machine.c_str(), name.c_str());
    if (rescan)
        rescan(machine + "/" + name);
    Prune();
    return name;
}

// The newest SYNCKEEP files stay; the names sort by time.
void SyncFolder::Prune()
{
    // NextTime gives the new file the last name in the map, so the files removed are older ones as
    // long as keep is at least 1.
    while (ownFiles.size() > keep) {
        const std::string oldest = ownFiles.begin()->first;
        ::unlink((OwnFolder() + "/" + oldest).c_str());
        ownFiles.erase(ownFiles.begin());
    }
}

void SyncFolder::Withdraw()
{
    // The same content can lie in several files, as after copying A, B and A again; each of them
    // goes, and B stays.
    for (auto file = ownFiles.begin(); file != ownFiles.end();)
        if (file->second == unitHash)
            Remove(file++);
        else
            ++file;
    unitHash = 0;
}

void SyncFolder::Taken(clip::ClipId id, const Arrival* arrival)
{
    // The set is ordered by id, so the smallest id makes room.
    if (takenIds.size() >= TakenRemembered)
        takenIds.erase(takenIds.begin());
    takenIds.insert(id);
    // Without an arrival, or with one older than the newest clip, only the id is remembered. An
    // arrival of time 500 when newest is 900 must not replace the hashes of the newer clip.
    if (!arrival || arrival->made < newest)
        return;
    newest = arrival->made;
    sharedHash = unitHash = ClipHash(arrival->clip);
}

// A file in another machine's folder, checked as vorbix-clip copy checks a
// clip: one whole IFF file of text or a picture, no larger than MAXSIZE.
std::optional<Arrival> SyncFolder::Check(const std::string& machineName, const std::string& name) const
{
    const std::optional<SyncTime> time = ClipFileTime(name);
    if (!time) {
        if (!SyncProgramFile(name))
            LogDetail("SYNC:%s/%s is not a clip's name; left alone", machineName.c_str(), name.c_str());
        return std::nullopt;
    }
    std::string problem;
    std::optional<std::vector<std::uint8_t>> bytes =
        ReadClipFile(root + "/" + machineName + "/" + name, maxBytes, problem);
    std::optional<std::size_t> length = bytes ? clip::WholeIffLength(*bytes, problem) : std::nullopt;
    // Clearing length sends this case down the same path as damaged data.
    if (length && !clip::IsTextClip(*bytes) && !clip::IsPictureClip(*bytes))
        problem = "the IFF data is neither text nor a picture", length.reset();
    if (!length) {
        // With bytes read, the problem lies in the content; otherwise ReadClipFile has already put
        // it into words.
        if (bytes)
            problem = "damaged IFF file: " + problem;
        LogNote("the clip SYNC:%s/%s was not taken: %s", machineName.c_str(), name.c_str(), problem.c_str());
        return std::nullopt;
    }
    // Bytes after the IFF data are cut off, so they enter neither the clip nor its hash.
    bytes->resize(*length);
    return Arrival{std::move(*bytes), *time, machineName};
}

std::vector<Arrival> SyncFolder::ArrivalsIn(const std::string& machineName) const
{
    std::vector<Arrival> arrivals;
    // Testing the name here first keeps Check from logging each foreign file at every listing.
    for (const std::string& name : Names(root + "/" + machineName))
        if (ClipFileTime(name))
            if (std::optional<Arrival> arrival = Check(machineName, name))
                arrivals.push_back(std::move(*arrival));
    return arrivals;
}

std::vector<Arrival> SyncFolder::TakeArrivals()
{
    std::vector<Arrival> arrivals;
    bool historyTouched = false;
    alignas(inotify_event) char buffer[8192];
    ssize_t length;
    // The descriptor does not block, so the loop ends once the queue is empty and a poll does not
    // wake again for the same events.
    while ((length = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events differ in length: the fixed part is followed by len bytes that hold the name
            // and its padding.
            at += sizeof(inotify_event) + event->len;
            // An event about the watched directory itself has no name, such as the one that says
            // its watch is gone.
            if (event->len == 0)
                continue;
            if (event->wd == historyWatch) {
                // Only noted here and handled once after the loop, so that a series of renames is
                // judged by its outcome and not by a count taken halfway.
                historyTouched = true;
                continue;
            }
            const auto watched = watches.find(event->wd);
            if (watched == watches.end()) {
                // A new machine's folder: its clips may have come before the watch.
                if ((event->mask & IN_ISDIR) && event->name != machine) {
                    // Watch first, list second: a file that lands between the two is then seen at
                    // least once. If it is seen twice, the step after the loop drops the second.
                    WatchMachine(event->name);
                    for (Arrival& arrival : ArrivalsIn(event->name))
                        arrivals.push_back(std::move(arrival));
                }
                continue;
            }
            if (std::optional<Arrival> arrival = Check(watched->second, event->name))
                arrivals.push_back(std::move(*arrival));
        }
    }
    if (historyTouched)
        HistoryChanged();
    // A folder's files can be seen both by its first listing and by the watch.
    const auto order = [](const Arrival& a, const Arrival& b) {
        return std::tie(a.made, a.machine) < std::tie(b.made, b.machine);
    };
    const auto same = [](const Arrival& a, const Arrival& b) { return a.made == b.made && a.machine == b.machine; };
    // std::unique only drops neighbours, so the sort has to use the same two fields. Equal times
    // from different machines both stay, in the order of the machine names.
    std::sort(arrivals.begin(), arrivals.end(), order);
    arrivals.erase(std::unique(arrivals.begin(), arrivals.end(), same), arrivals.end());
    return arrivals;
}

std::optional<Arrival> SyncFolder::NewestWaiting()
{
    std::optional<Arrival> found;
    for (const auto& [watch, machineName] : watches) {
        std::vector<std::string> names = Names(root + "/" + machineName);
        // Newest name first, so the first file that passes Check settles this folder, and a
        // damaged one gives way to the next older.
        std::sort(names.rbegin(), names.rend());
        for (const std::string& name : names) {
            const std::optional<SyncTime> time = ClipFileTime(name);
            // Decided by the name alone, before a file is read. With newest at 100, a folder with
            // 150 and 130 gives 150, and a 140 in the next folder is passed over unread.
            if (!time || *time <= newest || (found && *time <= found->made))
                continue;
            if (std::optional<Arrival> arrival = Check(machineName, name)) {
                found = std::move(arrival);
                break;
            }
        }
    }
    return found;
}

}  // namespace bridge
