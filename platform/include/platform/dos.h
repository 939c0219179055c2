// dos: AmigaDOS paths, files, locks and directory listing, the program's name
// and directory, and the shell runner, on the Linux file system. "NAME:rest"
// resolves through the assign table to a host directory, a path starting with
// "/" is a host absolute path, anything else is relative to the current
// directory; in AmigaDOS paths an empty component means "up one level".
#pragma once

#include "platform/tagcall.h"
#include "platform/types.h"
#include "platform/utility.h"

// A handle to a lock or an open file; null (0) means none.
struct DosHandle;
typedef struct DosHandle* BPTR;
#define ZERO ((BPTR)0)

// ---- Return codes and errors ------------------------------------------------
#define RETURN_OK 0
#define RETURN_WARN 5
#define RETURN_ERROR 10
#define RETURN_FAIL 20

#define ERROR_NO_FREE_STORE 103
#define ERROR_BAD_TEMPLATE 114
#define ERROR_BAD_NUMBER 115
#define ERROR_REQUIRED_ARG_MISSING 116
#define ERROR_TOO_MANY_ARGS 118
#define ERROR_UNMATCHED_QUOTES 119
#define ERROR_LINE_TOO_LONG 120
#define ERROR_FILE_NOT_OBJECT 121
#define ERROR_INVALID_RESIDENT_LIBRARY 122
#define ERROR_OBJECT_IN_USE 202
#define ERROR_OBJECT_EXISTS 203
#define ERROR_DIR_NOT_FOUND 204
#define ERROR_OBJECT_NOT_FOUND 205
#define ERROR_OBJECT_TOO_LARGE 207
#define ERROR_ACTION_NOT_KNOWN 209
#define ERROR_INVALID_COMPONENT_NAME 210
#define ERROR_INVALID_LOCK 211
#define ERROR_OBJECT_WRONG_TYPE 212
#define ERROR_DISK_NOT_VALIDATED 213
#define ERROR_DISK_WRITE_PROTECTED 214
#define ERROR_DIRECTORY_NOT_EMPTY 216
#define ERROR_TOO_MANY_LEVELS 217
#define ERROR_DEVICE_NOT_MOUNTED 218
#define ERROR_SEEK_ERROR 219
#define ERROR_DISK_FULL 221
#define ERROR_DELETE_PROTECTED 222
#define ERROR_WRITE_PROTECTED 223
#define ERROR_READ_PROTECTED 224
#define ERROR_NOT_A_DOS_DISK 225
#define ERROR_NO_DISK 226
#define ERROR_NO_MORE_ENTRIES 232
#define ERROR_BUFFER_OVERFLOW 303

// The calling task's last dos error (0 when the last call succeeded).
LONG IoErr(void);
// Sets the calling task's dos error; returns the previous one.
LONG SetIoErr(LONG code);

// ---- Files --------------------------------------------------------------------
#define MODE_OLDFILE 1005    // an existing file, for reading and writing
#define MODE_NEWFILE 1006    // a new or emptied file
#define MODE_READWRITE 1004  // an existing file, or a new one when there is none

#define OFFSET_BEGINNING (-1)
#define OFFSET_CURRENT 0
#define OFFSET_END 1

// Opens a file; null on failure (IoErr says why). Files made in a directory
// Vorbix owns are private to the user (0600).
BPTR Open(CONST_STRPTR name, LONG accessMode);
// Closes a file handle; null is accepted. FALSE when pending data was lost.
LONG Close(BPTR file);
// Reads up to length bytes; the count, 0 at the end, -1 on error.
LONG Read(BPTR file, APTR buffer, LONG length);
// Writes length bytes; the count, or -1 on error.
LONG Write(BPTR file, CONST_APTR buffer, LONG length);
// Moves the position; returns the old one, or -1 (position unchanged) for a
// place before the start or past the end.
LONG Seek(BPTR file, LONG position, LONG mode);
// Nothing is buffered on our side; TRUE for a valid handle.
LONG Flush(BPTR file);
// Deletes a file or an empty directory; FALSE on failure (IoErr says why).
LONG DeleteFile(CONST_STRPTR name);

// ---- Locks and directories ------------------------------------------------------
#define SHARED_LOCK (-2)
#define ACCESS_READ SHARED_LOCK
#define EXCLUSIVE_LOCK (-1)
#define ACCESS_WRITE EXCLUSIVE_LOCK

#define ST_ROOT 1
#define ST_USERDIR 2
#define ST_SOFTLINK 3
#define ST_LINKDIR 4
#define ST_FILE (-3)
#define ST_LINKFILE (-4)
#define ST_PIPEFILE (-5)

// Protection bits: FIBF_READ..FIBF_DELETE set means that action is forbidden.
#define FIBF_DELETE (1L << 0)
#define FIBF_EXECUTE (1L << 1)
#define FIBF_WRITE (1L << 2)
#define FIBF_READ (1L << 3)

struct DateStamp {
    LONG ds_Days;    // days since 1 January 1978
    LONG ds_Minute;  // minutes since midnight
    LONG ds_Tick;    // fiftieths of a second in the minute
};

struct FileInfoBlock {
    LONG fib_DiskKey;
    LONG fib_DirEntryType;  // > 0 directory, < 0 file
    char fib_FileName[108];
    LONG fib_Protection;
    LONG fib_EntryType;
    LONG fib_Size;
    LONG fib_NumBlocks;
    struct DateStamp fib_Date;
    char fib_Comment[80];
    UWORD fib_OwnerUID;
    UWORD fib_OwnerGID;
    char fib_Reserved[32];
};

// A lock on an existing file or directory; null on failure (IoErr says why).
BPTR Lock(CONST_STRPTR name, LONG accessMode);
// Releases a lock; null is accepted.
void UnLock(BPTR lock);
// A second lock on the same object; null for a null lock.
BPTR DupLock(BPTR lock);
// Describes the locked object itself, and starts a listing of a directory.
LONG Examine(BPTR lock, struct FileInfoBlock* fib);
// The next entry of the directory (any order; "." and ".." are never listed);
// FALSE with IoErr ERROR_NO_MORE_ENTRIES after the last one.
LONG ExNext(BPTR lock, struct FileInfoBlock* fib);
// Writes the full path of the locked object (a host path) into buffer;
// FALSE when it does not fit.
LONG NameFromLock(BPTR lock, STRPTR buffer, LONG length);
// How two locks relate: LOCK_SAME when they are on one object (also through
// different names or links), LOCK_SAME_VOLUME when on one file system,
// LOCK_DIFFERENT otherwise or when either is not a valid lock.
LONG SameLock(BPTR lock1, BPTR lock2);
#define LOCK_SAME 0
#define LOCK_SAME_VOLUME 1
#define LOCK_DIFFERENT (-1)
// Makes lock the current directory, against which relative paths resolve;
// returns the previous one (null: the directory the process started in).
// The caller keeps owning both locks.
BPTR CurrentDir(BPTR lock);

#define DOS_FIB 2

// A cleared FileInfoBlock for DOS_FIB, or null.
APTR AllocDosObject(ULONG type, const struct TagItem* tags);
void FreeDosObject(ULONG type, APTR object);

// ---- Path parts -----------------------------------------------------------------
// The name after the last '/' or ':' (the whole path when there is none).
STRPTR FilePart(CONST_STRPTR path);
// Where the directory part of the path ends: cutting there leaves it.
STRPTR PathPart(CONST_STRPTR path);
// Appends a name to a path in a buffer of size bytes, with the AmigaDOS rules
// for names holding ':' or leading '/'; FALSE (buffer unchanged) when the
// result does not fit.
BOOL AddPart(STRPTR dirname, CONST_STRPTR filename, ULONG size);

// ---- The program --------------------------------------------------------------
// The directory the program keeps its icon and settings in (PROGDIR:), created
// on first use; a lock owned by dos, not to be unlocked. Null when it cannot
// be made.
BPTR GetProgramDir(void);
// Copies the program's name into buffer; FALSE when there is none or it had to
// be cut.
BOOL GetProgramName(STRPTR buffer, LONG length);
BOOL SetProgramName(CONST_STRPTR name);
// For main: takes the program's name from argv[0] (its file part).
void SetupProgramFromArgument(CONST_STRPTR argument0);

// ---- Notification of changes ----------------------------------------------------
// StartNotify watches a file, or a drawer and the entries in it (created,
// written, renamed or deleted), and with NRF_SEND_SIGNAL signals nr_Task
// with signal nr_SignalNum after each change; changes coming close together
// may give one signal. EndNotify stops it; call it before the request goes.
#define NRF_SEND_SIGNAL 2
struct NotifyRequest {
    CONST_STRPTR nr_Name;  // the file or drawer, an Amiga path
    ULONG nr_UserData;
    ULONG nr_Flags;        // NRF_SEND_SIGNAL
    struct Task* nr_Task;  // the task signalled (null: the caller)
    UBYTE nr_SignalNum;
    APTR nr_Watch;  // ours while the notification runs
};
// FALSE, with IoErr set, when the path does not resolve or cannot be watched.
BOOL StartNotify(struct NotifyRequest* request);
void EndNotify(struct NotifyRequest* request);

// ---- The shell ------------------------------------------------------------------
#define SYS_Dummy (TAG_USER + 32)
#define SYS_Input (SYS_Dummy + 1)      // file handle for the command's standard input
#define SYS_Output (SYS_Dummy + 2)     // file handle for its standard output
#define SYS_Asynch (SYS_Dummy + 3)     // TRUE: do not wait; the handles are closed for you
#define SYS_UserShell (SYS_Dummy + 4)  // accepted, no effect: there is one shell
#define NP_Dummy (TAG_USER + 1000)

// Runs one command line: AmigaDOS quoting; built-ins (delete), the command
// aliases (MultiView, Ed ...), else a host program by path or on PATH;
// arguments naming paths on a known assign become host paths. No host shell
// is involved. Waits and returns the command's return code; RETURN_FAIL for
// an unknown command; -1 when the command cannot be started.
LONG SystemTagList(CONST_STRPTR command, const struct TagItem* tags);

// Our own addition, for the message about a command that could not be run:
// when the line's command is an alias of a host program that is not
// installed (PPaint:PPaint and grafx2), copies that program's name and the
// Debian package that brings it into the buffers and returns TRUE.
BOOL MissingCommandProgram(CONST_STRPTR commandLine, STRPTR program, LONG programSize, STRPTR package,
                           LONG packageSize);

// SystemTagList with the tags as arguments: tag, value, ..., TAG_DONE.
template <typename... Values>
LONG SystemTags(CONST_STRPTR command, Values... values)
{
    auto tags = platform::TagListOf(values...);
    return SystemTagList(command, tags.data());
}
