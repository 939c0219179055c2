// The commands of the headless display's script (the language is described
// in script.cpp): input lines performed on a window, and the answers given
// to requesters. Each call says what is wrong with a line instead of acting
// on it, so that the backend can end the run with that message.
#pragma once

#include "display/backend.h"
#include "display/headless/script.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::display::headless {

// Performs one input line on the window (posts its input); empty when
// done, else what is wrong with the line. Answers and "dump" are not input.
std::string PerformInput(Window* window, const ScriptLine& line);

// What an answer line gives, or what is wrong with it.
template <typename Value>
struct Answer {
    std::optional<Value> value;
    std::string problem;
};

// "answer <n>" (the rightmost button is 0, the others 1, 2, ... from the
// left) or "answer <label>": the index of the button counted from the left.
Answer<int> ButtonAnswer(const ScriptLine& line, const std::vector<std::string>& buttons);
// "file <path>": the drawer (the part before the last '/' or ':') and file.
FileChoice FileAnswer(const ScriptLine& line);
// "font <name>/<size>".
Answer<FontChoice> FontAnswer(const ScriptLine& line);
// "mode <id>": the mode of that id among the modes, else one made of the id.
Answer<ScreenMode> ModeAnswer(const ScriptLine& line, const std::vector<ScreenMode>& modes);

}  // namespace platform::display::headless
