// Viewing and editing clips: a text clip reaches the text viewer as the
// unit's IFF bytes and the text editor as plain text, both in the temporary
// file; a picture's own file goes to the image viewer and editor.
#include "ClipView.h"

#include "ClipFuncs.h"
#include "ClipList.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"
#include "VorbixReq.h"

#include <Quorvel.h>
#include <platform/clipboard.h>
#include <platform/dos.h>

#include <clip/Units.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A clip is read in pieces of this size, so that a FORM size larger than
// the clip costs no more memory than the clip holds.
constexpr ULONG CLIP_READ_PIECE = 64 * 1024;
// A program's or package's name in the message about a missing program.
constexpr size_t PROGRAM_NAME_SIZE = 128;
// The largest clip a FORM's 32-bit size can describe.
constexpr std::size_t LARGEST_CLIP = 0xFFFFFFFFu;
// A text is written in pieces that a LONG length always holds.
constexpr std::size_t TEXT_WRITE_PIECE = 1024 * 1024;

// Tells the user that a command line could not be run, or failed; when its
// command is an alias of a program that is not installed, also which
// program that is and which package brings it.
void ReportCommandFailure(const char* commandLine)
{
    char line[ERRMSG_SIZE];
    StringNCopy(line, commandLine, ERRMSG_SIZE - 1);
    std::snprintf(ErrMsg, sizeof ErrMsg,
                  CMsg(MSG_COMMAND_FAILED, "%s\n   could NOT be run by the System,\ncheck your spelling!"), line);
    char program[PROGRAM_NAME_SIZE], package[PROGRAM_NAME_SIZE];
    if (MissingCommandProgram(line, program, sizeof program, package, sizeof package)) {
        char missing[ERRMSG_SIZE];
        std::snprintf(missing, sizeof missing,
                      CMsg(MSG_NOT_INSTALLED, "%s is not installed:\nthe Debian package %s brings it."), program,
                      package);
        StringNCat(ErrMsg, "\n", sizeof ErrMsg);
        StringNCat(ErrMsg, missing, sizeof ErrMsg);
    }
    UserInfo(ErrMsg, CMsg(MSG_TITLE_TOOLTYPE, "Invalid ToolType??"));
}

// Appends up to length bytes of the open clip to data; FALSE when a read
// gave nothing back. A clip shorter than length ends the reading early.
BOOL ReadClipData(struct IOClipReq* handle, uint64_t length, std::vector<UBYTE>& data)
{
    while (data.size() < length) {
        ULONG piece = (ULONG)std::min<uint64_t>(length - data.size(), CLIP_READ_PIECE);
        UBYTE* block = FillCBData(handle, piece);
        if (!block)
            return FALSE;
        ULONG actual = std::min(handle->io_Actual, piece);
        data.insert(data.end(), block, block + actual);
        CBFreeBuf(block);
        if (actual < piece)
            break;
    }
    return TRUE;
}

void ReportUnreadableClip(void)
{
    UserInfo(CMsg(MSG_NOT_READ, "Did NOT Read the given Clipboard!"),
             CMsg(MSG_TITLE_MEMORY, "Out of Memory perhaps??"));
    ShowStatus(CMsg(MSG_NOT_READ, "Did NOT Read the given Clipboard!"));
}

// Rewrites the plain text that FTXTToFile wrote as the UTF-8 text editors
// here expect: the clip's exact text when it keeps one in a UTF8 chunk,
// else its ISO-8859-1 characters converted. 0, or -5 when the unit cannot be
// read again and -6 when the file cannot be written.
LONG WriteTextAsUTF8(LONG unit, const char* path)
{
    std::string error;
    const std::optional<clip::UnitClip> read = clip::ReadUnit((int)unit, LARGEST_CLIP, error);
    if (!read)
        return -5;
    if (!clip::IsTextClip(read->bytes))
        return 0;
    const std::optional<std::string> text = clip::Utf8FromTextClip(read->bytes, error);
    if (!text)
        return 0;
    BPTR file = Open(path, MODE_NEWFILE);
    if (!file)
        return -6;
    BOOL written = TRUE;
    for (std::size_t done = 0; written && done < text->size(); done += TEXT_WRITE_PIECE) {
        LONG piece = (LONG)std::min<std::size_t>(text->size() - done, TEXT_WRITE_PIECE);
        written = Write(file, text->data() + done, piece) == piece;
    }
    BOOL closed = Close(file);
    return written && closed ? 0 : -6;
}

}  // namespace

LONG EditorResult = 0;

BOOL FormatCommandLine(char* output, size_t size, const char* command, const char* path)
{
    std::string line = std::string(command ? command : "") + " \"";
    for (const char* at = path ? path : ""; *at; ++at) {
        switch (*at) {
        case '*':
            line += "**";
            break;
        case '"':
            line += "*\"";
            break;
        case '\n':
            line += "*n";
            break;
        case '\x1b':
            line += "*e";
            break;
        default:
            line += *at;
            break;
        }
    }
    line += '"';
    if (!output || size == 0)
        return FALSE;
    std::snprintf(output, size, "%s", line.c_str());
    return line.size() < size;
}

LONG RunMyCommand(const char* commandLine)
{
    LONG result = SystemTags(commandLine, TAG_DONE);
    if (result != 0)
        ReportCommandFailure(commandLine);
    return result;
}

LONG RunMyCommandBeside(const char* commandLine)
{
    LONG result = SystemTags(commandLine, SYS_Asynch, TRUE, TAG_DONE);
    if (result != 0)
        ReportCommandFailure(commandLine);
    return result;
}

LONG RunCommandOn(const char* command, const char* path, BOOL quoted)
{
    char line[ERRMSG_SIZE] = {};
    BOOL fits = quoted ? FormatCommandLine(line, sizeof line, command, path)
                       : std::snprintf(line, sizeof line, "%s %s", command, path) < (int)sizeof line;
    if (!fits) {
        ReportCommandFailure(line);
        return -1;
    }
    return RunMyCommand(line);
}

// A file that cannot be made or written shows nothing and says nothing.
void DisplayText(const UBYTE* data, ULONG length)
{
    BPTR file = Open(TempFileName, MODE_NEWFILE);
    if (!file)
        return;
    BOOL written = length == 0 || Write(file, data, (LONG)length) == (LONG)length;
    BOOL closed = Close(file);
    if (written && closed)
        RunCommandOn(TTTextViewer, TempFileName, FALSE);
}

LONG ViewClip(LONG imageFlag)
{
    if (!CurrentClipName[0])
        return 1;
    ShowClipNumber(CurrentClipNum);
    GetClipSizeType(CurrentClipNum);
    if (imageFlag) {
        RunCommandOn(TTImageViewer, CurrentClipName, TRUE);
        return 0;
    }
    CurrentClipIOR = CBOpen(CurrentClipNum);
    if (!CurrentClipIOR) {
        std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_NO_CLIP_UNIT, "Could NOT open Clip # %3d!"), (int)CurrentClipNum);
        UserInfo(ErrMsg, CMsg(MSG_TITLE_MEMORY, "Out of Memory perhaps??"));
        ShowStatus(ErrMsg);
        return 205;
    }
    // The header and the CurrentClipSize bytes that its FORM size counts.
    std::vector<UBYTE> data;
    BOOL read = CurrentClipSize == 0 || ReadClipData(CurrentClipIOR, (uint64_t)CurrentClipSize + 8, data);
    CBReadDone(CurrentClipIOR);
    CBClose(CurrentClipIOR);
    CurrentClipIOR = nullptr;
    if (!read) {
        ReportUnreadableClip();
        return 205;
    }
    DisplayText(data.data(), (ULONG)data.size());
    return 0;
}

LONG callTranslateToFile(LONG unit, const char* path)
{
    LONG result = FTXTToFile(unit, path);
    if (result == 0)
        result = WriteTextAsUTF8(unit, path);
    if (result != 0) {
        std::snprintf(ErrMsg, sizeof ErrMsg,
                      CMsg(MSG_NO_TRANSLATE, "Could NOT Translate Clip #%d to:\n%s file!  ERROR:\n"), (int)unit, path);
        StringNCat(ErrMsg, CBGetIFFError(result), sizeof ErrMsg);
        UserInfo(ErrMsg, CMsg(MSG_TITLE_SYSTEM, "System PROBLEM:"));
    }
    return result;
}

LONG CBTextEdit(LONG unit, const char*)
{
    EditorResult = callTranslateToFile(unit, TempFileName);
    if (EditorResult != 0)
        return 1;
    EditorResult = RunCommandOn(TTTextEditor, TempFileName, FALSE);
    return 1;
}

LONG CBImageEdit(LONG, const char* clipPath)
{
    EditorResult = RunCommandOn(TTImageEditor, clipPath, TRUE);
    return 1;
}

LONG ViewClipClicked(LONG)
{
    if (!CurrentClipName[0])
        getClipNumberFromUser();
    ShowClipNumber(CurrentClipNum);
    ClipInMemory = 1;
    ViewClip(CurrentClipType);
    return 1;
}
