// iffparse.library: reads and writes EA IFF 85 files (FORM, LIST, CAT, PROP
// and their chunks) on DOS files and on clipboard units. Reading checks every
// size against its container, so damaged input ends in an IFFERR_ code.
#pragma once

#include "platform/clipboard.h"
#include "platform/exec.h"

struct IFFHandle {
    APTR iff_Stream;  // a DOS file (BPTR) or a ClipboardHandle
    ULONG iff_Flags;  // IFFF_READ or IFFF_WRITE, and the stream's seek flags
    LONG iff_Depth;   // number of open chunks
};

#define IFFF_READ 0L
#define IFFF_WRITE 1L
#define IFFF_RWBITS (IFFF_READ | IFFF_WRITE)
#define IFFF_FSEEK (1L << 1)
#define IFFF_RSEEK (1L << 2)
#define IFFF_RESERVED 0xFFFF0000L

// One open chunk. For a group (FORM, LIST, CAT, PROP) cn_Type is its own
// type and cn_Size counts the type; for a data chunk cn_Type is the type of
// the FORM or PROP around it. cn_Scan counts the bytes read or written.
struct ContextNode {
    struct MinNode cn_Node;
    LONG cn_ID;
    LONG cn_Type;
    LONG cn_Size;  // IFFSIZE_UNKNOWN while a chunk pushed so is being written
    LONG cn_Scan;
};

struct StoredProperty {
    LONG sp_Size;
    APTR sp_Data;
};

// Items of a collection chunk, the most recently read first.
struct CollectionItem {
    struct CollectionItem* ci_Next;
    LONG ci_Size;
    APTR ci_Data;
};

// A clipboard unit opened for iffparse. cbh_Req may be used for your own
// commands before OpenIFF and after CloseIFF.
struct ClipboardHandle {
    struct IOClipReq cbh_Req;
    struct MsgPort* cbh_CBport;
    struct MsgPort* cbh_SatisfyPort;
};

#define IFFERR_EOF (-1L)      // the outermost group has ended
#define IFFERR_EOC (-2L)      // a chunk is about to be left
#define IFFERR_NOSCOPE (-3L)  // no scope for a property
#define IFFERR_NOMEM (-4L)
#define IFFERR_READ (-5L)
#define IFFERR_WRITE (-6L)
#define IFFERR_SEEK (-7L)
#define IFFERR_MANGLED (-8L)  // sizes or identifiers that cannot be right
#define IFFERR_SYNTAX (-9L)   // chunks where the grammar allows none, or a call out of turn
#define IFFERR_NOTIFF (-10L)  // the stream does not begin with FORM, LIST or CAT
#define IFFERR_NOHOOK (-11L)  // no stream set up with InitIFFasDOS or InitIFFasClip
#define IFF_RETURN2CLIENT (-12L)

#define IFFPARSE_SCAN 0L     // parse up to a stop chunk, a stop-on-exit chunk or the end
#define IFFPARSE_STEP 1L     // return after entering and before leaving every chunk
#define IFFPARSE_RAWSTEP 2L  // as STEP, without storing property or collection chunks

#define IFFSIZE_UNKNOWN (-1L)

#define ID_FORM MAKE_ID('F', 'O', 'R', 'M')
#define ID_LIST MAKE_ID('L', 'I', 'S', 'T')
#define ID_CAT MAKE_ID('C', 'A', 'T', ' ')
#define ID_PROP MAKE_ID('P', 'R', 'O', 'P')
#define ID_NULL MAKE_ID(' ', ' ', ' ', ' ')

// A handle with no stream yet, or null.
struct IFFHandle* AllocIFF(void);
// Frees a handle (closed first when it is still open); null is accepted.
void FreeIFF(struct IFFHandle* iff);
// Makes iff_Stream, a file from dos's Open, the handle's stream.
void InitIFFasDOS(struct IFFHandle* iff);
// Makes iff_Stream, a handle from OpenClipboard, the handle's stream.
void InitIFFasClip(struct IFFHandle* iff);
// Starts reading (IFFF_READ) or writing (IFFF_WRITE) from the stream's
// beginning; 0 or an IFFERR_ code.
LONG OpenIFF(struct IFFHandle* iff, LONG rwMode);
// Ends reading or writing. On a clipboard unit a read is finished, and a
// written clip becomes the unit's clip only when every chunk was closed
// without an error; otherwise the unit keeps the clip it had.
void CloseIFF(struct IFFHandle* iff);

// Opens a clipboard unit for iffparse; null when it cannot.
struct ClipboardHandle* OpenClipboard(LONG unitNumber);
// Closes it; null is accepted.
void CloseClipboard(struct ClipboardHandle* clipHandle);

// Reads on (see IFFPARSE_ modes): 0 when it stopped in a chunk, else
// IFFERR_EOC, IFFERR_EOF or an error. After an error it keeps returning it.
LONG ParseIFF(struct IFFHandle* iff, LONG control);
// Up to numBytes of the current chunk's data (never its pad byte): the count,
// 0 at the chunk's end, or IFFERR_READ when the stream ends early.
LONG ReadChunkBytes(struct IFFHandle* iff, APTR buffer, LONG numBytes);
// Whole records of recordSize bytes: the number of records read.
LONG ReadChunkRecords(struct IFFHandle* iff, APTR buffer, LONG recordSize, LONG numRecords);

// Opens a chunk for writing; type is the form type of a group and ignored
// for a data chunk; size may be IFFSIZE_UNKNOWN. 0 or an IFFERR_ code.
LONG PushChunk(struct IFFHandle* iff, LONG type, LONG id, LONG size);
// Closes the innermost chunk: fills in a size pushed as unknown, writes the
// pad byte after an odd size. A chunk of known size that did not receive
// exactly that many bytes gives IFFERR_MANGLED and stays open.
LONG PopChunk(struct IFFHandle* iff);
// Writes into the current chunk, never beyond a known size: the count
// written, or IFFERR_WRITE.
LONG WriteChunkBytes(struct IFFHandle* iff, CONST_APTR buffer, LONG numBytes);
LONG WriteChunkRecords(struct IFFHandle* iff, CONST_APTR buffer, LONG recordSize, LONG numRecords);

// ParseIFF with IFFPARSE_SCAN stops on entering such a chunk.
LONG StopChunk(struct IFFHandle* iff, LONG type, LONG id);
// The same for pairs of (type, id) in one array.
LONG StopChunks(struct IFFHandle* iff, const LONG* propArray, LONG numPairs);
// ParseIFF with IFFPARSE_SCAN returns IFFERR_EOC before leaving such a chunk.
LONG StopOnExit(struct IFFHandle* iff, LONG type, LONG id);
// Keeps the data of such chunks for FindProp while their scope lasts.
LONG PropChunk(struct IFFHandle* iff, LONG type, LONG id);
LONG PropChunks(struct IFFHandle* iff, const LONG* propArray, LONG numPairs);
// The property valid at the current chunk (a FORM's own beats a LIST's PROP).
struct StoredProperty* FindProp(struct IFFHandle* iff, LONG type, LONG id);
// Keeps every instance of such chunks for FindCollection.
LONG CollectionChunk(struct IFFHandle* iff, LONG type, LONG id);
struct CollectionItem* FindCollection(struct IFFHandle* iff, LONG type, LONG id);

// The innermost open chunk, or null.
struct ContextNode* CurrentChunk(const struct IFFHandle* iff);
// The chunk around contextNode, or null.
struct ContextNode* ParentChunk(const struct ContextNode* contextNode);

// An identifier of four printable characters without leading spaces.
LONG GoodID(LONG id);
// A form type: upper-case letters and digits, then trailing spaces, naming
// no group.
LONG GoodType(LONG type);
// Writes the four characters of id and a terminator into buffer (5 bytes).
STRPTR IDtoStr(LONG id, STRPTR buffer);
