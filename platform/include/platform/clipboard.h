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

// Not in the original device: a history in consecutive units. With a
// history of n units from CLIPUNIT, every new clip stored in CLIPUNIT first
// moves the clips of CLIPUNIT..CLIPUNIT+n-2 up one unit (the clip of the last
// history unit is dropped), in one step with the store: a reader sees the
// units before or after it, never a clip in two units or in none. A clip
// identical to CLIPUNIT's moves nothing; one identical to an older entry
// moves that entry to CLIPUNIT instead (the units between it and CLIPUNIT one
// up), unless the REPEATS tool type is ADD. The setting is the CLIPUNIT,
// HISTORY and REPEATS tool types of PROGDIR:vorbix-bridge.info (HISTORY 20
// when the icon names none); without that icon there is no history.
struct ClipHistory {
    ULONG ch_Unit;    // CLIPUNIT
    ULONG ch_Length;  // the units of the history from ch_Unit on; 0: none
    ULONG ch_Asked;   // the HISTORY the icon asks for
    BOOL ch_Refused;  // that range reaches past unit 255, so there is no history
    // The dos error of an icon that is there but does not read (damaged, or
    // edited as text), so that there is no history; 0 otherwise.
    LONG ch_IconError;
};
void GetClipHistory(struct ClipHistory* history);

// How ChangeClipHistory left the units, and why it refused.
#define CHC_DONE 0       // changed
#define CHC_NOROOM 1     // too few free units above the new range for the kept clips in it
#define CHC_NOTSTORED 2  // the store call failed; kept clips already moved stay where they went
#define CHC_UNUSABLE 3   // the device's lock or a move failed
struct ClipHistoryChange {
    UBYTE chc_Problem;    // CHC_*
    UWORD chc_Moved;      // kept clips moved out of the new range (or to move, with CHC_NOROOM)
    UBYTE chc_From[256];  // their units
    UBYTE chc_To[256];    // where they went
    UWORD chc_Free;       // with CHC_NOROOM: the units free above the new range
    UWORD chc_Removed;    // copies of the old history beyond the new range, removed
};
// Changes the history's range to length units from unit, as one step under
// the device's lock, so that no copy is stored in between: the clips in
// units the new range takes over from outside the old one are kept clips
// and move to the free units above the new range first (refused, nothing
// changed, when too few are free); then store(data) writes the new setting;
// then the old range's units beyond the new one are history copies and are
// removed. FALSE when refused or failed; change says what happened.
BOOL ChangeClipHistory(ULONG unit, ULONG length, BOOL (*store)(APTR data), APTR data, struct ClipHistoryChange* change);

// The moves below are each one step under the device's lock, like the
// history's own; every unit they change gets a new clip id.

// The clip of unit from becomes the clip of unit first; the clips of
// first..from-1 move one unit up. FALSE (nothing moved) when from holds no
// clip or from is not above first.
BOOL RotateClipUnits(ULONG first, ULONG from);
// Moves the clip of unit to target, which must hold no clip and lie outside
// unit..last, and closes the gap: the clips of unit+1..last move one unit
// down. FALSE (nothing moved) otherwise.
BOOL MoveClipUnit(ULONG unit, ULONG target, ULONG last);
// Removes the unit's clip file (a unit without a file holds no clip) and
// closes the gap: the clips of unit+1..last move one unit down.
BOOL RemoveClipUnit(ULONG unit, ULONG last);
// Whether the unit's clip came there by one of these moves or by the
// history's, rather than as a new clip.
BOOL ClipUnitMoved(ULONG unit);
// Makes the request's next CMD_UPDATE put its clip into the history at the
// request's unit, which must lie in the history above CLIPUNIT: the clips
// from that unit on move up one unit first, as for a new clip in CLIPUNIT.
// When the unit still holds the clip replaceId (not 0), that clip is
// replaced instead and nothing moves. The update fails (nothing changed)
// when the unit lies outside that part of the history.
void InsertNextClip(struct IOClipReq* request, LONG replaceId);
// The clip the request is writing (its CMD_WRITEs since the last
// CMD_UPDATE), read back and cut short before its update, so that a writer
// can rework it in place instead of keeping a second copy elsewhere.
// ReadWrittenClip gives the count read (0 past its end), -1 when the
// request writes no clip or the host refused; CutWrittenClip FALSE then.
LONG ReadWrittenClip(struct IOClipReq* request, APTR data, ULONG length, ULONG offset);
BOOL CutWrittenClip(struct IOClipReq* request, ULONG length);
