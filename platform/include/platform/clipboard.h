// clipboard.device: 256 units, each holding one clip, kept as the file named
// by the unit number in the host directory of CLIPS:. Open a unit with
// OpenDevice("clipboard.device", unit, request, 0) and run the commands with
// DoIO.
#pragma once

#include "platform/exec.h"

// Commands beyond exec's CMD_READ (2), CMD_WRITE (3) and CMD_UPDATE (4).
#define CBD_POST 9             // announce a clip written only when a reader asks
#define CBD_CURRENTREADID 10   // io_ClipID = id of the clip a read starting now gets
#define CBD_CURRENTWRITEID 11  // io_ClipID = newest id handed out on the unit

// io_Error values of this device besides exec's IOERR_ codes.
#define CBERR_OBSOLETEID 1  // the request carries the id of a clip no longer being read or written
// The host file system refused to read or store a clip (disk full, no
// permission). Negative so that callers count it as a failure; the values
// are those of the IFF stream read and write errors. A failed CMD_WRITE or
// CMD_UPDATE leaves the host's reason in errno.
#define CBERR_READFAILED (-5)
#define CBERR_WRITEFAILED (-6)

#define PRIMARY_CLIP 0

struct IOClipReq {
    struct Message io_Message;
    struct Device* io_Device;
    struct Unit* io_Unit;
    UWORD io_Command;
    UBYTE io_Flags;
    BYTE io_Error;
    ULONG io_Actual;  // bytes the last read or write moved
    ULONG io_Length;  // bytes asked for
    APTR io_Data;     // buffer (null on CMD_READ skips); the satisfy port for CBD_POST
    ULONG io_Offset;  // position in the clip; advanced by io_Actual
    LONG io_ClipID;   // 0 starts a new clip; receives the clip's id
};

// Sent to a poster's port when a reader asks for its posted clip. It belongs
// to the device: take it off the port, do not reply to it.
struct SatisfyMsg {
    struct Message sm_Msg;
    UWORD sm_Unit;
    LONG sm_ClipID;
};

// Not in the original device: keeps a history in consecutive units. Moves
// the clips of units unit .. unit+count-2 up one unit each, by renames under
// the device's lock; the clip of unit+count-1 (or of unit 255) is dropped
// and unit is left empty for the next clip. Every unit changed gets a new
// clip id. TRUE on success; count below 2 changes nothing.
BOOL ShiftClipUnits(ULONG unit, ULONG count);
