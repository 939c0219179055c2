// The window that has the focus on sway, asked through its IPC socket
// (SWAYSOCK): its node id and its classes (the Wayland app id, or the X11
// class and instance of an Xwayland window).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pick {

struct FocusedWindow {
    long long id = 0;
    std::vector<std::string> classes;
};

// The focused window in a tree as sway's GET_TREE gives it; nullopt when
// no node has the focus.
std::optional<FocusedWindow> FocusedInTree(std::string_view json);

// Asks the sway at SWAYSOCK; nullopt when it is not there or gave no answer.
std::optional<FocusedWindow> AskSwayForFocus();

}  // namespace pick
