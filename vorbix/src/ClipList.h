// The clip list: the rows of the clip directory, the current clip chosen by
// a click on a row, the header of a clip read from its unit or its file, and
// the displays beside the list that show the current clip.
#pragma once

#include <platform/types.h>

#include <cstddef>

// Fills the rows from the clip directory (CLIPPATH): 0, 204 when the
// directory cannot be locked, 103 without memory for the directory entry.
LONG MakeClipList(void);
// Empties all 256 rows.
void KillClipList(void);
// MakeClipList, and a message when the clip directory does not exist or
// cannot be read; MakeClipList's result.
LONG ListClipDirectory(void);
// While the list shows the clip directory, a watch on it gives a signal when
// its files change; ClipsChanged then lists them again, the current clip's
// row still selected. ClipWatchSignals is that signal's mask (0: no watch).
ULONG ClipWatchSignals(void);
LONG ClipsChanged(void);
void EndClipWatch(void);
// Makes the first row the current clip, as at start-up and after an update:
// as a click would, but an empty first row is no mistake and says nothing.
void ChooseFirstClip(void);

// The decimal text of a number in a buffer that the next call overwrites.
char* Int2ASCII(LONG number);

// Joins a directory and a file name into output (size bytes): a name that
// holds ':' or '/' is a path already; an empty directory leaves the name
// alone, a path relative to the current directory.
void formatFile_Path(char* output, size_t size, const char* directory, const char* name);

// Reads the first 16 bytes of a unit and shows its clip's size and type: 0,
// or 205 when the unit cannot be opened.
LONG GetClipSizeType(LONG unit);
// The same from the first 16 bytes of a file: 0 when something was read,
// -5 when the file cannot be opened, -1 when nothing could be read.
LONG GetFileSizeType(const char* path);

// Gadget handlers: a click on a row of the clip list, and the
// "_Update Clip List" button. Both answer 1.
LONG ClipLVClicked(LONG row);
LONG UpdateBtClicked(LONG code);

// The displays of the current clip. Each keeps its own copy of the text, so
// a shared buffer written later cannot change what it shows.
void ShowClipNumber(LONG number);
void ShowClipName(const char* path);
void ShowClipType(LONG type);
void ShowClipSize(ULONG size);
void ShowStatus(const char* text);
// Empties the path, type and size displays.
void ClearClipDisplays(void);
