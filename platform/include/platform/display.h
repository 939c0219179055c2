// The display: which backend shows the screens and windows. It is chosen on
// first use by the environment variable VORBIX_DISPLAY ("fltk", "headless");
// without it, FLTK when the program links it and an X display is reachable.
// With no backend, LockPubScreen finds no screen.
#pragma once

// The name of the display backend in use, or null when there is none (an
// unknown name in VORBIX_DISPLAY is reported once on standard error).
const char* DisplayName(void);
