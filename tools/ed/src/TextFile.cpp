#include "TextFile.h"

#include "FileBytes.h"
#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ed {

namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno);
}

bool writeAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += std::size_t(count);
    }
    return true;
}

mode_t permissionsFor(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return status.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<TextFile> loadTextFile(const std::string& path, std::string& error)
{
    const auto bytes = view::readWholeFile(path, error);
    if (!bytes)
        return std::nullopt;
    TextFile file;
    file.latin1 = !view::isUtf8(*bytes);
    file.text = file.latin1 ? view::toUtf8(*bytes) : std::string(bytes->begin(), bytes->end());
    return file;
}

std::string encodedText(const TextFile& file) { return file.latin1 ? view::toAmigaText(file.text) : file.text; }

bool saveTextFile(const std::string& path, const TextFile& file, std::string& error)
{
    std::string temporary = path + ".vorbix-ed-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        error = systemError("cannot save", path);
        return false;
    }
    const bool written = ::fchmod(descriptor, permissionsFor(path)) == 0 && writeAll(descriptor, encodedText(file)) &&
                         ::fsync(descriptor) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        errno = written && closed ? errno : savedErrno;
        error = systemError("cannot save", path);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace ed
