// The string requester: one line of text asked for in a small window of its
// own, centred on the screen of a parent window.
#pragma once

#include <platform/types.h>

struct Window;

// Size of the module buffer that holds the answer (at most 1023 characters).
enum { GUS_SIZE = 1024 };

// Shows prompt (kept for later calls with a null or empty prompt) above a
// text field under title; returns the module buffer holding the text the
// user confirmed, or null when cancelled, confirmed empty with OKAY, or when
// the window cannot be opened. Requests of the requester module appear on
// this window while it is open.
char* GetUserString(struct Window* parent, const char* prompt, const char* title);
