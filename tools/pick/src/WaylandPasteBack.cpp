// Pasting back on wlroots compositors: the picker's window (on Xwayland)
// hides, the compositor gives the focus back to the window that had it,
// and a virtual keyboard (zwp_virtual_keyboard_v1) with the session's
// keymap presses the paste keys. On sway the focused window's app id comes
// from its IPC socket, for the terminals' keys.
#include "PasteBack.h"
#include "SwayFocus.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace pick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FocusWait = std::chrono::milliseconds(1000);
// Where no compositor tells where the focus is, the time it is given to move.
constexpr auto FocusSettle = std::chrono::milliseconds(100);
constexpr std::uint32_t Pressed = 1, Released = 0;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void Remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener = {Announce, Remove};

template <typename Object, void (*Destroy)(Object*)>
struct Deleter {
    void operator()(Object* object) const
    {
        if (object)
            Destroy(object);
    }
};

// The keymap of the session (XKB_DEFAULT_* or the system's default), with
// the codes and masks the chords need.
class Keymap {
public:
    Keymap()
        : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
          keymap_(context_ ? xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr)
    {
    }
    explicit operator bool() const { return keymap_ != nullptr; }
    std::string Text() const
    {
        const std::unique_ptr<char, decltype(&std::free)> text(
            xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
        return text ? std::string(text.get()) : std::string();
    }
    // The evdev code of the key that gives the keysym at its first level; 0 for none.
    std::uint32_t CodeOf(const std::string& name) const
    {
        const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (wanted == XKB_KEY_NoSymbol)
            return 0;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_.get()); code <= xkb_keymap_max_keycode(keymap_.get());
             ++code) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), code, 0, 0, &symbols);
            for (int index = 0; index < count; ++index)
                if (symbols[index] == wanted)
                    return code - 8;
        }
        return 0;
    }
    std::uint32_t MaskOf(unsigned modifiers) const
    {
        std::uint32_t mask = 0;
        for (const auto& [modifier, name] :
             {std::pair{clip::ModifierControl, XKB_MOD_NAME_CTRL}, std::pair{clip::ModifierShift, XKB_MOD_NAME_SHIFT},
              std::pair{clip::ModifierAlt, XKB_MOD_NAME_ALT}, std::pair{clip::ModifierSuper, XKB_MOD_NAME_LOGO}})
            if (modifiers & modifier)
                if (const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_.get(), name);
                    index != XKB_MOD_INVALID)
                    mask |= 1u << index;
        return mask;
    }

private:
    std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>> context_;
    std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>> keymap_;
};

class WaylandPasteBack : public PasteBack {
public:
    WaylandPasteBack(wl_display* display, Globals globals) : display_(display), globals_(globals) {}
    ~WaylandPasteBack() override
    {
        zwp_virtual_keyboard_manager_v1_destroy(globals_.manager);
        wl_seat_destroy(globals_.seat);
        wl_display_disconnect(display_);
    }

    void Remember() override { focused_ = AskSwayForFocus(); }
    void ExpectClipboard() override
    {
        if (watch_)
            watch_->Expect();
    }
    bool Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error) override;

private:
    void WaitForFocusBack();
    bool SendChord(const clip::PasteChord& chord, std::string& error);

    wl_display* display_;
    Globals globals_;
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

bool WaylandPasteBack::SendChord(const clip::PasteChord& chord, std::string& error)
{
    const Keymap keymap;
    const std::string text = keymap ? keymap.Text() : std::string();
    const std::uint32_t code = keymap ? keymap.CodeOf(chord.key) : 0;
    if (text.empty() || code == 0) {
        error = "the keyboard has no key for " + clip::PasteChordText(chord);
        return false;
    }
    const int file = memfd_create("vorbix-pick-keymap", MFD_CLOEXEC);
    if (file < 0 || ::write(file, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1)) {
        if (file >= 0)
            ::close(file);
        error = "cannot hand the keymap to the compositor";
        return false;
    }
    std::unique_ptr<zwp_virtual_keyboard_v1, Deleter<zwp_virtual_keyboard_v1, zwp_virtual_keyboard_v1_destroy>>
        keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals_.manager, globals_.seat));
    zwp_virtual_keyboard_v1_keymap(keyboard.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                   std::uint32_t(text.size() + 1));
    ::close(file);
    const auto time = [] {
        return std::uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    };
    zwp_virtual_keyboard_v1_modifiers(keyboard.get(), keymap.MaskOf(chord.modifiers), 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard.get(), time(), code, Pressed);
    zwp_virtual_keyboard_v1_key(keyboard.get(), time(), code, Released);
    zwp_virtual_keyboard_v1_modifiers(keyboard.get(), 0, 0, 0, 0);
    if (wl_display_roundtrip(display_) < 0) {
        error = "the compositor refused the keys";
        return false;
    }
    return true;
}

bool WaylandPasteBack::Paste(bool clipboardHeldIt, const std::vector<clip::PasteKeysEntry>& setting, std::string& error)
{
    if (!clipboardHeldIt && watch_ && !watch_->Wait()) {
        error = "the clipboard did not take the clip (is vorbix-bridge running?)";
        return false;
    }
    WaitForFocusBack();
    const std::vector<std::string> classes = focused_ ? focused_->classes : std::vector<std::string>();
    return SendChord(clip::PasteChordFor(classes, setting), error);
}

}  // namespace

std::unique_ptr<PasteBack> OpenWaylandPasteBack(std::string& why)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why = "no Wayland compositor";
        return nullptr;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    if (!globals.manager || !globals.seat) {
        why = "the compositor lets no program send keys (it offers no virtual keyboard)";
        if (globals.manager)
            zwp_virtual_keyboard_manager_v1_destroy(globals.manager);
        if (globals.seat)
            wl_seat_destroy(globals.seat);
        wl_display_disconnect(display);
        return nullptr;
    }
    return std::make_unique<WaylandPasteBack>(display, globals);
}

std::unique_ptr<PasteBack> OpenPasteBack(std::string& why)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return OpenWaylandPasteBack(why);
    return OpenX11PasteBack(why);
}

}  // namespace pick
