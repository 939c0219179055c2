// The demo window of vorbix-guidemo.
#pragma once

// Opens the window on the Workbench screen; 0, or a non-zero step number.
int OpenDemoWindow(void);
// Runs the window's loop until it is closed or Quit is picked, printing
// every message to stdout.
void HandleDemoIDCMP(void);
void CloseDemoWindow(void);
