// exec's test hooks: failing allocations, missing or older libraries.
#pragma once

#include "platform/types.h"

// The nth AllocVec/AllocMem from now fails (1 = the next one); 0 disarms.
void Testing_FailAllocation(ULONG nth);
// Makes OpenLibrary fail for that library, as if it were not installed.
void Testing_RemoveLibrary(CONST_STRPTR name);
// Makes OpenLibrary see that version of the library instead of its own.
void Testing_SetLibraryVersion(CONST_STRPTR name, UWORD version);
// Blocks from AllocVec/AllocMem not yet freed, for leak checks.
long Testing_OutstandingAllocations();
// The largest size asked of AllocVec/AllocMem since the last Testing_ResetExec.
ULONG Testing_LargestAllocation();
// Libraries opened and not yet closed, for leak checks.
long Testing_OpenLibraryCount();
// Undoes every exec hook.
void Testing_ResetExec();
