// clipboard.device's test hooks: a record of the commands it ran, a shorter
// wait for posters, failing storage, and a crash in the middle of a move.
#pragma once

#include "platform/types.h"

#include <vector>

struct Testing_ClipCommand {
    UWORD command;
    ULONG unit;
    ULONG length;
    ULONG offset;  // io_Offset when the command arrived
};

// Starts (TRUE) or stops recording the commands the device runs in this
// process; starting clears the record.
void Testing_RecordClipCommands(BOOL on);
// The commands recorded since recording began, oldest first.
std::vector<Testing_ClipCommand> Testing_ClipCommands();
// How long a reader waits for a poster to write its posted clip (10 s
// unless set).
void Testing_SetClipPostTimeout(ULONG milliseconds);
// Makes every CMD_WRITE and the storing of clips fail (TRUE), as on a full
// disk.
void Testing_FailClipStorage(BOOL on);
// Makes this process kill itself (SIGKILL) after that many renames of its
// next move of clips between units (0: never), as a crash half-way would.
void Testing_InterruptClipMoves(ULONG renames);
// Undoes every clipboard hook.
void Testing_ResetClipboard();
