// The pipes of the Wayland backend, in the bridge's one poll loop: data
// read from other programs into memory files (spliced, without a copy
// through the bridge), and the unit's clip written to programs that paste,
// never waiting on either side. A pipe that makes no progress for a while
// is given up.
#include "WaylandSelections.h"

#include "Log.h"
#include "SupersededFetches.h"
#include "TransferDeadlines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace bridge {
namespace {

// What one pass over a pipe moves at most, so that one busy transfer does
// not hold up the others or the compositor's events.
constexpr std::size_t PassBytes = 4 << 20;
constexpr int PipeBytes = 1 << 20;

// Moves up to most bytes from the pipe to the end of the file: the bytes
// moved, 0 at the end of the data, -1 with errno set.
ssize_t MoveChunk(int pipe, MemoryFile& file, std::size_t most)
{
    const ssize_t moved = splice(pipe, nullptr, file.Descriptor(), nullptr, most, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (moved >= 0 || errno != EINVAL)
        return moved;
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(most, 64 * 1024));
    const ssize_t got = read(pipe, buffer.data(), buffer.size());
    if (got > 0 && !file.Append({buffer.data(), std::size_t(got)}))
        return -1;
    return got;
}

// How many answers may be on their way at once: a quarter of the
// descriptors the bridge may open, so that pasters that never read cannot
// take the descriptors the compositor's next messages bring.
std::size_t MaxSending()
{
    rlimit limit{};
    const rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return std::clamp<rlim_t>(open / 4, 4, 256);
}

}  // namespace

void WaylandSelections::Fetch(Selection selection, const std::string& target, std::uint64_t maxBytes, FetchDone done)
{
    const Offer* offer = CurrentOffer(selection);
    if (!offer || Ours(selection))
        return done({nullptr, "no other program owns the selection"});
    // The bare text/plain stands in for the UTF-8 one it was listed as.
    const std::string type = offer->Has(target) || target != "text/plain;charset=utf-8" ? target : "text/plain";
    std::string error;
    std::unique_ptr<MemoryFile> data = MemoryFile::Create(error);
    int pipe[2];
    if (!data)
        return done({nullptr, error});
    // Only our end waits for nothing: the sending program may write as it
    // likes, blocking included.
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return done({nullptr, std::string("cannot make a pipe: ") + std::strerror(errno)});
    fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(pipe[0], F_SETPIPE_SZ, PipeBytes);
    // The request holds its own copy of the write end until it is sent.
    control_->Receive(current_[Index(selection)], type, pipe[1]);
    close(pipe[1]);
    Watch(pipe[0], EPOLLIN, true);
    const Clock::time_point end = Clock::now() + FetchTimeLimit;
    incoming_.push_back(
        {pipe[0], selection, maxBytes, std::move(data), 0, RenewedDeadline(PipePatience, end), end, std::move(done)});
    Flush();
}

bool WaylandSelections::Fetching(Selection selection) const
{
    return std::any_of(incoming_.begin(), incoming_.end(),
                       [selection](const Incoming& transfer) { return transfer.selection == selection; });
}

// The pipes that are ready now; the display's descriptor is read apart.
void WaylandSelections::ServePipes()
{
    epoll_event ready[32];
    const int count = epoll_wait(events_, ready, 32, 0);
    for (int index = 0; index < count; ++index) {
        const int descriptor = ready[index].data.fd;
        auto in = std::find_if(incoming_.begin(), incoming_.end(),
                               [descriptor](const Incoming& each) { return each.descriptor == descriptor; });
        if (in != incoming_.end()) {
            ReadIncoming(in);
            continue;
        }
        auto out = std::find_if(outgoing_.begin(), outgoing_.end(),
                                [descriptor](const Outgoing& each) { return each.descriptor == descriptor; });
        if (out != outgoing_.end())
            WriteOutgoing(out);
    }
}

void WaylandSelections::ReadIncoming(std::list<Incoming>::iterator transfer)
{
    for (std::size_t pass = 0; pass < PassBytes;) {
        // One byte beyond MAXSIZE tells that the data is too large.
        const std::uint64_t room = transfer->maxBytes + 1 - transfer->received;
        const ssize_t moved =
            MoveChunk(transfer->descriptor, *transfer->data, std::size_t(std::min<std::uint64_t>(room, PipeBytes)));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0 && errno == EAGAIN)
            return;
        if (moved < 0)
            return Finish(transfer, {nullptr, std::string("the data could not be kept: ") + std::strerror(errno)});
        if (moved == 0) {
            if (!transfer->data->Map())
                return Finish(transfer, {nullptr, "the data could not be mapped"});
            Payload data(std::move(transfer->data));
            return Finish(transfer, {std::move(data), {}});
        }
        transfer->received += std::uint64_t(moved);
        transfer->deadline = RenewedDeadline(PipePatience, transfer->end);
        if (transfer->received > transfer->maxBytes)
            return Finish(transfer, TooLarge());
        pass += std::size_t(moved);
    }
}

// A newer offer makes the fetches from the older one pointless: their pipes
// close (the old source sees its reader gone) and their data goes at once.
std::vector<FetchDone> WaylandSelections::DropFetches(Selection selection)
{
    return TakeSuperseded(
        incoming_, [selection](const Incoming& transfer) { return transfer.selection == selection; },
        [this](auto transfer) { EndIncoming(transfer); });
}

void WaylandSelections::Finish(std::list<Incoming>::iterator transfer, FetchResult result)
{
    FetchDone done = std::move(transfer->done);
    EndIncoming(transfer);
    done(std::move(result));
}

void WaylandSelections::EndIncoming(std::list<Incoming>::iterator transfer)
{
    Unwatch(transfer->descriptor);
    close(transfer->descriptor);
    incoming_.erase(transfer);
}

void WaylandSelections::SendRequested(SourceHandle source, const char* mimeType, int descriptor)
{
    // Bare text/plain is answered in UTF-8, as it is on Wayland.
    const std::string type = std::strcmp(mimeType, "text/plain") == 0 ? "text/plain;charset=utf-8" : mimeType;
    Payload data;
    for (std::optional<Owned>& owned : owned_)
        if (owned && owned->source == source && type != OwnMimeType)
            data = owned->producer(type);
    if (!data || fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK) != 0) {
        close(descriptor);
        return;
    }
    fcntl(descriptor, F_SETPIPE_SZ, PipeBytes);
    static const std::size_t most = MaxSending();
    while (outgoing_.size() >= most) {
        LogDetail("more programs paste at once than the bridge serves; the oldest paste is given up");
        EndOutgoing(outgoing_.begin());
    }
    Watch(descriptor, EPOLLOUT, true);
    outgoing_.push_back({descriptor, std::move(data), 0, Clock::now() + PipePatience});
    WriteOutgoing(std::prev(outgoing_.end()));
}

void WaylandSelections::WriteOutgoing(std::list<Outgoing>::iterator transfer)
{
    const std::span<const std::uint8_t> bytes = transfer->data->Data();
    for (std::size_t pass = 0; transfer->offset < bytes.size() && pass < PassBytes;) {
        const ssize_t put = transfer->data->SendTo(transfer->descriptor, transfer->offset,
                                                   std::min<std::size_t>(bytes.size() - transfer->offset, PipeBytes));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno == EAGAIN)
            return;
        if (put < 0) {
            LogDetail("a program stopped reading its data: %s", std::strerror(errno));
            return EndOutgoing(transfer);
        }
        transfer->offset += std::size_t(put);
        transfer->deadline = Clock::now() + PipePatience;
        pass += std::size_t(put);
    }
    if (transfer->offset == bytes.size())
        EndOutgoing(transfer);
}

void WaylandSelections::EndOutgoing(std::list<Outgoing>::iterator transfer)
{
    Unwatch(transfer->descriptor);
    close(transfer->descriptor);
    outgoing_.erase(transfer);
}

}  // namespace bridge
