// A person's keyboard on a wlroots compositor, for the picker's tests: one
// virtual keyboard with the session's keymap that stays while the program
// runs. Each line of standard input is a chord ("Ctrl+V", "Return", "c");
// it answers "ok" once the compositor took the keys, or the error.
#include "VirtualKeyboard.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::string why;
    std::unique_ptr<pick::VirtualKeyboard> keyboard = pick::VirtualKeyboard::Open(why);
    if (!keyboard) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    for (std::string line; std::getline(std::cin, line);) {
        const std::optional<clip::PasteChord> chord = clip::ParsePasteChord(line);
        std::string error = chord ? "" : "not a chord: " + line;
        if (chord)
            keyboard->Press(*chord, error);
        std::printf("%s\n", error.empty() ? "ok" : error.c_str());
        std::fflush(stdout);
    }
}
