// Posted clips: the poster's listener thread and the reader's wait.
#include "clipboard/posts.h"

#include "clipboard/shared_state.h"
#include "exec/internal.h"
#include "host/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::clip {
namespace {

// In milliseconds. Atomic because SetPostTimeout may run while another thread waits; a wait reads
// it once, so a change applies from the next wait on.
std::atomic<ULONG> postTimeout{10000};
constexpr auto PollInterval = std::chrono::milliseconds(2);

// Poster and reader must build the same path: Start passes its own pid, the reader the process and
// id from the unit's record.
std::string FifoPath(const std::string& sharedDirectory, int32_t process, LONG id)
{
    return sharedDirectory + "/satisfy." + std::to_string(process) + "." + std::to_string(id);
}

void Poke(const std::string& path)
{
    // With O_NONBLOCK, opening a FIFO that nobody has open for reading fails at once instead of
    // blocking, so a poster that has gone cannot hang the reader here.
    host::FileDescriptor fifo(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fifo)
        return;
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(fifo.Get(), &byte, 1);
}

bool SamePost(const UnitRecord& a, const UnitRecord& b)
{
    return a.postId == b.postId && a.postProcess == b.postProcess && a.postStarted == b.postStarted;
}

}  // namespace

std::unique_ptr<Post> Post::Start(const std::string& sharedDirectory, ULONG unit, LONG id, MsgPort* port)
{
    std::unique_ptr<Post> post(new Post);
    post->fifoPath = FifoPath(sharedDirectory, getpid(), id);
    post->port = port;
    post->message.sm_Msg.mn_Node.ln_Type = NT_MESSAGE;
    post->message.sm_Msg.mn_Length = sizeof(SatisfyMsg);
    post->message.sm_Unit = static_cast<UWORD>(unit);
    post->message.sm_ClipID = id;
    // A leftover FIFO of the same name would make mkfifo fail.
    unlink(post->fifoPath.c_str());
    if (mkfifo(post->fifoPath.c_str(), 0600) != 0)
        return nullptr;
    // Opened for reading and writing, so that it never reports an end when
    // a reader closes its side.
    post->fifo = host::FileDescriptor(open(post->fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    post->stop = host::FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!post->fifo || !post->stop)
        return nullptr;
    // Started last, when the descriptors, port and message that listen uses are set. The raw
    // pointer stays valid because the destructor joins the thread.
    post->listener = std::thread([raw = post.get()] { raw->listen(); });
    return post;
}

Post::~Post()
{
    if (listener.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(stop.Get(), &one, sizeof one);
        listener.join();
    }
    // Only after the join, since the listener could otherwise still put the message on the port
    // after this removal.
    if (port)
        TakeMessage(port, &message.sm_Msg);
    unlink(fifoPath.c_str());
}

void Post::listen()
{
    bool sent = false;
    for (;;) {
        pollfd watched[2] = {{fifo.Get(), POLLIN, 0}, {stop.Get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents)
            return;
        char drained[64];
        // Empties the FIFO, because poll would otherwise report the same bytes again at once and
        // the loop would spin.
        while (read(fifo.Get(), drained, sizeof drained) > 0) {
        }
        // Several readers may poke, but the single message must not be queued twice.
        if (!sent && port) {
            sent = true;
            PutMsg(port, &message.sm_Msg);
        }
    }
}

void AwaitPostedClip(const std::string& sharedDirectory, ULONG unit)
{
    UnitRecord posted;
    {
        // The lock ends with this block, before the wait, so that others can change the unit's
        // record meanwhile.
        LockedState state(sharedDirectory);
        posted = state.unit(unit);
        if (posted.postId == 0)
            return;
        if (!PosterAlive(posted)) {
            UnitRecord cleared = posted;
            cleared.ClearPost();
            state.setUnit(unit, cleared);
            return;
        }
    }
    Poke(FifoPath(sharedDirectory, posted.postProcess, posted.postId));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(postTimeout.load());
    // Each round takes the lock afresh after sleeping. A timeout of 0 skips the loop, though the
    // poster has still been poked.
    while (std::chrono::steady_clock::now() < deadline && PosterAlive(posted)) {
        std::this_thread::sleep_for(PollInterval);
        LockedState state(sharedDirectory);
        if (!SamePost(state.unit(unit), posted))
            return;
    }
}

void SetPostTimeout(ULONG milliseconds) { postTimeout = milliseconds; }

}  // namespace platform::clip
