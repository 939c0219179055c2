// ClipFuncs: clipboard transfer. Opens clipboard units, writes and reads text
// clips (FORM FTXT with CHRS chunks), copies IFF files into units and units
// into files byte for byte, and converts plain files into text clips and
// back. Negative results lie in the range of the IFF error texts CBErrMsgs.
#pragma once

#include <platform/clipboard.h>
#include <platform/types.h>

// The texts of the IFF error codes -1 to -12: entry i is code -(i + 1).
extern const char* CBErrMsgs[12];

// ---- Unit I/O ----------------------------------------------------------------
// A handle on unit 0 to 255 (the number compared as unsigned), or null.
struct IOClipReq* CBOpen(LONG unit);
// Closes the unit and deletes the handle and its port; null is accepted.
void CBClose(struct IOClipReq* handle);

// Writes text (null counts as empty) as a new FORM FTXT clip and updates the
// unit: 1 when the update succeeded, 0 otherwise.
LONG CBWriteFTXT(struct IOClipReq* handle, const char* text);
// Writes "FORM", the FORM size, "FTXT", "CHRS" and length: 0, or -1 to -5
// naming the first word that failed.
LONG WriteFTXTHeader(struct IOClipReq* handle, LONG length);
// Ends a write: 1 when the update reported no error, 0 otherwise (and for null).
LONG CBUpdate(struct IOClipReq* handle);

// Starts a read: 1 when the clip begins "FORM", size, "FTXT" (the read stays
// open at offset 12), else 0 with the read finished.
LONG CBQueryFTXT(struct IOClipReq* handle);
// Reads a big-endian 32-bit number: 1 when all 4 bytes came without error.
LONG ReadLong(struct IOClipReq* handle, ULONG* destination);
// The data of the next CHRS chunk as a data block, or null (the read is then
// finished). The block holds the chunk's bytes and its pad byte, with no
// length of its own: CBReadCHRSLength also gives the text's length, which is
// shorter than the chunk's size when the clip ends early.
UBYTE* CBReadCHRS(struct IOClipReq* handle);
UBYTE* CBReadCHRSLength(struct IOClipReq* handle, ULONG* length);
// The next bytes of the clip, up to size made even, in a cleared block of
// even length, or null. The block is only as large as what the clip still
// holds (io_Actual bytes, 0 when it had no more), never as large as a size
// the clip does not have.
UBYTE* FillCBData(struct IOClipReq* handle, ULONG size);
// Frees a data block; null is accepted.
void CBFreeBuf(UBYTE* block);
// Reads to the end of the clip unless the last read already returned 0
// bytes, so that the device counts the read as done.
void CBReadDone(struct IOClipReq* handle);

// The device's current write and read identifiers (io_ClipID is overwritten).
LONG FindCurrentWriteID(struct IOClipReq* handle);
LONG FindCurrentReadID(struct IOClipReq* handle);

// The text of an IFF error code -12 to -1; "Unknown error." for any other.
const char* CBGetIFFError(LONG code);

// ---- File and clip copying ------------------------------------------------------
// Copies an IFF FTXT (first chunk CHRS) or ILBM file into a unit byte for
// byte: -5 the file cannot be read, -6 the unit cannot be opened, -10 not
// such a file (the unit unchanged), else the update's io_Error (0 success).
LONG FTXTFileToClip(const char* path, LONG unit);
LONG ILBMFileToClip(const char* path, LONG unit);
// Copies the unit's clip into a file: 0, -1 the file cannot be made, -2 the
// unit cannot be opened or read, -3 a write to the file failed.
LONG ClipToFile(LONG unit, const char* path);

// ---- Text conversion ---------------------------------------------------------
// Wraps the whole file as the text of a new FORM FTXT clip (a unit outside 0
// to 255 means unit 0): 0, or -2 to -7 or an IFF error code.
LONG FileToFTXT(LONG unit, const char* path);
// Writes the text of every CHRS chunk of every FTXT form of the unit's clip
// into the file: 0, or -2, -3, -4, -7 or an IFF error code.
LONG FTXTToFile(LONG unit, const char* path);
// Posts text to the unit and waits until a reader wants it (then writes it)
// or the break signal comes (then writes it unless another clip followed):
// 0, -1 null text, -2 no port, -3 the unit cannot be opened, -4 the write failed.
LONG PostFTXTClip(LONG unit, const char* text);
