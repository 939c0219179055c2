// The clip list: one row per file of the clip directory, the current clip
// made from a clicked row, and the size and type of a clip read from the
// first 16 bytes of its unit or of its file.
#include "ClipList.h"

#include "ClipFuncs.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"

#include <Quorvel.h>
#include <platform/clipboard.h>
#include <platform/dos.h>

#include <clip/Units.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { CLIP_HEADER_SIZE = 16, CLIP_SUMMARY_SIZE = 64 * 1024 };

const ULONG ID_FORM = MAKE_ID('F', 'O', 'R', 'M');
const ULONG ID_FTXT = MAKE_ID('F', 'T', 'X', 'T');

// Int2ASCII's buffer; it holds any 32-bit number.
char I2A[ITOA_BUFFER_SIZE];

// What the text displays show; see ShowClipName.
char ClipNameText[CLIPNAME_SIZE];
char ClipSizeText[ITOA_BUFFER_SIZE];
char StatusText[ERRMSG_SIZE];

// Row row of the clip list, or null when there is no such row.
char* ClipRow(LONG row)
{
    if (!ClipsLvm || row < 0 || row >= ClipsLvm->lvm_Count)
        return nullptr;
    return ClipsLvm->lvm_Names + row * ClipsLvm->lvm_Width;
}

void ShowText(LONG gadget, const char* text)
{
    if (DBCGadgets[gadget])
        GT_SetGadgetAttrs(DBCGadgets[gadget], DBCWnd, nullptr, GTTX_Text, text, TAG_DONE);
}

void ShowClipRows(void)
{
    if (DBCGadgets[DBC_ClipList])
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Labels, &ClipsList, GTLV_ShowSelected,
                          DBCGadgets[DBC_ClipName], GTLV_Selected, 0, TAG_DONE);
}

// A listed name must fit a row and name the file it was listed as: a name
// holding ':' would be read as a path elsewhere.
BOOL IsListableName(const char* name) { return StringLength(name) < LV_ROW_WIDTH && FindChar(name, ':') < 0; }

ULONG BigEndianWord(const UBYTE* bytes)
{
    return (ULONG)bytes[0] << 24 | (ULONG)bytes[1] << 16 | (ULONG)bytes[2] << 8 | (ULONG)bytes[3];
}

// Takes the type and size of an IFF header; anything else changes nothing.
void TakeIFFHeader(const UBYTE header[CLIP_HEADER_SIZE])
{
    if (BigEndianWord(header) != ID_FORM)
        return;
    CurrentClipType = BigEndianWord(header + 8) == ID_FTXT ? 0 : 1;
    ShowClipType(CurrentClipType);
    CurrentClipSize = BigEndianWord(header + 4);
    ShowClipSize(CurrentClipSize);
}

// A clip that could not be read counts as an empty text clip.
void TakeEmptyClip(const char* status)
{
    CurrentClipType = 0;
    ShowClipType(0);
    CurrentClipSize = 0;
    ShowClipSize(0);
    ShowStatus(status);
}

// Makes the clip of unit unit, whose file has path path, the current clip.
void MakeCurrentClip(LONG unit, const char* path)
{
    CurrentClipNum = unit;
    StringNCopy(CurrentClipName, path, CLIPNAME_SIZE - 1);
}

// Why the last MakeClipList could not lock the clip directory.
LONG ClipDirectoryError = 0;

// The watch on the clip directory that keeps the list current, and the
// signal it gives; -1: none.
struct NotifyRequest ClipsNotify = {};
BYTE ClipsSignal = -1;

void StartClipWatch(void)
{
    EndClipWatch();
    ClipsSignal = AllocSignal(-1);
    if (ClipsSignal < 0)
        return;
    ClipsNotify.nr_Name = TTClipPath;
    ClipsNotify.nr_Flags = NRF_SEND_SIGNAL;
    ClipsNotify.nr_SignalNum = (UBYTE)ClipsSignal;
    if (!StartNotify(&ClipsNotify))
        EndClipWatch();
}

// The row that lists the current clip's file, or ~0 (none).
ULONG RowOfCurrentClip(void)
{
    const char* name = FilePart(CurrentClipName);
    for (LONG row = 0; name && *name && row < CLIPS_ROWS; ++row)
        if (const char* text = ClipRow(row); text && StringComp(text, name) == 0)
            return (ULONG)row;
    return ~(ULONG)0;
}

// An empty row stands for unit 0; only a click on it is the user's mistake
// and is told so.
void TakeEmptyRow(BOOL clicked)
{
    if (clicked)
        UserInfo(CMsg(MSG_EMPTY_SLOT, "You Clicked on an EMPTY slot, using default of 0!"),
                 CMsg(MSG_TITLE_USER, "User ERROR:"));
    formatFile_Path(ErrMsg, sizeof ErrMsg, TTClipPath, "0");
    MakeCurrentClip(0, ErrMsg);
    GetClipSizeType(0);
    ShowClipName(CurrentClipName);
}

// A copy of files or of HTML says so in the status line: "3 files: a, b,
// c" after a file sign, or the HTML's first line after its mark. The Clip
// Type field keeps saying FTXT for both.
void ShowClipSummary(LONG unit)
{
    std::string error;
    const std::optional<clip::UnitClip> start = clip::ReadUnitStart((int)unit, CLIP_SUMMARY_SIZE, error);
    if (!start)
        return;
    const clip::ClipDescription description = clip::DescribeClip(start->bytes);
    if (description.nature != clip::ClipNature::Files && description.nature != clip::ClipNature::Html)
        return;
    std::snprintf(ErrMsg, sizeof ErrMsg, "%.*s%.*s  %s", (int)description.sign.size(), description.sign.data(),
                  (int)description.mark.size(), description.mark.data(), description.line.c_str());
    ShowStatus(ErrMsg);
}

// The unit of a row's file, made the current clip.
LONG TakeRow(const char* name)
{
    formatFile_Path(ErrMsg, sizeof ErrMsg, TTClipPath, name);
    LONG unit = (LONG)(std::strtoul(FilePart(ErrMsg), nullptr, 10) & 0xFF);
    MakeCurrentClip(unit, ErrMsg);
    ShowClipName(CurrentClipName);
    GetClipSizeType(unit);
    ShowClipSummary(unit);
    return unit;
}

}  // namespace

char* Int2ASCII(LONG number)
{
    itoa(number, I2A);
    return I2A;
}

void ShowClipNumber(LONG number)
{
    if (DBCGadgets[DBC_ClipNumber])
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipNumber], DBCWnd, nullptr, GTNM_Number, number, TAG_DONE);
}

// The text displays keep a pointer to their text, as on the original
// system, so each is given a buffer of its own that only it uses.
void ShowClipName(const char* path)
{
    StringNCopy(ClipNameText, path, CLIPNAME_SIZE - 1);
    ShowText(DBC_ClipName, ClipNameText);
}

void ShowClipType(LONG type) { ShowText(DBC_ClipType, type ? "ILBM" : "FTXT"); }

// The FORM size is unsigned; shown as such it never turns negative.
void ShowClipSize(ULONG size)
{
    std::snprintf(ClipSizeText, sizeof ClipSizeText, "%lu", (unsigned long)size);
    ShowText(DBC_ClipSize, ClipSizeText);
}

void ShowStatus(const char* text)
{
    StringNCopy(StatusText, text, ERRMSG_SIZE - 1);
    SetStatus(StatusText);
}

void ClearClipDisplays(void)
{
    ShowClipName("");
    ShowText(DBC_ClipType, "");
    ClipSizeText[0] = '\0';
    ShowText(DBC_ClipSize, ClipSizeText);
}

void KillClipList(void)
{
    HideListFromView(DBCGadgets[DBC_ClipList], DBCWnd);
    for (LONG row = 0; row < CLIPS_ROWS; ++row)
        if (char* text = ClipRow(row))
            text[0] = '\0';
    ShowClipRows();
}

// Whether a row's name comes before another's: unit numbers first, by
// number, then other names by their characters.
BOOL ListsBefore(const char* name, const char* other)
{
    const BOOL number = name[0] && std::strspn(name, "0123456789") == std::strlen(name);
    const BOOL otherNumber = other[0] && std::strspn(other, "0123456789") == std::strlen(other);
    if (number != otherNumber)
        return number;
    if (number && std::strlen(name) != std::strlen(other))
        return std::strlen(name) < std::strlen(other);
    return std::strcmp(name, other) < 0;
}

// Puts name into the first count rows at its place in number order; when
// they are all taken, the last row's name drops out. The count of rows used.
LONG InsertClipRow(const char* name, LONG count)
{
    LONG place = 0;
    while (place < count && !ListsBefore(name, ClipRow(place)))
        ++place;
    if (place >= CLIPS_ROWS || !ClipRow(place))
        return count;
    const LONG last = count < CLIPS_ROWS ? count : CLIPS_ROWS - 1;
    for (LONG row = last; row > place; --row)
        if (ClipRow(row))
            StringCopy(ClipRow(row), ClipRow(row - 1));
    StringCopy(ClipRow(place), name);
    return count < CLIPS_ROWS ? count + 1 : count;
}

// The listed entries fill the rows in unit number order (the host lists a
// directory in an order of its own); a directory, a FIFO, socket or device
// (reading one could wait forever), or a file whose name cannot be shown
// whole or used as a name, is left out.
LONG MakeClipList(void)
{
    BPTR lock = Lock(TTClipPath, ACCESS_READ);
    if (!lock) {
        ClipDirectoryError = IoErr();
        KillClipList();
        return 204;
    }
    auto* fib = static_cast<struct FileInfoBlock*>(AllocDosObject(DOS_FIB, nullptr));
    if (!fib) {
        UnLock(lock);
        KillClipList();
        return 103;
    }
    HideListFromView(DBCGadgets[DBC_ClipList], DBCWnd);
    for (LONG row = 0; row < CLIPS_ROWS; ++row)
        if (char* text = ClipRow(row))
            text[0] = '\0';
    if (Examine(lock, fib)) {
        LONG count = 0;
        while (ExNext(lock, fib))
            if (fib->fib_DirEntryType == ST_FILE && IsListableName(fib->fib_FileName))
                count = InsertClipRow(fib->fib_FileName, count);
    }
    ShowClipRows();
    FreeDosObject(DOS_FIB, fib);
    UnLock(lock);
    return 0;
}

void formatFile_Path(char* output, size_t size, const char* directory, const char* name)
{
    if (!output || size == 0)
        return;
    LONG length = StringLength(directory);
    if (FindChar(name, ':') >= 0 || FindChar(name, '/') >= 0 || length == 0)
        std::snprintf(output, size, "%s", name ? name : "");
    else if (directory[length - 1] == ':' || directory[length - 1] == '/')
        std::snprintf(output, size, "%s%s", directory, name ? name : "");
    else
        std::snprintf(output, size, "%s/%s", directory, name ? name : "");
}

LONG GetClipSizeType(LONG unit)
{
    UBYTE header[CLIP_HEADER_SIZE] = {};
    CurrentClipIOR = CBOpen(unit);
    if (!CurrentClipIOR) {
        UserInfo(CMsg(MSG_NO_CLIPBOARD, "Could NOT open the given Clipboard!"),
                 CMsg(MSG_TITLE_MEMORY, "Out of Memory perhaps??"));
        ShowStatus(CMsg(MSG_NO_CLIPBOARD, "Could NOT open the given Clipboard!"));
        return 205;
    }
    CurrentClipIOR->io_Offset = 0;
    CurrentClipIOR->io_Error = 0;
    CurrentClipIOR->io_ClipID = 0;
    CurrentClipIOR->io_Command = CMD_READ;
    CurrentClipIOR->io_Data = header;
    CurrentClipIOR->io_Length = CLIP_HEADER_SIZE;
    DoIO(reinterpret_cast<struct IORequest*>(CurrentClipIOR));
    if (CurrentClipIOR->io_Actual != CLIP_HEADER_SIZE)
        TakeEmptyClip(CMsg(MSG_NOT_READ, "Did NOT Read the given Clipboard!"));
    else
        TakeIFFHeader(header);
    CBReadDone(CurrentClipIOR);
    CBClose(CurrentClipIOR);
    CurrentClipIOR = nullptr;
    return 0;
}

LONG GetFileSizeType(const char* path)
{
    UBYTE header[CLIP_HEADER_SIZE] = {};
    BPTR file = Open(path, MODE_OLDFILE);
    if (!file)
        return -5;
    LONG length = Read(file, header, CLIP_HEADER_SIZE);
    Close(file);
    if (length <= 0) {
        TakeEmptyClip(CMsg(MSG_NO_CLIP_INFO, "Did NOT read the Clip info!"));
        return -1;
    }
    TakeIFFHeader(header);
    return 0;
}

LONG ClipLVClicked(LONG row)
{
    const char* name = ClipRow(row);
    LONG unit = 0;
    if (!name || !*name)
        TakeEmptyRow(TRUE);
    else
        unit = TakeRow(name);
    ShowClipNumber(unit);
    return 1;
}

void ChooseFirstClip(void)
{
    const char* name = ClipRow(0);
    if (name && *name) {
        ShowClipNumber(TakeRow(name));
        return;
    }
    TakeEmptyRow(FALSE);
    ShowClipNumber(0);
    ShowStatus(CMsg(MSG_WAITING, "Waiting for User input."));
}

void EndClipWatch(void)
{
    EndNotify(&ClipsNotify);
    if (ClipsSignal >= 0)
        FreeSignal(ClipsSignal);
    ClipsSignal = -1;
}

ULONG ClipWatchSignals(void) { return ClipsSignal >= 0 ? 1UL << ClipsSignal : 0; }

LONG ClipsChanged(void)
{
    if (MakeClipList() == 0 && DBCGadgets[DBC_ClipList])
        GT_SetGadgetAttrs(DBCGadgets[DBC_ClipList], DBCWnd, nullptr, GTLV_Selected, RowOfCurrentClip(), TAG_DONE);
    return 1;
}

LONG ListClipDirectory(void)
{
    LONG result = MakeClipList();
    if (result == 0)
        StartClipWatch();
    else
        EndClipWatch();
    if (result != 204)
        return result;
    BOOL missing = ClipDirectoryError == ERROR_OBJECT_NOT_FOUND || ClipDirectoryError == ERROR_DIR_NOT_FOUND ||
                   ClipDirectoryError == ERROR_DEVICE_NOT_MOUNTED;
    std::snprintf(ErrMsg, sizeof ErrMsg,
                  missing ? CMsg(MSG_NO_CLIP_DIRECTORY,
                                 "The clip directory %s does NOT exist!\nCreate it, or set CLIPPATH to another one.")
                          : CMsg(MSG_CLIP_DIRECTORY_UNREADABLE, "Could NOT read the clip directory %s!"),
                  TTClipPath);
    UserInfo(ErrMsg,
             missing ? CMsg(MSG_TITLE_TOOLTYPE, "Invalid ToolType??") : CMsg(MSG_TITLE_SYSTEM, "System PROBLEM:"));
    return result;
}

LONG UpdateBtClicked(LONG)
{
    KillClipList();
    ListClipDirectory();
    ClipInMemory = 0;
    ClearClipDisplays();
    ShowStatus(CMsg(MSG_WAITING, "Waiting for User input."));
    ChooseFirstClip();
    return 1;
}
