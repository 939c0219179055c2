// "Load...", "Make Clip", "Edit Text..." and "Edit Image...": which transfer
// or editor runs, in which order, and what the user is told.
#include "ClipLoad.h"

#include "ClipFuncs.h"
#include "ClipList.h"
#include "ClipView.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"
#include "VorbixReq.h"

#include <Quorvel.h>

#include <cstdio>

namespace {

LONG TransferComplete(void)
{
    ShowStatus(CMsg(MSG_TRANSFER_COMPLETE, "Transfer complete."));
    return 0;
}

LONG TransferProblem(void)
{
    ShowStatus(CMsg(MSG_TRANSFER_PROBLEM, "Transfer Problem."));
    return -1;
}

// Reports a failed transfer with its code and text; format holds "%ld" and
// "%s" for them.
LONG TransferFailed(const char* format, LONG code)
{
    std::snprintf(ErrMsg, sizeof ErrMsg, format, (long)code, CBGetIFFError(code));
    InformUser(ErrMsg, CMsg(MSG_TITLE_FILING, "Filing PROBLEM:"));
    return TransferProblem();
}

// Offers the plain-text conversion after the IFF text copy failed: TRUE
// when the user wants it.
BOOL WantsASCIIMethod(void)
{
    SetReqButtons(CMsg(MSG_BUTTONS_ASCII, "USE ASCII METHOD|ABORT!"));
    LONG answer = Handle_Problem(CMsg(MSG_TRY_ASCII, "Could NOT transfer the file to clipboard!\n"
                                                     "File might not be in IFF format.\nWant to try ASCII method?"),
                                 CMsg(MSG_TITLE_FILING, "Filing PROBLEM:"), nullptr);
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
    return answer == 0;
}

LONG LoadImageFile(const char* path, LONG unit)
{
    LONG result = ILBMFileToClip(path, unit);
    if (result >= 0)
        return TransferComplete();
    return TransferFailed(CMsg(MSG_FILE_NOT_LOADED, "ERROR:  %ld - %s\nFile NOT loaded!"), result);
}

LONG LoadTextFile(const char* path, LONG unit)
{
    LONG result = FTXTFileToClip(path, unit);
    if (result >= 0)
        return TransferComplete();
    if (!WantsASCIIMethod())
        return TransferProblem();
    result = FileToFTXT(unit, path);
    if (result >= 0)
        return TransferComplete();
    return TransferFailed(CMsg(MSG_NOT_ASCII, "ERROR:  %ld - %s\nFile not ASCII either? "), result);
}

// The editor that the question after a load started (0 none, 1 text, 2
// image), so that an edit action that loaded first knows it.
enum { EDITED_NONE, EDITED_TEXT, EDITED_IMAGE };
LONG EditedOnLoad = EDITED_NONE;

// Asks what to do with the clip just loaded and does it.
void OfferLoadedClip(void)
{
    EditedOnLoad = EDITED_NONE;
    SetReqButtons(CMsg(MSG_BUTTONS_VIEW_EDIT, "VIEW CLIP|EDIT CLIP|ABORT"));
    LONG answer = GetUserResponse(CMsg(MSG_WHAT_TO_DO, "Select what to do with the clip:"),
                                  CMsg(MSG_TITLE_HELP_ME, "Help me, User:"), nullptr);
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
    if (answer == 1)
        ViewClip(CurrentClipType != 0 ? 1 : 0);
    else if (answer == 2 && CurrentClipType == 0) {
        CBTextEdit(CurrentClipNum, CurrentClipName);
        EditedOnLoad = EDITED_TEXT;
    } else if (answer == 2) {
        CBImageEdit(CurrentClipNum, CurrentClipName);
        EditedOnLoad = EDITED_IMAGE;
    }
}

// True when the load before an edit action already tried the same editor
// and it failed: the user has been told, and a second try would only say
// it again.
BOOL EditorFailedOnLoad(LONG editor) { return EditedOnLoad == editor && EditorResult != 0; }

}  // namespace

LONG LoadTheFile(const char* path, LONG unit)
{
    std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_LOADING, "Loading '%s' Clip..."), path);
    ShowStatus(ErrMsg);
    GetFileSizeType(path);
    if (CurrentClipType == 1)
        return LoadImageFile(path, unit);
    return LoadTextFile(path, unit);
}

LONG LoadMI(void)
{
    if (!CurrentClipName[0])
        getClipNumberFromUser();
    ShowClipNumber(CurrentClipNum);
    if (LoadTheFile(CurrentClipName, CurrentClipNum) < 0)
        return 1;
    if (GetFileSizeType(CurrentClipName) != 0)
        return 1;
    ClipInMemory = 1;
    OfferLoadedClip();
    ShowStatus(CMsg(MSG_WAITING, "Waiting for User input."));
    return 1;
}

LONG MakeClipClicked(LONG)
{
    getClipNumberFromUser();
    ShowClipNumber(CurrentClipNum);
    SetReqButtons(CMsg(MSG_BUTTONS_IMAGE_TEXT, "IMAGE|TEXT"));
    LONG answer = Handle_Problem(CMsg(MSG_WHICH_CLIP_TYPE, "What type of clip are you making?"),
                                 CMsg(MSG_TITLE_HELP_ME, "Help me, User:"), nullptr);
    SetReqButtons(CMsg(MSG_BUTTONS_CONTINUE, "CONTINUE|ABORT!"));
    if (answer == 0)
        CBImageEdit(CurrentClipNum, CurrentClipName);
    else
        RunMyCommand(TTTextEditor);
    return 1;
}

void setupForEditing(void)
{
    EditedOnLoad = EDITED_NONE;
    if (!ClipInMemory)
        LoadMI();
    GetClipSizeType(CurrentClipNum);
}

LONG TextEditMI(void)
{
    setupForEditing();
    if (!EditorFailedOnLoad(EDITED_TEXT))
        CBTextEdit(CurrentClipNum, CurrentClipName);
    return 1;
}

LONG ImageEditMI(void)
{
    setupForEditing();
    if (!EditorFailedOnLoad(EDITED_IMAGE))
        CBImageEdit(CurrentClipNum, CurrentClipName);
    return 1;
}
