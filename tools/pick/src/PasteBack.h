// Pasting where the person was: the window that had the keyboard focus
// when the picker was asked to show gets it back, and once the clipboard
// holds the chosen clip, the keys that paste in that window are sent to it
// through the desktop's own key injection (XTEST on X11, the virtual
// keyboard protocol on wlroots compositors).
#pragma once

#include <clip/PasteKeys.h>

#include <memory>
#include <string>
#include <vector>

namespace pick {

class PasteBack {
public:
    virtual ~PasteBack() = default;

    // Notes the window that has the focus now; called before the picker shows.
    virtual void Remember() = 0;

    // Starts watching the clipboard; called just before the clip is selected,
    // so that its arrival in the clipboard is never missed.
    virtual void ExpectClipboard() = 0;

    // Called once the picker is hidden: waits for the clipboard to take the
    // clip (unless it already held it), gives the focus back and sends the
    // keys the window class pastes with. False, with a sentence in error,
    // when one of them failed; nothing is sent then.
    virtual bool Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error) = 0;
};

// Sees the CLIPBOARD change hands on the X display (XFixes): the bridge
// taking the chosen clip. On Wayland, Xwayland's copy of the clipboard
// changes with the compositor's.
class ClipboardWatch {
public:
    virtual ~ClipboardWatch() = default;
    // From now on a new owner counts.
    virtual void Expect() = 0;
    // Waits for a new owner; false when none came in time.
    virtual bool Wait() = 0;
};

// Null without an X display or its XFIXES extension.
std::unique_ptr<ClipboardWatch> OpenClipboardWatch();

// The key injection this desktop allows; null where it allows none (GNOME
// and KDE Plasma on Wayland), with the reason in why.
std::unique_ptr<PasteBack> OpenPasteBack(std::string& why);

// The X11 one, on its own connection to the display; null with why when
// the display or its XTEST extension is missing.
std::unique_ptr<PasteBack> OpenX11PasteBack(std::string& why);

// The Wayland one, when the compositor offers zwp_virtual_keyboard_v1.
std::unique_ptr<PasteBack> OpenWaylandPasteBack(std::string& why);

}  // namespace pick
