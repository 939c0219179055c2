// Viewing and editing clips with the viewers and editors of the settings:
// the command lines, the temporary file that text clips are handed over in,
// and the "_View Clip" action.
#pragma once

#include <platform/types.h>

#include <cstddef>

// Runs a command line and waits for it; a result other than 0 is reported
// to the user. Returns the command's result.
LONG RunMyCommand(const char* commandLine);
// Starts a command line without waiting for it, so that the window stays in
// use beside it; one that cannot be started is reported alike. 0 when started.
LONG RunMyCommandBeside(const char* commandLine);

// Runs "command path" like RunMyCommand, the path quoted as one argument
// (quoted not 0) or as it stands (the temporary file's fixed name). A line
// that does not fit is not run and is reported alike; answers -1 then.
LONG RunCommandOn(const char* command, const char* path, BOOL quoted);

// Writes "command path" into output (size bytes), the path as one quoted
// AmigaDOS argument: '*', '"', line feeds and escapes inside it are written
// as '*' escapes, so nothing in it can end the argument. FALSE when the
// line does not fit.
BOOL FormatCommandLine(char* output, size_t size, const char* command, const char* path);

// Writes length bytes of data into the temporary file and shows it with the
// text viewer.
void DisplayText(const UBYTE* data, ULONG length);

// Shows the current clip with the image viewer (image flag not 0) or the
// text viewer: 1 without a current clip, 205 when the unit cannot be opened
// or read, else 0.
LONG ViewClip(LONG imageFlag);

// Writes the text of a unit's clip into a file as plain UTF-8 text; a
// failure is reported. 0, or FTXTToFile's negative code.
LONG callTranslateToFile(LONG unit, const char* path);

// The text editor on a plain-text copy of the unit's clip; the image editor
// on the clip's file. Both answer 1.
LONG CBTextEdit(LONG unit, const char* clipPath);
LONG CBImageEdit(LONG unit, const char* clipPath);
// How the last of them ended: 0, or the failure it reported (the editor's
// result, or the text conversion's code).
extern LONG EditorResult;

// Handler of the "_View Clip" button and the key V; answers 1.
LONG ViewClipClicked(LONG code);
