// dos's test hooks: captured command runs, assign and program overrides.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

// One command that SystemTags would have run.
struct Testing_CommandRun {
    std::vector<std::string> arguments;  // the resolved argument vector; [0] is the host program
    std::string directory;               // the host directory it would run in
    bool found = true;                   // false when no host program of that name exists
};

// From now on SystemTags records host programs instead of running them and
// returns exitCode for each. Built-in commands (delete) still run, and are
// recorded too, with their name as arguments[0]. A command whose host program
// is not installed is recorded with found = false and also gets exitCode, so
// tests do not depend on what the host has installed.
void Testing_CaptureCommands(LONG exitCode);
// The runs recorded since capturing began, oldest first.
std::vector<Testing_CommandRun> Testing_CapturedCommands();

// Points an assign at a host directory, over every other source; a null
// directory removes the override.
void Testing_SetAssign(CONST_STRPTR name, CONST_STRPTR hostDirectory);
void Testing_ResetAssigns();
// Where the running executable seems to live, for finding our host tools;
// null restores the real one.
void Testing_SetExecutableDirectory(CONST_STRPTR hostDirectory);

// Undoes every dos hook, forgets the program name and makes the starting
// directory current again (the caller still owns any lock it made current).
void Testing_ResetDos();
