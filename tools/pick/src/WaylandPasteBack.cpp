// Pasting back on wlroots compositors: the picker's window (on Xwayland)
// hides, the compositor gives the focus back to the window that had it,
// and a virtual keyboard with the session's keymap presses the paste keys.
// On sway the focused window's app id comes from its IPC socket, for the
// terminals' keys.
#include "PasteBack.h"
#include "SwayFocus.h"
#include "VirtualKeyboard.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace pick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FocusWait = std::chrono::milliseconds(1000);
// Where no compositor tells where the focus is, the time it is given to move.
constexpr auto FocusSettle = std::chrono::milliseconds(100);

class WaylandPasteBack : public PasteBack {
public:
    explicit WaylandPasteBack(std::unique_ptr<VirtualKeyboard> keyboard) : keyboard_(std::move(keyboard)) {}

    void Remember() override { focused_ = AskSwayForFocus(); }
    void ExpectClipboard() override
    {
        if (watch_)
            watch_->Expect();
    }
    bool Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error) override;

private:
    void WaitForFocusBack();

    std::unique_ptr<VirtualKeyboard> keyboard_;
    std::optional<FocusedWindow> focused_;
    // The picker's window is on Xwayland, which sees the compositor's clipboard change.
    std::unique_ptr<ClipboardWatch> watch_ = OpenClipboardWatch();
};

void WaylandPasteBack::WaitForFocusBack()
{
    if (!focused_) {
        std::this_thread::sleep_for(FocusSettle);
        return;
    }
    const auto end = Clock::now() + FocusWait;
    while (Clock::now() < end) {
        const std::optional<FocusedWindow> now = AskSwayForFocus();
        if (now && now->id == focused_->id)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool WaylandPasteBack::Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error)
{
    if (!clipboardHeldIt && watch_ && !watch_->Wait()) {
        error = "the clipboard did not take the clip (is vorbix-bridge running?)";
        return false;
    }
    WaitForFocusBack();
    const std::vector<std::string> classes = focused_ ? focused_->classes : std::vector<std::string>();
    return keyboard_->Press(clip::PasteChordFor(classes, setting), error);
}

}  // namespace

std::unique_ptr<PasteBack> OpenWaylandPasteBack(std::string& why)
{
    std::unique_ptr<VirtualKeyboard> keyboard = VirtualKeyboard::Open(why);
    return keyboard ? std::make_unique<WaylandPasteBack>(std::move(keyboard)) : nullptr;
}

std::unique_ptr<PasteBack> OpenPasteBack(std::string& why)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return OpenWaylandPasteBack(why);
    return OpenX11PasteBack(why);
}

}  // namespace pick
