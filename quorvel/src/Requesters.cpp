// Requesters and notifications over EasyRequest. The body is shown as it
// stands except for "%ld", which shows the code: every other '%' is passed
// to EasyRequest doubled, so a file name holding "%s" stays text.
#include "quorvel/Requesters.h"
#include "quorvel/Libraries.h"

#include <platform/intuition.h>

#include <cstdio>
#include <cstring>

namespace {

using IntuitionBaseRecord = struct IntuitionBase;

struct UserInfoRecord {
    struct EasyStruct request;
    struct Window* notifyWindow;
};

UserInfoRecord userinfo = {
    {sizeof(struct EasyStruct), 0, "Program Problem!",
     "Problem (%ld) with Program.\nSelect 'ABORT' to quit:", "CONTINUE|ABORT", nullptr, nullptr},
    nullptr,
};

constexpr ULONG VerifyFlags = IDCMP_SIZEVERIFY | IDCMP_REQVERIFY | IDCMP_MENUVERIFY;
constexpr int32 NoIntuition = 122;

// The body as EasyRequest's template: '%' doubled unless it begins "%ld".
// A body too long for the buffer is cut between characters, never inside
// a "%%" pair.
char bodyTemplate[4096];

const char* BodyTemplate(const char* body)
{
    std::size_t out = 0;
    for (const char* in = body ? body : ""; *in; ++in) {
        bool placeholder = in[0] == '%' && in[1] == 'l' && in[2] == 'd';
        std::size_t needed = *in == '%' && !placeholder ? 2 : 1;
        if (out + needed >= sizeof bodyTemplate)
            break;
        bodyTemplate[out++] = *in;
        if (needed == 2)
            bodyTemplate[out++] = '%';
    }
    bodyTemplate[out] = '\0';
    return bodyTemplate;
}

// Shows the request on window with the verify classes switched off; returns
// EasyRequest's button number.
LONG ShowRequest(struct Window* window, const char* body, const char* title, const int32* code)
{
    userinfo.request.es_TextFormat = BodyTemplate(body);
    userinfo.request.es_Title = title;
    ULONG savedIDCMP = window->IDCMPFlags;
    ModifyIDCMP(window, savedIDCMP & ~VerifyFlags);
    LONG chosen = code ? EasyRequest(window, &userinfo.request, nullptr, static_cast<LONG>(*code))
                       : EasyRequest(window, &userinfo.request, nullptr);
    ModifyIDCMP(window, savedIDCMP);
    return chosen;
}

int32 NotifyUser(const char* body, const char* title, struct Window* window, int32 code)
{
    bool openedHere = !IntuitionBase;
    if (openedHere && OpenIntuitionLib() != 0)
        return NoIntuition;
    if (!window) {
        std::fputs("NotifyUser() Calling GetActiveWindow()...\n", stderr);
        window = GetActiveWindow();
    }
    if (!window) {
        std::fputs("GetActiveWindow() FAILED in NotifyUser()!\n", stderr);
        if (openedHere)
            CloseLibs();
        return -1;
    }
    int32 result = ShowRequest(window, body, title, &code) == 0 ? -1 : 0;
    if (openedHere)
        CloseLibs();
    return result;
}

// Reads one field of the intuition base, opening Intuition for it if needed.
template <typename Field>
Field ReadIntuitionBase(Field IntuitionBaseRecord::*field, const char* caller)
{
    bool openedHere = !IntuitionBase;
    if (openedHere && OpenIntuitionLib() != 0) {
        std::fprintf(stderr, "FATAL ERROR: %s() found NO open Intuition library!\n", caller);
        return nullptr;
    }
    ULONG lock = LockIBase(0);
    Field value = IntuitionBase->*field;
    UnlockIBase(lock);
    if (openedHere)
        CloseLibs();
    return value;
}

}  // namespace

void SetNotifyWindow(struct Window* window) { userinfo.notifyWindow = window ? window : GetActiveWindow(); }

void SetReqButtons(const char* buttons) { userinfo.request.es_GadgetFormat = buttons ? buttons : "CONTINUE|ABORT!"; }

int32 Handle_Problem(const char* body, const char* title, int32* code)
{
    int32 value = code ? *code : 0;
    return NotifyUser(body, title, userinfo.notifyWindow, value) == -1 ? -1 : value;
}

int32 GetUserResponse(const char* body, const char* title, APTR argument)
{
    struct Window* window = userinfo.notifyWindow;
    bool openedHere = !IntuitionBase;
    if (openedHere && OpenIntuitionLib() != 0)
        return NoIntuition;
    if (!window)
        window = GetActiveWindow();
    if (!window) {
        if (openedHere)
            CloseLibs();
        return -1;
    }
    int32 chosen = ShowRequest(window, body, title, static_cast<const int32*>(argument));
    if (openedHere)
        CloseLibs();
    return chosen;
}

int32 SanityCheck(const char* body)
{
    SetReqButtons("YES|NO");
    int32 answer = Handle_Problem(body, "User SANITY CHECK:", nullptr);
    SetReqButtons("CONTINUE|ABORT");
    return answer == 0 ? 1 : 0;
}

void UserInfo(const char* body, const char* title)
{
    SetReqButtons("OKAY");
    Handle_Problem(body, title, nullptr);
    SetReqButtons("CONTINUE|ABORT");
}

struct Window* GetActiveWindow(void)
{
    return ReadIntuitionBase(&IntuitionBaseRecord::ActiveWindow, "GetActiveWindow");
}

struct Screen* GetActiveScreen(void)
{
    return ReadIntuitionBase(&IntuitionBaseRecord::ActiveScreen, "GetActiveScreen");
}
