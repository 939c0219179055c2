// The resident picker: after its first use the picker stays running with
// its window hidden, and a later `vorbix-pick` only asks it to show. One
// resident runs per display and user; it holds T:vorbix-pick-<display>.lock
// while it lives and listens on T:vorbix-pick-<display>.socket (T: is
// private to the user). A resident that crashed leaves its socket behind
// but not its lock, so the next one takes the place.
#pragma once

#include <platform/hostio.h>

#include <optional>
#include <string>

namespace pick {

enum class Request { Show, Hide, Quit };

// The display a resident is for: $DISPLAY, else $WAYLAND_DISPLAY.
std::string ResidentDisplay();

// Sends the request to the resident of the display; true when one took it.
bool AskResident(Request request);

class ResidentListener {
public:
    // Becomes the display's resident: nullopt, with a sentence in error, when
    // another holds the place (alreadyRunning set) or the socket cannot be made.
    static std::optional<ResidentListener> Listen(std::string& error, bool& alreadyRunning);
    ResidentListener(ResidentListener&&) = default;
    ResidentListener& operator=(ResidentListener&&) = delete;
    ~ResidentListener();

    // The descriptor to watch; readable when a request waits.
    int Descriptor() const { return socket_.Get(); }
    // Takes one waiting request from a process of the same user and answers
    // it; nullopt for anything else.
    std::optional<Request> Take();

private:
    ResidentListener(platform::host::FileDescriptor lock, platform::host::FileDescriptor socket, std::string path)
        : lock_(std::move(lock)), socket_(std::move(socket)), path_(std::move(path))
    {
    }
    platform::host::FileDescriptor lock_;
    platform::host::FileDescriptor socket_;
    std::string path_;
};

}  // namespace pick
