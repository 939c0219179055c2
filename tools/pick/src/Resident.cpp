/*
 * Keeps one picker per display reachable over a Unix stream socket, with a lock file deciding who
 * may own it. The asking side connects, sends one short word and waits for "ok"; the listening
 * side takes the lock, replaces the socket file and then serves one connection per call of Take.
 * Both sides get the path and the words from the same helpers, so they cannot drift apart. The
 * lock has to be held before the socket file is touched.
 */
#include "Resident.h"

#include "clip/BridgeLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pick {

namespace {

using platform::host::FileDescriptor;

// How long a request waits for the resident's answer.
constexpr int AnswerMilliseconds = 3000;

std::string SocketPath() { return clip::DisplayRuntimePath("vorbix-pick", ResidentDisplay(), ".socket"); }

std::optional<sockaddr_un> Address(const std::string& path)
{
    sockaddr_un address{};
    // The terminator has to fit as well: with the 108 bytes Linux gives sun_path, 107 characters
    // pass and 108 do not.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Each word is five bytes with its newline and Take reads exactly five, so a new word must keep
// that length.
const char* Word(Request request)
{
    switch (request) {
    case Request::Show:
        return "show\n";
    case Request::Hide:
        return "hide\n";
    case Request::Quit:
        break;
    }
    return "quit\n";
}

}  // namespace

std::string ResidentDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "none";
}

bool AskResident(Request request)
{
    const std::optional<sockaddr_un> address = Address(SocketPath());
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !socket ||
        ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return false;
    const char* word = Word(request);
    if (::write(socket.Get(), word, std::strlen(word)) != ssize_t(std::strlen(word)))
        return false;
    pollfd answer{socket.Get(), POLLIN, 0};
    char reply[4] = {};
    return ::poll(&answer, 1, AnswerMilliseconds) == 1 && ::read(socket.Get(), reply, 3) == 3 &&
           std::strncmp(reply, "ok\n", 3) == 0;
}

std::optional<ResidentListener> ResidentListener::Listen(std::string& error, bool& alreadyRunning)
{
    alreadyRunning = false;
    const std::string path = SocketPath();
    const std::optional<sockaddr_un> address = Address(path);
    if (!address) {
        error = "no runtime directory (T:) for the picker's socket";
        return std::nullopt;
    }
    const std::string lockPath = clip::DisplayRuntimePath("vorbix-pick", ResidentDisplay(), ".lock");
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere shows as EWOULDBLOCK; other failures must not be reported as a
        // running picker.
        alreadyRunning = lock && errno == EWOULDBLOCK;
        error = alreadyRunning ? "another picker runs for this display" : "cannot lock " + lockPath;
        return std::nullopt;
    }
    // Holding the lock, whatever socket is there was left by a picker that ended.
    ::unlink(path.c_str());
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // bind creates the socket file with the process's umask, so the mask is narrowed to the owner
    // for that one call and then restored.
    const mode_t mask = ::umask(0077);
    const bool bound =
        socket && ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::umask(mask);
    if (!bound || ::listen(socket.Get(), 8) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return ResidentListener(std::move(lock), std::move(socket), path);
}

ResidentListener::~ResidentListener()
{
    // The body runs before the members are destroyed, so the lock is still held here and no
    // successor's socket can be removed by mistake.
    if (socket_)
        ::unlink(path_.c_str());
}

std::optional<Request> ResidentListener::Take()
{
    FileDescriptor peer(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (!peer || ::getsockopt(peer.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::getuid())
        return std::nullopt;
    // The accepted socket is a blocking one, so poll bounds the wait for a peer that connects and
    // sends nothing.
    pollfd waiting{peer.Get(), POLLIN, 0};
    char word[6] = {};
    if (::poll(&waiting, 1, AnswerMilliseconds) != 1 || ::read(peer.Get(), word, 5) != 5)
        return std::nullopt;
    std::optional<Request> request;
    for (const Request known : {Request::Show, Request::Hide, Request::Quit})
        if (std::strncmp(word, Word(known), 5) == 0)
            request = known;
    // An unknown word gets no answer, and the asker then reports that nobody took its request.
    if (request && ::write(peer.Get(), "ok\n", 3) != 3)
        return std::nullopt;
    return request;
}

}  // namespace pick
