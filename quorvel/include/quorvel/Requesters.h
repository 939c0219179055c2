// Requesters and notifications: every message, yes/no question and choice
// the program shows goes through these, over one module-wide request record
// whose buttons and window callers set beforehand. Argument order is body
// first, title second. Buttons are numbered as EasyRequest numbers them:
// the rightmost 0, the others 1, 2, ... from the left.
#pragma once

#include <platform/types.h>

struct Screen;
struct Window;

// Requests appear on this window; null makes the active window the one.
void SetNotifyWindow(struct Window* window);
// The current button set ("YES|NO"), kept by reference; null sets
// "CONTINUE|ABORT!".
void SetReqButtons(const char* buttons);
// -1 when the user chose the rightmost button (or no window was found),
// else *code (0 for a null code). "%ld" in the body shows *code.
int32 Handle_Problem(const char* body, const char* title, int32* code);
// The number of the button chosen, -1 without a window, 122 without
// Intuition. A non-null argument points to a 32-bit number for "%ld".
int32 GetUserResponse(const char* body, const char* title, APTR argument);
// 1 for YES, 0 for NO ("User SANITY CHECK:", "YES|NO").
int32 SanityCheck(const char* body);
// Shows the body with the single button "OKAY".
void UserInfo(const char* body, const char* title);
// The window with the input focus, or null.
struct Window* GetActiveWindow(void);
// The screen of the window with the input focus, or null.
struct Screen* GetActiveScreen(void);
