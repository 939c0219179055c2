// Locks, directory listing and the current directory. A lock remembers the
// host path of its object; Examine takes a snapshot of a directory's names
// that ExNext then hands out one by one.
#include "dos/internal.h"
#include "platform/exec.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Gives out handles that stand for host paths and describes the objects found there. Lock resolves
// a name and stores its path; the other calls look the lock up and ask the file system afresh, so
// a lock keeps no descriptor open and does not stop its object from being deleted. Examine must
// come before ExNext, because it fills the listing that ExNext walks, and that position belongs to
// the lock. CurrentDir stores one lock for the whole process, which CurrentDirectoryPath turns
// into the base for relative paths.
struct LockObject {
    std::string path;
    std::vector<std::string> entries;  // the listing Examine started
    // Index of the next name to hand out; equal to entries.size() when the listing is used up.
    size_t nextEntry = 0;
};

HandleTable<LockObject> locks;

std::mutex currentMutex;
// ZERO, or a lock no longer in the table, means the host process's own working directory.
BPTR currentDirectory = ZERO;

// 1 January 1978 in Unix time.
constexpr time_t amigaEpoch = 252460800;

// Splits a time into days, minutes of the day and ticks of 1/50 second. For 90061.5 seconds after
// the epoch this gives day 1, minute 61 and tick 75 (1 * 50 + 25). Times before 1978 count from
// day 0, as the fields would otherwise go negative.
DateStamp DateStampOf(const timespec& time)
{
    time_t seconds = time.tv_sec > amigaEpoch ? time.tv_sec - amigaEpoch : 0;
    DateStamp stamp;
    stamp.ds_Days = static_cast<LONG>(seconds / 86400);
    stamp.ds_Minute = static_cast<LONG>(seconds % 86400 / 60);
    stamp.ds_Tick = static_cast<LONG>(seconds % 60 * 50 + time.tv_nsec / 20000000);
    return stamp;
}

// Examine lists the contents of types above 0, so the sign of the result matters as well as its
// name.
LONG EntryTypeOf(const std::string& path, const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return path == "/" ? ST_ROOT : ST_USERDIR;
    // FIFOs, sockets and devices are streams, never plain files.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return ST_PIPEFILE;
    if (S_ISLNK(status.st_mode))
        return ST_SOFTLINK;  // a link whose target is gone
    return ST_FILE;
}

// A set bit here means the action is denied, the reverse of the host mode. Mode 0644 gives
// FIBF_EXECUTE alone; 0444 adds FIBF_WRITE and FIBF_DELETE. Only the owner's bits count.
LONG ProtectionOf(mode_t mode)
{
    LONG protection = 0;
    if (!(mode & S_IRUSR))
        protection |= FIBF_READ;
    if (!(mode & S_IWUSR))
        protection |= FIBF_WRITE | FIBF_DELETE;
    if (!(mode & S_IXUSR))
        protection |= FIBF_EXECUTE;
    return protection;
}

// The root is returned whole, since cutting after its slash would leave an empty name.
std::string NameOf(const std::string& path) { return path == "/" ? path : path.substr(path.rfind('/') + 1); }

// Fills a FileInfoBlock for the object at path; false with IoErr set when it
// is gone.
bool Describe(const std::string& path, FileInfoBlock* fib)
{
    struct stat status;
    // stat follows links, so a link is described as its target. lstat is the second try, for a
    // link whose target is missing.
    if (stat(path.c_str(), &status) != 0 && lstat(path.c_str(), &status) != 0)
        return FailWithErrno(false);
    std::memset(fib, 0, sizeof *fib);
    fib->fib_DirEntryType = EntryTypeOf(path, status);
    fib->fib_EntryType = fib->fib_DirEntryType;
    // A long name is cut; the last byte stays 0 from the memset and ends it.
    std::strncpy(fib->fib_FileName, NameOf(path).c_str(), sizeof fib->fib_FileName - 1);
    fib->fib_Protection = ProtectionOf(status.st_mode);
    fib->fib_Size = status.st_size > LONG_MAX ? LONG_MAX : static_cast<LONG>(status.st_size);
    // Rounds up: 1025 bytes take 3 blocks of 512.
    fib->fib_NumBlocks = static_cast<LONG>((status.st_size + 511) / 512);
    fib->fib_Date = DateStampOf(status.st_mtim);
    fib->fib_OwnerUID = static_cast<UWORD>(status.st_uid);
    fib->fib_OwnerGID = static_cast<UWORD>(status.st_gid);
    return true;
}

// Names come in the host's order, unsorted. A directory that cannot be opened gives an empty list,
// not an error.
std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(path.c_str())) {
        while (dirent* entry = readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        closedir(directory);
    }
    return names;
}

BPTR LockHostPathDirectly(std::string path)
{
    struct stat status;
    // The object must exist now, and a link with a missing target fails, as stat follows it.
    if (stat(path.c_str(), &status) != 0)
        return FailWithErrno(ZERO);
    auto object = std::make_unique<LockObject>();
    object->path = std::move(path);
    SetIoErr(0);
    return locks.add(std::move(object));
}

}  // namespace

std::optional<std::string> LockHostPath(BPTR lock)
{
    LockObject* object = locks.find(lock);
    if (!object)
        return std::nullopt;
    return object->path;
}

std::string CurrentDirectoryPath()
{
    std::lock_guard guard(currentMutex);
    // The table's own mutex is taken while currentMutex is held; code needing both must keep this
    // order to avoid a deadlock.
    if (LockObject* object = locks.find(currentDirectory))
        return object->path;
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

}  // namespace platform

using platform::FailWith;

// The access mode is unnamed and has no effect on the lock.
BPTR Lock(CONST_STRPTR name, LONG)
{
    if (!name)
        return FailWith(ZERO, ERROR_OBJECT_NOT_FOUND);
    std::optional<platform::HostLocation> location = platform::LocateAmigaPath(name);
    if (!location)
        return ZERO;
    return platform::LockHostPathDirectly(std::move(location->path));
}

void UnLock(BPTR lock) { platform::locks.remove(lock); }

BPTR DupLock(BPTR lock)
{
    // ZERO is a valid current directory, so copying it gives ZERO and is not an error.
    if (!lock)
        return ZERO;
    std::optional<std::string> path = platform::LockHostPath(lock);
    if (!path)
        return FailWith(ZERO, ERROR_INVALID_LOCK);
    // The copy is a fresh lock on the same path, with no listing of its own.
    return platform::LockHostPathDirectly(std::move(*path));
}

LONG Examine(BPTR lock, struct FileInfoBlock* fib)
{
    platform::LockObject* object = platform::locks.find(lock);
    if (!object || !fib)
        return FailWith(FALSE, ERROR_INVALID_LOCK);
    if (!platform::Describe(object->path, fib))
        return FALSE;
    // Each Examine takes a new snapshot and starts again at its first name, dropping a listing
    // still in progress.
    object->entries = fib->fib_DirEntryType > 0 ? platform::ListDirectory(object->path) : std::vector<std::string>();
    object->nextEntry = 0;
    return TRUE;
}

LONG ExNext(BPTR lock, struct FileInfoBlock* fib)
{
    platform::LockObject* object = platform::locks.find(lock);
    if (!object || !fib)
        return FailWith(FALSE, ERROR_INVALID_LOCK);
    // An entry deleted since Examine is passed over.
    while (object->nextEntry < object->entries.size()) {
        // The index moves on before the entry is described, so a vanished one is not tried again.
        const std::string& name = object->entries[object->nextEntry++];
        // The root already ends in a slash; joining it like the others would give "//name".
        std::string path = object->path == "/" ? "/" + name : object->path + "/" + name;
        if (platform::Describe(path, fib)) {
            std::memset(fib->fib_FileName, 0, sizeof fib->fib_FileName);
            std::strncpy(fib->fib_FileName, name.c_str(), sizeof fib->fib_FileName - 1);
            return TRUE;
        }
    }
    return FailWith(FALSE, ERROR_NO_MORE_ENTRIES);
}

LONG NameFromLock(BPTR lock, STRPTR buffer, LONG length)
{
    std::optional<std::string> path = platform::LockHostPath(lock);
    if (!path)
        return FailWith(FALSE, ERROR_INVALID_LOCK);
    // The terminator needs room too: a path of 4 characters fits a length of 5 but not 4. Nothing
    // is written when it does not fit.
    if (!buffer || length <= 0 || path->size() >= static_cast<size_t>(length))
        return FailWith(FALSE, ERROR_LINE_TOO_LONG);
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return TRUE;
}

LONG SameLock(BPTR lock1, BPTR lock2)
{
    std::optional<std::string> path1 = platform::LockHostPath(lock1);
    std::optional<std::string> path2 = platform::LockHostPath(lock2);
    struct stat status1, status2;
    // Compares device and inode rather than text, so two paths reaching one object through links
    // are LOCK_SAME. An invalid lock or a vanished object counts as LOCK_DIFFERENT.
    if (!path1 || !path2 || stat(path1->c_str(), &status1) != 0 || stat(path2->c_str(), &status2) != 0)
        return LOCK_DIFFERENT;
    if (status1.st_dev != status2.st_dev)
        return LOCK_DIFFERENT;
    return status1.st_ino == status2.st_ino ? LOCK_SAME : LOCK_SAME_VOLUME;
}

// The lock is neither copied nor checked, and the previous one is not freed; the caller gets it
// back to restore or unlock.
BPTR CurrentDir(BPTR lock)
{
    std::lock_guard guard(platform::currentMutex);
    BPTR previous = platform::currentDirectory;
    platform::currentDirectory = lock;
    return previous;
}

APTR AllocDosObject(ULONG type, const struct TagItem*)
{
    if (type != DOS_FIB)
        return FailWith(APTR(nullptr), ERROR_ACTION_NOT_KNOWN);
    // AllocVec memory must go back through FreeVec, which FreeDosObject does for the same type.
    APTR object = AllocVec(sizeof(FileInfoBlock), MEMF_CLEAR);
    if (!object)
        return FailWith(APTR(nullptr), ERROR_NO_FREE_STORE);
    return object;
}

void FreeDosObject(ULONG type, APTR object)
{
    if (type == DOS_FIB)
        FreeVec(object);
}
