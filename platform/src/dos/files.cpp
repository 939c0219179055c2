// File handles: unbuffered host descriptors behind BPTRs. Descriptors are
// close-on-exec, so a command started by the shell never inherits them.
#include "host/files.h"
#include "dos/internal.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Implements the dos file calls directly on host descriptors. Open resolves the name, opens a
// descriptor and puts it in the handle table; Read, Write, Seek and Flush look it up there, and
// Close takes it out. A handle that is not in the table gives descriptor -1 and is refused before
// any host call. Failures leave their reason in IoErr, while the return value only says that
// something failed. DeleteFile works on a name and needs no handle.
struct FileObject {
    int descriptor = -1;
    ~FileObject()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

HandleTable<FileObject> files;

// Returns -1 for an unknown mode, which no valid set of flags equals. MODE_NEWFILE empties an
// existing file; MODE_READWRITE keeps its contents.
int OpenFlags(LONG accessMode)
{
    switch (accessMode) {
    case MODE_OLDFILE:
        return O_RDWR;
    case MODE_NEWFILE:
        return O_RDWR | O_CREAT | O_TRUNC;
    case MODE_READWRITE:
        return O_RDWR | O_CREAT;
    default:
        return -1;
    }
}

// A file we create in a directory of ours is private and never reached
// through a link, which could carry its bytes elsewhere.
int OpenDescriptor(const HostLocation& location, int flags)
{
    int descriptor = location.owned && (flags & O_CREAT) ? host::OpenPrivateFile(location.path, flags).Release()
                                                         : ::open(location.path.c_str(), flags | O_CLOEXEC, 0666);
    // An existing file we may only read still opens, for reading.
    if (descriptor < 0 && (errno == EACCES || errno == EROFS) && !(flags & O_TRUNC)) {
        // The retry overwrites errno. If it fails too, the first refusal is put back, so the
        // caller learns why the requested access was denied. O_TRUNC is excluded because a new
        // file opened for reading would be of no use.
        int refusal = errno;
        descriptor = ::open(location.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            errno = refusal;
    }
    return descriptor;
}

}  // namespace

int FileDescriptor(BPTR file)
{
    FileObject* object = files.find(file);
    return object ? object->descriptor : -1;
}

}  // namespace platform

using platform::FailWith;
using platform::FailWithErrno;
using platform::HostAction;

BPTR Open(CONST_STRPTR name, LONG accessMode)
{
    int flags = platform::OpenFlags(accessMode);
    if (flags < 0)
        return FailWith(ZERO, ERROR_ACTION_NOT_KNOWN);
    if (!name)
        return FailWith(ZERO, ERROR_OBJECT_NOT_FOUND);
    // LocateAmigaPath has already set IoErr when it finds no location, so ZERO is returned without
    // touching it.
    std::optional<platform::HostLocation> location = platform::LocateAmigaPath(name);
    if (!location)
        return ZERO;
    int descriptor = platform::OpenDescriptor(*location, flags);
    if (descriptor < 0)
        return FailWithErrno(ZERO, flags & O_CREAT ? HostAction::Write : HostAction::Read);
    struct stat status;
    // Asks the descriptor rather than the path, so a rename in between cannot change what is
    // checked. A directory gets the same code as EISDIR.
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return FailWith(ZERO, ERROR_OBJECT_WRONG_TYPE);
    }
    auto object = std::make_unique<platform::FileObject>();
    object->descriptor = descriptor;
    SetIoErr(0);
    return platform::files.add(std::move(object));
}

LONG Close(BPTR file)
{
    if (!file)
        return TRUE;
    // Removal comes first, so a second Close of the same handle finds nothing and fails instead of
    // closing a descriptor twice.
    std::unique_ptr<platform::FileObject> object = platform::files.remove(file);
    if (!object)
        return FailWith(FALSE, ERROR_INVALID_LOCK);
    int descriptor = object->descriptor;
    // Disarms the destructor. The descriptor is closed by hand below because a destructor could
    // not report a failed close, and closing it again might hit a number already reused.
    object->descriptor = -1;
    if (::close(descriptor) != 0)
        return FailWithErrno(FALSE, HostAction::Write);
    return TRUE;
}

LONG Read(BPTR file, APTR buffer, LONG length)
{
    int descriptor = platform::FileDescriptor(file);
    if (descriptor < 0 || length < 0 || (!buffer && length > 0))
        return FailWith(-1, ERROR_INVALID_LOCK);
    ssize_t count;
    do
        count = ::read(descriptor, buffer, static_cast<size_t>(length));
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return FailWithErrno(-1);
    // 0 means end of file; a count below length is not an error.
    return static_cast<LONG>(count);
}

LONG Write(BPTR file, CONST_APTR buffer, LONG length)
{
    int descriptor = platform::FileDescriptor(file);
    if (descriptor < 0 || length < 0 || (!buffer && length > 0))
        return FailWith(-1, ERROR_INVALID_LOCK);
    const char* bytes = static_cast<const char*>(buffer);
    LONG written = 0;
    // The host may take fewer bytes than asked. With length 100 and a first count of 60, the next
    // round writes 40 bytes from bytes + 60. An error after that still returns -1, not the 60
    // already written.
    while (written < length) {
        ssize_t count = ::write(descriptor, bytes + written, static_cast<size_t>(length - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return FailWithErrno(-1, HostAction::Write);
        written += static_cast<LONG>(count);
    }
    return written;
}

LONG Seek(BPTR file, LONG position, LONG mode)
{
    int descriptor = platform::FileDescriptor(file);
    if (descriptor < 0)
        return FailWith(-1, ERROR_INVALID_LOCK);
    // The old position is the return value on success, so it is read before moving. A pipe fails
    // here with ESPIPE, which becomes ERROR_SEEK_ERROR.
    off_t current = lseek(descriptor, 0, SEEK_CUR);
    struct stat status;
    if (current < 0 || fstat(descriptor, &status) != 0)
        return FailWithErrno(-1);
    off_t base;
    switch (mode) {
    case OFFSET_BEGINNING:
        base = 0;
        break;
    case OFFSET_CURRENT:
        base = current;
        break;
    case OFFSET_END:
        base = status.st_size;
        break;
    default:
        return FailWith(-1, ERROR_SEEK_ERROR);
    }
    // In a file of 100 bytes, OFFSET_END with -10 gives 90; with +10 it gives 110, which is
    // refused, so Seek never moves past the end.
    off_t target = base + position;
    if (target < 0 || target > status.st_size || current > LONG_MAX)
        return FailWith(-1, ERROR_SEEK_ERROR);
    if (lseek(descriptor, target, SEEK_SET) < 0)
        return FailWithErrno(-1);
    return static_cast<LONG>(current);
}

LONG Flush(BPTR file)
{
    // Nothing is buffered here, so there is only the handle to check.
    if (platform::FileDescriptor(file) < 0)
        return FailWith(FALSE, ERROR_INVALID_LOCK);
    return TRUE;
}

LONG DeleteFile(CONST_STRPTR name)
{
    if (!name)
        return FailWith(FALSE, ERROR_OBJECT_NOT_FOUND);
    std::optional<platform::HostLocation> location = platform::LocateAmigaPath(name);
    if (!location)
        return FALSE;
    struct stat status;
    // lstat does not follow links, so a link to a directory is unlinked itself and its target
    // stays.
    if (lstat(location->path.c_str(), &status) != 0)
        return FailWithErrno(FALSE, HostAction::Delete);
    // rmdir refuses a directory with contents, which reaches the caller as
    // ERROR_DIRECTORY_NOT_EMPTY.
    int result = S_ISDIR(status.st_mode) ? rmdir(location->path.c_str()) : unlink(location->path.c_str());
    if (result != 0)
        return FailWithErrno(FALSE, HostAction::Delete);
    SetIoErr(0);
    return TRUE;
}
