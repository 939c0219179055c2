// "Save" copies a unit's clip byte for byte into a file chosen in the file
// requester; "Delete Clip" deletes the current clip's file and lists the
// clip directory again.
#include "ClipSave.h"

#include "ClipFuncs.h"
#include "ClipList.h"
#include "Vorbix.h"
#include "VorbixCatalog.h"
#include "VorbixReq.h"

#include <Quorvel.h>
#include <platform/asl.h>
#include <platform/dos.h>

#include <cstdio>

namespace {

// Shows the file requester in the PROGRAMPATH drawer, in save mode so that
// a new name may be typed; TRUE when the user chose a file, whose full path
// is then in path.
BOOL ChooseSaveFile(char path[FILEREQ_PATH_SIZE])
{
    SetTagItem(FileTags, ASLFR_Flags1, FRF_DOPATTERNS | FRF_DOSAVEMODE);
    SetTagItem(FileTags, ASLFR_Window, (TAG_DATA)DBCWnd);
    SetTagItem(FileTags, ASLFR_InitialDrawer, (TAG_DATA)TTProgramPath);
    SetTagItem(FileTags, ASLFR_TitleText, (TAG_DATA)CMsg(MSG_SAVE_TITLE, "Save Clip to File..."));
    return FileReq(path, FileTags) > 1;
}

BOOL IsSameFile(const char* path, const char* otherPath)
{
    BPTR lock = Lock(path, ACCESS_READ);
    BPTR otherLock = lock ? Lock(otherPath, ACCESS_READ) : ZERO;
    BOOL same = otherLock && SameLock(lock, otherLock) == LOCK_SAME;
    UnLock(otherLock);
    UnLock(lock);
    return same;
}

// The copy empties its target before it reads the unit, so a unit's own
// file (where the device keeps it, or the clip file the program shows for
// it) can never be the target: the clip would be lost.
BOOL IsTheUnitsOwnFile(const char* path, LONG unit)
{
    char deviceFile[32];
    std::snprintf(deviceFile, sizeof deviceFile, "CLIPS:%d", (int)unit);
    return IsSameFile(path, deviceFile) || (CurrentClipName[0] && IsSameFile(path, CurrentClipName));
}

void RefuseSaveOntoClip(const char* path)
{
    std::snprintf(ErrMsg, sizeof ErrMsg,
                  CMsg(MSG_SAVE_ONTO_CLIP, "%s holds Clip #%d itself!\nSaving onto it would empty the clip:\nplease "
                                           "choose another file."),
                  path, (int)CurrentClipNum);
    InformUser(ErrMsg, CMsg(MSG_TITLE_USER, "User ERROR:"));
    ShowStatus(CMsg(MSG_TRANSFER_PROBLEM, "Transfer Problem."));
}

void ReportSaveFailure(void)
{
    InformUser(CMsg(MSG_NO_CLIP_TO_FILE, "Could NOT transfer the clipboard to file!"),
               CMsg(MSG_TITLE_SYSTEM, "System PROBLEM:"));
    ShowStatus(CMsg(MSG_TRANSFER_PROBLEM, "Transfer Problem."));
    ClipInMemory = 0;
}

}  // namespace

LONG SaveMI(void)
{
    char path[FILEREQ_PATH_SIZE] = {};
    getClipNumberFromUser();
    ShowClipNumber(CurrentClipNum);
    if (!ChooseSaveFile(path)) {
        ShowStatus(CMsg(MSG_SAVE_ABORTED, "User aborted save operation!"));
        return 1;
    }
    std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_TRANSLATING, "Going to translate %d to %s..."), (int)CurrentClipNum,
                  path);
    ShowStatus(ErrMsg);
    if (IsTheUnitsOwnFile(path, CurrentClipNum)) {
        RefuseSaveOntoClip(path);
        return 1;
    }
    if (GetFileSizeType(CurrentClipName) != 0)
        return 1;
    std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_WRITE_SURE, "Write Clip #%d to %s,\nAre you sure about this?"),
                  (int)CurrentClipNum, path);
    if (!AskUserSure(ErrMsg)) {
        ShowStatus(CMsg(MSG_USER_SENSES, "User came to his senses."));
        return 1;
    }
    if (ClipToFile(CurrentClipNum, path) >= 0)
        ShowStatus(CMsg(MSG_CLIP_WRITTEN, "Clip written to file!"));
    else
        ReportSaveFailure();
    return 1;
}

// Only the file goes; the clipboard device is not asked to do anything.
LONG DeleteClicked(LONG)
{
    std::snprintf(ErrMsg, sizeof ErrMsg, CMsg(MSG_DELETE_SURE, "Are you sure you want %s DELETED?"), CurrentClipName);
    if (AskUserSure(ErrMsg) != 1)
        return 1;
    BOOL deleted = CurrentClipName[0] && DeleteFile(CurrentClipName);
    KillClipList();
    MakeClipList();
    ClipInMemory = 0;
    ClearClipDisplays();
    if (deleted)
        ShowStatus(CMsg(MSG_CLIP_DELETED, "Clip File DELETED!"));
    return 1;
}
