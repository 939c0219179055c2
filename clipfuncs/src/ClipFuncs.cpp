// ClipFuncs: clipboard transfer on top of clipboard.device and iffparse.
// Units are read and written in the device's own commands (4-byte words,
// 512-byte blocks); files go through the runtime's buffered file access
// below, which takes AmigaDOS paths.
#include "ClipFuncs.h"

#include <Lumbrel.h>
#include <platform/dos.h>
#include <platform/exec.h>
#include <platform/iffparse.h>

#include <algorithm>
#include <new>

const char* CBErrMsgs[12] = {
    "End of file (not an error).",
    "End of context (not an error).",
    "No lexical scope.",
    "Insufficient memory.",
    "Stream read error.",
    "Stream write error.",
    "Stream seek error.",
    "File is corrupt.",
    "IFF syntax error.",
    "Not an IFF file.",
    "Required call-back hook missing.",
    "Return to client.  You should never see this.",
};

namespace {

constexpr LONG TRANSFER_BUFFER_SIZE = 512;
constexpr LONG DRAIN_BUFFER_SIZE = 256;
constexpr ULONG DRAIN_LENGTH = 254;
constexpr ULONG DATA_BLOCK_FLAGS = MEMF_PUBLIC | MEMF_CLEAR;
constexpr LONG HIGHEST_UNIT = 255;
constexpr LONG ID_FTXT = MAKE_ID('F', 'T', 'X', 'T');
constexpr LONG ID_CHRS = MAKE_ID('C', 'H', 'R', 'S');

// ---- The runtime's buffered file access ----------------------------------------

constexpr LONG RUNTIME_BUFFER_SIZE = 64 * 1024;

struct RuntimeFile {
    BPTR file = nullptr;
    bool writing = false;
    bool failed = false;
    LONG fill = 0;      // bytes in the buffer
    LONG position = 0;  // the next buffered byte to read
    LONG filePosition = 0;
    UBYTE buffer[RUNTIME_BUFFER_SIZE];
};

RuntimeFile* OpenRuntimeFile(const char* path, bool writing)
{
    if (!path)
        return nullptr;
    BPTR file = Open(path, writing ? MODE_NEWFILE : MODE_OLDFILE);
    if (!file)
        return nullptr;
    auto* runtime = new (std::nothrow) RuntimeFile;
    if (!runtime) {
        Close(file);
        return nullptr;
    }
    runtime->file = file;
    runtime->writing = writing;
    return runtime;
}

// Up to length bytes, fewer only at the end of the file; -1 on an error.
LONG ReadRuntimeFile(RuntimeFile* runtime, void* destination, LONG length)
{
    auto* out = static_cast<UBYTE*>(destination);
    LONG done = 0;
    while (done < length) {
        if (runtime->position == runtime->fill) {
            LONG got = Read(runtime->file, runtime->buffer, RUNTIME_BUFFER_SIZE);
            if (got < 0)
                return done > 0 ? done : -1;
            if (got == 0)
                break;
            runtime->fill = got;
            runtime->position = 0;
            runtime->filePosition += got;
        }
        LONG piece = runtime->fill - runtime->position;
        if (piece > length - done)
            piece = length - done;
        CopyMem(runtime->buffer + runtime->position, out + done, static_cast<ULONG>(piece));
        runtime->position += piece;
        done += piece;
    }
    return done;
}

bool FlushRuntimeFile(RuntimeFile* runtime)
{
    if (runtime->fill > 0 && Write(runtime->file, runtime->buffer, runtime->fill) != runtime->fill)
        runtime->failed = true;
    runtime->fill = 0;
    return !runtime->failed;
}

// length bytes, or -1 when the file refused them.
LONG WriteRuntimeFile(RuntimeFile* runtime, const void* source, LONG length)
{
    const auto* in = static_cast<const UBYTE*>(source);
    for (LONG done = 0; done < length;) {
        if (runtime->fill == RUNTIME_BUFFER_SIZE && !FlushRuntimeFile(runtime))
            return -1;
        LONG piece = RUNTIME_BUFFER_SIZE - runtime->fill;
        if (piece > length - done)
            piece = length - done;
        CopyMem(in + done, runtime->buffer + runtime->fill, static_cast<ULONG>(piece));
        runtime->fill += piece;
        done += piece;
    }
    return runtime->failed ? -1 : length;
}

// Moves the reading position by distance bytes from where the reader is.
bool SeekRuntimeFile(RuntimeFile* runtime, LONG distance)
{
    LONG logical = runtime->filePosition - (runtime->fill - runtime->position);
    if (Seek(runtime->file, logical + distance, OFFSET_BEGINNING) < 0)
        return false;
    runtime->filePosition = logical + distance;
    runtime->fill = runtime->position = 0;
    return true;
}

// Closes the file; false when data written earlier did not reach it.
bool CloseRuntimeFile(RuntimeFile* runtime)
{
    if (!runtime)
        return true;
    bool complete = !runtime->writing || FlushRuntimeFile(runtime);
    if (!Close(runtime->file))
        complete = false;
    delete runtime;
    return complete;
}

// ---- Device commands ---------------------------------------------------------

BYTE RunCommand(IOClipReq* handle, UWORD command, APTR data, ULONG length)
{
    handle->io_Command = command;
    handle->io_Data = data;
    handle->io_Length = length;
    return DoIO(reinterpret_cast<IORequest*>(handle));
}

void PutBigEndian(UBYTE* bytes, ULONG value)
{
    bytes[0] = static_cast<UBYTE>(value >> 24);
    bytes[1] = static_cast<UBYTE>(value >> 16);
    bytes[2] = static_cast<UBYTE>(value >> 8);
    bytes[3] = static_cast<UBYTE>(value);
}

void ClearBuffer(void* buffer, LONG length)
{
    auto* bytes = static_cast<UBYTE*>(buffer);
    for (LONG i = 0; i < length; ++i)
        bytes[i] = 0;
}

LONG WriteLong(IOClipReq* handle, const UBYTE* word)
{
    RunCommand(handle, CMD_WRITE, const_cast<UBYTE*>(word), 4);
    return handle->io_Actual == 4 && handle->io_Error == 0;
}

LONG WriteWord(IOClipReq* handle, ULONG value)
{
    UBYTE word[4];
    PutBigEndian(word, value);
    return WriteLong(handle, word);
}

bool Is(const UBYTE* bytes, const char* id) { return StringNComp(reinterpret_cast<const char*>(bytes), id, 4) == 0; }

// The IFF parsing library is open for the whole run; these hooks stand
// where a conversion would open and close it.
LONG openIFFParseLibrary() { return 0; }
void closeIFFParseLibrary() {}

LONG UnitOrFirst(LONG unit) { return unit < 0 || unit > HIGHEST_UNIT ? 0 : unit; }

}  // namespace

// ---- Unit I/O ----------------------------------------------------------------

struct IOClipReq* CBOpen(LONG unit)
{
    if (static_cast<ULONG>(unit) > static_cast<ULONG>(HIGHEST_UNIT))
        return nullptr;
    MsgPort* port = CreateMsgPort();
    if (!port)
        return nullptr;
    auto* handle = reinterpret_cast<IOClipReq*>(CreateIORequest(port, sizeof(IOClipReq)));
    if (!handle) {
        DeleteMsgPort(port);
        return nullptr;
    }
    if (OpenDevice("clipboard.device", static_cast<ULONG>(unit), reinterpret_cast<IORequest*>(handle), 0) != 0) {
        DeleteIORequest(reinterpret_cast<IORequest*>(handle));
        DeleteMsgPort(port);
        return nullptr;
    }
    return handle;
}

void CBClose(struct IOClipReq* handle)
{
    if (!handle)
        return;
    MsgPort* port = handle->io_Message.mn_ReplyPort;
    CloseDevice(reinterpret_cast<IORequest*>(handle));
    DeleteIORequest(reinterpret_cast<IORequest*>(handle));
    DeleteMsgPort(port);
}

LONG WriteFTXTHeader(struct IOClipReq* handle, LONG length)
{
    ULONG formSize = 12 + static_cast<ULONG>(length) + (static_cast<ULONG>(length) & 1);
    if (!WriteLong(handle, reinterpret_cast<const UBYTE*>("FORM")))
        return -1;
    if (!WriteWord(handle, formSize))
        return -2;
    if (!WriteLong(handle, reinterpret_cast<const UBYTE*>("FTXT")))
        return -3;
    if (!WriteLong(handle, reinterpret_cast<const UBYTE*>("CHRS")))
        return -4;
    if (!WriteWord(handle, static_cast<ULONG>(length)))
        return -5;
    return 0;
}

LONG CBWriteFTXT(struct IOClipReq* handle, const char* text)
{
    if (!handle)
        return 0;
    LONG length = StringLength(text);
    handle->io_Offset = 0;
    handle->io_Error = 0;
    handle->io_ClipID = 0;
    if (WriteFTXTHeader(handle, length) < 0)
        return 0;
    RunCommand(handle, CMD_WRITE, const_cast<char*>(text), static_cast<ULONG>(length));
    if (length & 1) {
        UBYTE pad = 0;
        RunCommand(handle, CMD_WRITE, &pad, 1);
    }
    handle->io_Command = CMD_UPDATE;
    DoIO(reinterpret_cast<IORequest*>(handle));
    return handle->io_Error == 0;
}

LONG CBUpdate(struct IOClipReq* handle)
{
    if (!handle)
        return 0;
    handle->io_Command = CMD_UPDATE;
    DoIO(reinterpret_cast<IORequest*>(handle));
    return handle->io_Error == 0;
}

LONG ReadLong(struct IOClipReq* handle, ULONG* destination)
{
    UBYTE word[4] = {};
    RunCommand(handle, CMD_READ, word, 4);
    *destination = static_cast<ULONG>(word[0]) << 24 | static_cast<ULONG>(word[1]) << 16 |
                   static_cast<ULONG>(word[2]) << 8 | word[3];
    return handle->io_Actual == 4 && handle->io_Error == 0;
}

LONG CBQueryFTXT(struct IOClipReq* handle)
{
    UBYTE header[16];
    ClearBuffer(header, sizeof header);
    handle->io_Offset = 0;
    handle->io_Error = 0;
    handle->io_ClipID = 0;
    RunCommand(handle, CMD_READ, header, 12);
    if (handle->io_Actual == 12 && Is(header, "FORM") && Is(header + 8, "FTXT"))
        return 1;
    CBReadDone(handle);
    return 0;
}

UBYTE* CBReadCHRSLength(struct IOClipReq* handle, ULONG* length)
{
    UBYTE* data = nullptr;
    ULONG id = 0, size = 0;
    while (ReadLong(handle, &id)) {
        if (id == static_cast<ULONG>(ID_CHRS)) {
            if (ReadLong(handle, &size) && size != 0)
                data = FillCBData(handle, size);
            break;
        }
        if (!ReadLong(handle, &size))
            break;
        // A size that would carry the offset past 32 bits ends the scan.
        uint64_t next = uint64_t{handle->io_Offset} + size + (size & 1);
        if (next > 0xffffffffULL)
            break;
        handle->io_Offset = static_cast<ULONG>(next);
    }
    if (!data)
        CBReadDone(handle);
    // A clip shorter than its chunk's size gives only what it holds.
    if (length)
        *length = data ? std::min(size, handle->io_Actual) : 0;
    return data;
}

UBYTE* CBReadCHRS(struct IOClipReq* handle) { return CBReadCHRSLength(handle, nullptr); }

UBYTE* FillCBData(struct IOClipReq* handle, ULONG size)
{
    if (size == 0xffffffffUL)
        return nullptr;  // made even, the size would wrap to 0
    ULONG even = size + (size & 1);
    // A size is only a claim. The first bytes are read for real (a read at
    // offset 0 starts the clip's read); how much of the rest the clip holds
    // is asked with a read without data, which only skips. No more memory
    // is taken than the clip holds.
    UBYTE head[TRANSFER_BUFFER_SIZE];
    ULONG headSize = std::min<ULONG>(even, TRANSFER_BUFFER_SIZE);
    if (RunCommand(handle, CMD_READ, head, headSize) != 0)
        return nullptr;
    ULONG headRead = handle->io_Actual;
    ULONG rest = 0;
    if (headRead == headSize && even > headSize) {
        if (RunCommand(handle, CMD_READ, nullptr, even - headSize) != 0)
            return nullptr;
        rest = handle->io_Actual;
        handle->io_Offset -= rest;
    }
    ULONG held = headRead + rest;
    auto* block = static_cast<UBYTE*>(AllocVec(held + (held & 1) + (held == 0 ? 2 : 0), DATA_BLOCK_FLAGS));
    if (!block)
        return nullptr;
    CopyMem(head, block, headRead);
    if (rest != 0 && (RunCommand(handle, CMD_READ, block + headRead, rest) != 0 || handle->io_Actual != rest)) {
        FreeVec(block);
        return nullptr;
    }
    handle->io_Actual = held;
    return block;
}

void CBFreeBuf(UBYTE* block)
{
    if (block)
        FreeVec(block);
}

void CBReadDone(struct IOClipReq* handle)
{
    UBYTE drain[DRAIN_BUFFER_SIZE];
    ClearBuffer(drain, sizeof drain);
    handle->io_Command = CMD_READ;
    handle->io_Data = drain;
    handle->io_Length = DRAIN_LENGTH;
    while (handle->io_Actual != 0) {
        if (DoIO(reinterpret_cast<IORequest*>(handle)) != 0)
            break;
    }
    handle->io_Data = nullptr;
}

LONG FindCurrentWriteID(struct IOClipReq* handle)
{
    handle->io_Command = CBD_CURRENTWRITEID;
    DoIO(reinterpret_cast<IORequest*>(handle));
    return handle->io_ClipID;
}

LONG FindCurrentReadID(struct IOClipReq* handle)
{
    handle->io_Command = CBD_CURRENTREADID;
    DoIO(reinterpret_cast<IORequest*>(handle));
    return handle->io_ClipID;
}

const char* CBGetIFFError(LONG code)
{
    if (code < -12 || code > -1)
        return "Unknown error.";
    return CBErrMsgs[-code - 1];
}

// ---- File and clip copying ------------------------------------------------------

namespace {

// What the first block of a file must hold: "FORM", then the form type at
// bytes 8 to 11 and, when given, the first chunk's identifier at 12 to 15.
struct HeaderTest {
    const char* formType;
    const char* firstChunk;
};

bool PassesHeaderTest(const UBYTE* block, HeaderTest test)
{
    return Is(block, "FORM") && Is(block + 8, test.formType) && (!test.firstChunk || Is(block + 12, test.firstChunk));
}

// The file-to-clip copies. A file that cannot be read to its end leaves the
// unit as it was: no update publishes a clip cut short.
LONG IFFFileToClip(const char* path, LONG unit, HeaderTest test)
{
    UBYTE buffer[TRANSFER_BUFFER_SIZE];
    RuntimeFile* file = OpenRuntimeFile(path, false);
    if (!file)
        return -5;
    IOClipReq* handle = CBOpen(unit);
    if (!handle) {
        CloseRuntimeFile(file);
        return -6;
    }
    ClearBuffer(buffer, sizeof buffer);
    LONG count = ReadRuntimeFile(file, buffer, TRANSFER_BUFFER_SIZE);
    if (count > 0) {
        if (!PassesHeaderTest(buffer, test)) {
            CloseRuntimeFile(file);
            CBClose(handle);
            return -10;
        }
        RunCommand(handle, CMD_WRITE, buffer, static_cast<ULONG>(count));
    }
    while (count > 0 && (count = ReadRuntimeFile(file, buffer, TRANSFER_BUFFER_SIZE)) > 0)
        RunCommand(handle, CMD_WRITE, buffer, static_cast<ULONG>(count));
    LONG result = -5;
    if (count == 0) {
        handle->io_Command = CMD_UPDATE;
        DoIO(reinterpret_cast<IORequest*>(handle));
        result = handle->io_Error;
    }
    CloseRuntimeFile(file);
    CBClose(handle);
    return result;
}

}  // namespace

LONG FTXTFileToClip(const char* path, LONG unit) { return IFFFileToClip(path, unit, {"FTXT", "CHRS"}); }

LONG ILBMFileToClip(const char* path, LONG unit) { return IFFFileToClip(path, unit, {"ILBM", nullptr}); }

LONG ClipToFile(LONG unit, const char* path)
{
    UBYTE buffer[TRANSFER_BUFFER_SIZE];
    RuntimeFile* file = OpenRuntimeFile(path, true);
    if (!file)
        return -1;
    IOClipReq* handle = CBOpen(unit);
    if (!handle) {
        CloseRuntimeFile(file);
        return -2;
    }
    RunCommand(handle, CMD_READ, buffer, TRANSFER_BUFFER_SIZE);
    while (handle->io_Actual != 0) {
        if (WriteRuntimeFile(file, buffer, static_cast<LONG>(handle->io_Actual)) < 0) {
            CloseRuntimeFile(file);
            CBReadDone(handle);
            CBClose(handle);
            return -3;
        }
        RunCommand(handle, CMD_READ, buffer, TRANSFER_BUFFER_SIZE);
    }
    // A read that failed is no end of the clip, and data that did not reach
    // the file is no copy: neither may pass as success.
    LONG result = handle->io_Error < 0 ? -2 : 0;
    if (!CloseRuntimeFile(file))
        result = -3;
    CBReadDone(handle);
    CBClose(handle);
    return result;
}

// ---- Text conversion ---------------------------------------------------------

namespace {

LONG GetFileLength(RuntimeFile* file)
{
    UBYTE buffer[TRANSFER_BUFFER_SIZE];
    LONG total = 0, count;
    while ((count = ReadRuntimeFile(file, buffer, TRANSFER_BUFFER_SIZE)) > 0)
        total += count;
    SeekRuntimeFile(file, -total);
    return total;
}

// An IFF handle on a unit, with everything it holds released in order.
struct ClipIFF {
    IFFHandle* iff = nullptr;
    ClipboardHandle* clip = nullptr;
};

// AllocIFF, OpenClipboard and InitIFFasClip: 0, -3 or -4.
LONG OpenClipIFF(ClipIFF& handle, LONG unit)
{
    handle.iff = AllocIFF();
    if (!handle.iff)
        return -3;
    handle.clip = OpenClipboard(unit);
    handle.iff->iff_Stream = handle.clip;
    if (!handle.clip) {
        FreeIFF(handle.iff);
        return -4;
    }
    InitIFFasClip(handle.iff);
    return 0;
}

// The clean-up after OpenIFF: CloseIFF, CloseClipboard, FreeIFF, the file.
LONG CleanUp(ClipIFF& handle, RuntimeFile* file, LONG result)
{
    CloseIFF(handle.iff);
    CloseClipboard(handle.clip);
    FreeIFF(handle.iff);
    if (!CloseRuntimeFile(file) && result == 0)
        result = -7;
    closeIFFParseLibrary();
    return result;
}

// The first steps of a conversion: the file (written when toFile), an IFF
// handle on the unit (outside 0 to 255: unit 0), OpenIFF. 0, or -2, -3, -4,
// and for a failed OpenIFF -5 when writing the clip, else OpenIFF's code;
// nothing stays open after a failure.
LONG OpenConversion(LONG unit, const char* path, bool toFile, RuntimeFile*& file, ClipIFF& handle)
{
    openIFFParseLibrary();
    file = OpenRuntimeFile(path, toFile);
    LONG result = file ? OpenClipIFF(handle, UnitOrFirst(unit)) : -2;
    if (result == 0) {
        if (LONG opened = OpenIFF(handle.iff, toFile ? IFFF_READ : IFFF_WRITE)) {
            CloseClipboard(handle.clip);
            FreeIFF(handle.iff);
            result = toFile ? opened : -5;
        }
    }
    if (result != 0) {
        CloseRuntimeFile(file);
        closeIFFParseLibrary();
    }
    return result;
}

LONG WriteFileAsText(ClipIFF& handle, RuntimeFile* file)
{
    UBYTE buffer[TRANSFER_BUFFER_SIZE];
    if (PushChunk(handle.iff, ID_FTXT, ID_FORM, IFFSIZE_UNKNOWN) != 0)
        return -6;
    LONG length = GetFileLength(file);
    if (PushChunk(handle.iff, 0, ID_CHRS, length) != 0)
        return -7;
    LONG count;
    while ((count = ReadRuntimeFile(file, buffer, TRANSFER_BUFFER_SIZE)) > 0)
        if (WriteChunkBytes(handle.iff, buffer, count) != count)
            return -6;
    if (LONG error = PopChunk(handle.iff))
        return error;
    return PopChunk(handle.iff);
}

// Copies the current chunk into the file: false when a write failed.
bool CopyChunk(IFFHandle* iff, RuntimeFile* file)
{
    UBYTE buffer[TRANSFER_BUFFER_SIZE];
    LONG count;
    while ((count = ReadChunkBytes(iff, buffer, TRANSFER_BUFFER_SIZE)) > 0)
        if (WriteRuntimeFile(file, buffer, count) < 0)
            return false;
    return true;
}

LONG ScanTextChunks(IFFHandle* iff, RuntimeFile* file)
{
    for (;;) {
        LONG result = ParseIFF(iff, IFFPARSE_SCAN);
        if (result == IFFERR_EOC)
            continue;
        if (result != 0)
            return result == IFFERR_EOF ? 0 : result;
        ContextNode* chunk = CurrentChunk(iff);
        if (!chunk || chunk->cn_Type != ID_FTXT || chunk->cn_ID != ID_CHRS)
            continue;
        if (!CopyChunk(iff, file))
            return -7;
    }
}

}  // namespace

LONG FileToFTXT(LONG unit, const char* path)
{
    RuntimeFile* file = nullptr;
    ClipIFF handle;
    if (LONG error = OpenConversion(unit, path, false, file, handle))
        return error;
    return CleanUp(handle, file, WriteFileAsText(handle, file));
}

LONG FTXTToFile(LONG unit, const char* path)
{
    RuntimeFile* file = nullptr;
    ClipIFF handle;
    if (LONG error = OpenConversion(unit, path, true, file, handle))
        return error;
    if (LONG error = StopChunk(handle.iff, ID_FTXT, ID_CHRS))
        return CleanUp(handle, file, error);
    return CleanUp(handle, file, ScanTextChunks(handle.iff, file));
}

LONG PostFTXTClip(LONG unit, const char* text)
{
    if (!text)
        return -1;
    MsgPort* port = CreateMsgPort();
    if (!port)
        return -2;
    IOClipReq* handle = CBOpen(unit);
    if (!handle) {
        DeleteMsgPort(port);
        return -3;
    }
    handle->io_ClipID = 0;
    RunCommand(handle, CBD_POST, port, 0);
    LONG postId = handle->io_ClipID;
    Wait((1UL << port->mp_SigBit) | SIGBREAKF_CTRL_C);
    bool mustWrite =
        GetMsg(port) != nullptr || static_cast<ULONG>(postId) >= static_cast<ULONG>(FindCurrentWriteID(handle));
    LONG result = 0;
    if (mustWrite && !CBWriteFTXT(handle, text))
        result = -4;
    CBClose(handle);
    DeleteMsgPort(port);
    return result;
}
