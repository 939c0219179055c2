// Host file access for icons and catalogs: bounded whole-file reads and
// replacement through a temporary file and rename.
#include "icon/file_bytes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor; }
    // Closes now, reporting whether the data reached the file system.
    bool close()
    {
        const int result = ::close(descriptor);
        descriptor = -1;
        return result == 0;
    }

private:
    int descriptor;
};

bool WriteAll(int descriptor, const Bytes& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// The path a link finally names, or the path itself when it is no link or
// the link dangles.
std::string FollowLinks(const std::string& hostPath)
{
    char resolved[PATH_MAX];
    if (::realpath(hostPath.c_str(), resolved) != nullptr)
        return resolved;
    return hostPath;
}

mode_t PermissionsFor(const std::string& hostPath)
{
    struct stat status {};
    if (::stat(hostPath.c_str(), &status) == 0)
        return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<Bytes> ReadFileBytes(const std::string& hostPath, std::size_t maxSize)
{
    FileDescriptor file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > maxSize)
        return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;  // the file shrank while we read it
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

bool ReplaceFileBytes(const std::string& hostPath, const Bytes& bytes)
{
    const std::string target = FollowLinks(hostPath);
    const mode_t permissions = PermissionsFor(target);
    std::string temporary = target + ".XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0)
        return false;
    const bool written =
        WriteAll(file.get(), bytes) && ::fchmod(file.get(), permissions) == 0 && ::fsync(file.get()) == 0;
    if (!file.close() || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
