// clipboard.device: each opened request carries its own state (the read it
// has open, the clip it is writing, its post) behind io_Unit, so a command
// finds it without a lookup. Ids and posts are shared with every process
// through the shared state file; clips through the files in CLIPS:.
#include "clipboard/device.h"

#include "clipboard/history.h"
#include "clipboard/posts.h"
#include "clipboard/shared_state.h"
#include "clipboard/store.h"
#include "clipboard/unit_moves.h"
#include "dos/host.h"
#include "platform/clipboard.h"
#include "platform/testing/clipboard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::clip {
namespace {

constexpr LONG FinishedRead = -1;

struct RequestState : Unit {
    ULONG unit = 0;
    ClipPlaces places;
    std::string sharedDirectory;
    std::optional<ClipReader> reader;
    std::optional<ClipWriter> writer;
    LONG publishedId = 0;
    std::unique_ptr<Post> post;
    // Set by InsertNextClip: the next update goes into the history there,
    // replacing the clip with this id (0: none) if the unit still holds it.
    std::optional<LONG> insertReplacing;
};

RequestState* StateOf(IOClipReq* request) { return static_cast<RequestState*>(request->io_Unit); }

struct CommandLog {
    std::atomic<bool> recording{false};
    std::mutex lock;
    std::vector<Testing_ClipCommand> commands;
};

CommandLog& Log()
{
    static CommandLog log;
    return log;
}

void Record(const IOClipReq* request, const RequestState* state)
{
    CommandLog& log = Log();
    if (!log.recording.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(log.lock);
    log.commands.push_back({request->io_Command, state->unit, request->io_Length, request->io_Offset});
}

// The part of a transfer that keeps io_Offset within 32 bits.
uint64_t Fitting(const IOClipReq* request)
{
    return std::min<uint64_t>(request->io_Length, 0xffffffffULL - request->io_Offset);
}

// The id and the file are taken under the shared lock, under which clips are
// also published, so that the id always names the clip whose bytes are read.
void StartRead(IOClipReq* request, RequestState* state)
{
    state->reader.reset();
    AwaitPostedClip(state->sharedDirectory, state->unit);
    LockedState shared(state->sharedDirectory);
    request->io_ClipID = shared.unit(state->unit).clipId;
    state->reader = ClipReader::Open(state->places.clipPath(state->unit));
}

void Read(IOClipReq* request, RequestState* state)
{
    request->io_Actual = 0;
    if (request->io_Offset == 0 || !state->reader) {
        if (request->io_Offset != 0 && request->io_ClipID == FinishedRead) {
            request->io_Error = CBERR_OBSOLETEID;
            return;
        }
        StartRead(request, state);
        if (!state->reader) {
            request->io_Error = CBERR_READFAILED;
            return;
        }
    }
    int64_t got = state->reader->read(request->io_Data, Fitting(request), request->io_Offset);
    if (got < 0) {
        request->io_Error = CBERR_READFAILED;
        return;
    }
    request->io_Actual = static_cast<ULONG>(got);
    request->io_Offset += request->io_Actual;
    if (got == 0) {
        state->reader.reset();
        request->io_ClipID = FinishedRead;
    }
}

// Starts a new clip of the request, with a fresh id or the id of its post.
bool BeginClip(IOClipReq* request, RequestState* state, LONG postId)
{
    state->writer.reset();
    LONG id = postId;
    if (!id) {
        LockedState shared(state->sharedDirectory);
        if (!shared.usable())
            return false;
        id = shared.newId();
        UnitRecord record = shared.unit(state->unit);
        record.writeId = id;
        shared.setUnit(state->unit, record);
    }
    state->writer = ClipWriter::Begin(state->places, state->unit, id);
    request->io_ClipID = id;
    return state->writer.has_value();
}

// Whether io_ClipID lets a write go on: 0 starts a new clip, the writer's id
// continues it, the id of the request's own post starts the posted clip.
bool AcceptWrite(IOClipReq* request, RequestState* state)
{
    LONG id = request->io_ClipID;
    if (id == 0)
        return BeginClip(request, state, 0);
    if (state->writer && state->writer->id() == id)
        return true;
    if (state->post && state->post->id() == id)
        return BeginClip(request, state, id);
    request->io_Error = CBERR_OBSOLETEID;
    return false;
}

void Write(IOClipReq* request, RequestState* state)
{
    request->io_Actual = 0;
    if (!AcceptWrite(request, state)) {
        if (!request->io_Error)
            request->io_Error = CBERR_WRITEFAILED;
        return;
    }
    uint64_t length = request->io_Length;
    if (length > 0 && !request->io_Data) {
        request->io_Error = IOERR_BADADDRESS;
        return;
    }
    if (Fitting(request) < length) {
        request->io_Error = CBERR_WRITEFAILED;
        errno = EFBIG;
        return;
    }
    if (!state->writer->write(request->io_Data, length, request->io_Offset)) {
        request->io_Error = CBERR_WRITEFAILED;
        return;
    }
    request->io_Actual = static_cast<ULONG>(length);
    request->io_Offset += request->io_Actual;
}

// Makes the written clip the unit's clip. The rename happens under the
// shared lock, so that the unit's clip id always names the file's clip; the
// clip is staged whole before, so that a failed write moves no history.
void Publish(IOClipReq* request, RequestState* state)
{
    LockedState shared(state->sharedDirectory);
    const std::optional<LONG> insert = std::exchange(state->insertReplacing, std::nullopt);
    bool published = shared.usable() && state->writer->finish() &&
                     (insert ? InsertIntoHistory(shared, state->places, state->unit, *insert, *state->writer)
                             : StoreWithHistory(shared, state->places, state->unit, *state->writer));
    // A failed write leaves the host's reason (a full disk, a file size
    // limit) in errno for the caller, past the clean-up.
    const int hostError = errno;
    LONG id = state->writer->id();
    state->writer.reset();
    if (!published) {
        request->io_Error = CBERR_WRITEFAILED;
        errno = hostError;
        return;
    }
    UnitRecord record = shared.unit(state->unit);
    if (id >= record.postId) {
        record.clipId = id;
        record.moved = false;
        record.ClearPost();
    }
    shared.setUnit(state->unit, record);
    state->publishedId = id;
}

void Update(IOClipReq* request, RequestState* state)
{
    LONG id = request->io_ClipID;
    if (id == 0) {
        // Nothing was written: the clip is empty.
        if (!BeginClip(request, state, 0)) {
            request->io_Error = CBERR_WRITEFAILED;
            return;
        }
    } else if (!state->writer || state->writer->id() != id) {
        // A second update of a published clip changes nothing; any other
        // id names no clip to publish (its write failed to start).
        if (id != state->publishedId)
            request->io_Error = CBERR_WRITEFAILED;
        return;
    }
    Publish(request, state);
}

void WithdrawPost(RequestState* state)
{
    if (!state->post)
        return;
    LONG id = state->post->id();
    state->post.reset();
    LockedState shared(state->sharedDirectory);
    UnitRecord record = shared.unit(state->unit);
    if (record.postId == id && record.postProcess == getpid()) {
        record.ClearPost();
        shared.setUnit(state->unit, record);
    }
}

void PostClip(IOClipReq* request, RequestState* state)
{
    auto* port = static_cast<MsgPort*>(request->io_Data);
    if (!port) {
        request->io_Error = IOERR_BADADDRESS;
        return;
    }
    WithdrawPost(state);
    LockedState shared(state->sharedDirectory);
    if (!shared.usable()) {
        request->io_Error = CBERR_WRITEFAILED;
        return;
    }
    LONG id = shared.newId();
    state->post = Post::Start(state->sharedDirectory, state->unit, id, port);
    if (!state->post) {
        request->io_Error = CBERR_WRITEFAILED;
        return;
    }
    UnitRecord record = shared.unit(state->unit);
    record.clipId = id;
    record.writeId = id;
    record.postId = id;
    record.postProcess = getpid();
    record.postStarted = ProcessStartTime(getpid());
    record.moved = false;
    shared.setUnit(state->unit, record);
    request->io_ClipID = id;
}

void CurrentId(IOClipReq* request, RequestState* state, bool forWriting)
{
    LockedState shared(state->sharedDirectory);
    UnitRecord record = shared.unit(state->unit);
    request->io_ClipID = forWriting ? record.writeId : record.clipId;
}

class Driver final : public DeviceDriver {
public:
    BYTE open(IORequest* request, ULONG unit, ULONG) override
    {
        if (unit >= UnitCount)
            return IOERR_OPENFAIL;
        std::optional<std::string> clipDirectory = HostPathOf("CLIPS:");
        std::optional<std::string> sharedDirectory = SharedDirectory();
        std::optional<ClipPlaces> places =
            clipDirectory && sharedDirectory ? ClipPlaces::For(*clipDirectory, *sharedDirectory) : std::nullopt;
        if (!places)
            return IOERR_OPENFAIL;
        auto state = std::make_unique<RequestState>();
        state->unit = unit;
        state->places = std::move(*places);
        state->sharedDirectory = std::move(*sharedDirectory);
        request->io_Unit = state.release();
        return 0;
    }

    void close(IORequest* request) override
    {
        auto* state = static_cast<RequestState*>(request->io_Unit);
        if (!state)
            return;
        WithdrawPost(state);
        delete state;
        request->io_Unit = nullptr;
    }

    void beginIO(IORequest* ioRequest) override
    {
        auto* request = reinterpret_cast<IOClipReq*>(ioRequest);
        RequestState* state = StateOf(request);
        request->io_Error = 0;
        Record(request, state);
        switch (request->io_Command) {
        case CMD_READ:
            return Read(request, state);
        case CMD_WRITE:
            return Write(request, state);
        case CMD_UPDATE:
            return Update(request, state);
        case CBD_POST:
            return PostClip(request, state);
        case CBD_CURRENTREADID:
            return CurrentId(request, state, false);
        case CBD_CURRENTWRITEID:
            return CurrentId(request, state, true);
        default:
            request->io_Error = IOERR_NOCMD;
        }
    }
};

}  // namespace
}  // namespace platform::clip

namespace platform {

DeviceDriver* ClipboardDriver()
{
    static clip::Driver driver;
    return &driver;
}

}  // namespace platform

void InsertNextClip(struct IOClipReq* request, LONG replaceId)
{
    if (request && request->io_Unit)
        platform::clip::StateOf(request)->insertReplacing = replaceId;
}

namespace {

platform::clip::ClipWriter* WriterOf(IOClipReq* request)
{
    if (!request || !request->io_Unit)
        return nullptr;
    std::optional<platform::clip::ClipWriter>& writer = platform::clip::StateOf(request)->writer;
    return writer ? &*writer : nullptr;
}

}  // namespace

LONG ReadWrittenClip(struct IOClipReq* request, APTR data, ULONG length, ULONG offset)
{
    platform::clip::ClipWriter* writer = WriterOf(request);
    if (!writer || (length > 0 && !data))
        return -1;
    return static_cast<LONG>(writer->read(data, std::min<ULONG>(length, 0x7fffffff), offset));
}

BOOL CutWrittenClip(struct IOClipReq* request, ULONG length)
{
    platform::clip::ClipWriter* writer = WriterOf(request);
    return writer && writer->cut(length);
}

void Testing_RecordClipCommands(BOOL on)
{
    auto& log = platform::clip::Log();
    std::lock_guard guard(log.lock);
    if (on)
        log.commands.clear();
    log.recording = on != 0;
}

std::vector<Testing_ClipCommand> Testing_ClipCommands()
{
    auto& log = platform::clip::Log();
    std::lock_guard guard(log.lock);
    return log.commands;
}

void Testing_SetClipPostTimeout(ULONG milliseconds) { platform::clip::SetPostTimeout(milliseconds); }

void Testing_FailClipStorage(BOOL on) { platform::clip::SetStorageFailing(on != 0); }

void Testing_InterruptClipMoves(ULONG renames) { platform::clip::InterruptUnitMovesAfter(renames); }

void Testing_ResetClipboard()
{
    Testing_InterruptClipMoves(0);
    Testing_RecordClipCommands(FALSE);
    Testing_SetClipPostTimeout(10000);
    Testing_FailClipStorage(FALSE);
}
