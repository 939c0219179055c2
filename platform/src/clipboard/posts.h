// Posted clips between tasks and processes. A poster's process keeps a FIFO
// in the clipboard's shared directory and a thread that turns the first
// byte a reader writes into it into the satisfy message on the poster's
// port; the reader then waits, with a time limit, for the post to go.
#pragma once

#include "host/files.h"
#include "platform/clipboard.h"
#include "platform/exec.h"

#include <memory>
#include <string>
#include <thread>

namespace platform::clip {

class Post {
public:
    // Starts listening for readers of the post id on the unit; null when
    // the FIFO cannot be made.
    static std::unique_ptr<Post> Start(const std::string& sharedDirectory, ULONG unit, LONG id, MsgPort* port);
    // Stops listening and takes an unanswered satisfy message back off the
    // port, which must still exist.
    ~Post();
    LONG id() const { return message.sm_ClipID; }

private:
    Post() = default;
    void listen();

    std::string fifoPath;
    host::FileDescriptor fifo;
    host::FileDescriptor stop;
    MsgPort* port = nullptr;
    SatisfyMsg message{};
    std::thread listener;
};

// Before a read of the unit begins: when the unit's newest content is a post
// of a live process, asks the poster for the clip and waits until the post
// has gone (written, superseded or withdrawn), the poster has died, or the
// time limit has passed.
void AwaitPostedClip(const std::string& sharedDirectory, ULONG unit);

void SetPostTimeout(ULONG milliseconds);

}  // namespace platform::clip
