// A keyboard that programs press keys on, on wlroots compositors (the
// zwp_virtual_keyboard_v1 protocol), with the session's keymap
// (XKB_DEFAULT_* or the system's default).
#pragma once

#include <clip/PasteKeys.h>

#include <chrono>
#include <memory>
#include <string>

struct wl_display;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace pick {

// How long a keyboard stays after its last keys. Xwayland reads the keys
// with the keymap it was last given: a keyboard that goes at once hands
// the seat back to another keyboard, whose keymap may reach Xwayland before
// it turned the last keys into key events, which are then lost.
constexpr std::chrono::milliseconds KeyboardLingers{200};

// How long Xwayland is given to take the keymap of a keyboard that the
// seat has just taken, before its keys: keys that come sooner are lost.
constexpr std::chrono::milliseconds KeymapSettles{80};

class VirtualKeyboard {
public:
    // Connects to the compositor of WAYLAND_DISPLAY: nullptr, with why,
    // when there is none or it lets no program press keys.
    static std::unique_ptr<VirtualKeyboard> Open(std::string& why);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Presses and releases the chord's key with its modifiers held, on one
    // keyboard made at the first press.
    bool Press(const clip::PasteChord& chord, std::string& error);

private:
    VirtualKeyboard(wl_display* display, wl_seat* seat, zwp_virtual_keyboard_manager_v1* manager);
    bool Create(std::string& error);

    struct Keymap;
    wl_display* display_;
    wl_seat* seat_;
    zwp_virtual_keyboard_manager_v1* manager_;
    std::unique_ptr<Keymap> keymap_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::chrono::steady_clock::time_point lastKeys_;
};

}  // namespace pick
