/*
 * Sends a paste chord to the focused window through a virtual keyboard that the Wayland compositor
 * offers. Open connects and binds the seat and the manager; the keyboard itself is made at the
 * first Press and reused by later ones. Press translates the chord through a keymap compiled here,
 * which is the same one handed to the compositor, so codes and masks mean the same on both sides.
 * The object owns the connection, and its destructor takes things down in the reverse order.
 */
#include "VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace pick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t Pressed = 1, Released = 0;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

// Called for each global the compositor announces. The first seat is kept if there are several,
// and both objects are bound at version 1, so requests from later versions must not be used on
// them.
void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

// The listener needs an entry for removals too; nothing is done, since the registry lives only for
// the first roundtrip in Open.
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

// Event times are 32-bit milliseconds, so the cast lets them wrap after about 49.7 days; only
// their differences mean something.
std::uint32_t Milliseconds()
{
    return std::uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

}  // namespace

// The keymap, with the codes and masks the chords need.
struct VirtualKeyboard::Keymap {
    // Null names make xkbcommon take the XKB_DEFAULT_ environment variables, or its built-in
    // defaults. A failed context leaves the keymap null, which operator bool reports.
    Keymap()
        : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
          keymap_(context_ ? xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr)
    {
    }
    explicit operator bool() const { return keymap_ != nullptr; }
    std::string Text() const
    {
        // xkbcommon returns a malloc'ed string that the caller must release with free.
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
            // Layout 0 and level 0 only: on a US layout "v" is found, while "V" sits on the
            // shifted level and gives 0.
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

    // The context is declared first because the keymap's initializer uses it.
    std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>> context_;
    std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>> keymap_;
};

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::Open(std::string& why)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why = "no Wayland compositor";
        return nullptr;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    // The globals are filled in by Announce during this roundtrip, so the listener has to be in
    // place before it.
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
    // From here on the new object owns the display, the seat and the manager.
    return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(display, globals.seat, globals.manager));
}

VirtualKeyboard::VirtualKeyboard(wl_display* display, wl_seat* seat, zwp_virtual_keyboard_manager_v1* manager)
    : display_(display), seat_(seat), manager_(manager)
{
}

VirtualKeyboard::~VirtualKeyboard()
{
    if (keyboard_) {
        // Removing the keyboard too soon after the keys could overtake their handling, so the rest
        // of the linger time is waited out; if it has already passed, this returns at once.
        std::this_thread::sleep_until(lastKeys_ + KeyboardLingers);
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    }
    zwp_virtual_keyboard_manager_v1_destroy(manager_);
    wl_seat_destroy(seat_);
    // Requests are buffered on the client's side; the roundtrip makes sure that the compositor has
    // processed them before the connection closes.
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
}

bool VirtualKeyboard::Create(std::string& error)
{
    keymap_ = std::make_unique<Keymap>();
    const std::string text = *keymap_ ? keymap_->Text() : std::string();
    if (text.empty()) {
        error = "the session's keymap does not compile";
        return false;
    }
    const int file = memfd_create("vorbix-pick-keymap", MFD_CLOEXEC);
    // The size includes the terminating null byte, both here and in the keymap request.
    if (file < 0 || ::write(file, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1)) {
        if (file >= 0)
            ::close(file);
        error = "cannot hand the keymap to the compositor";
        return false;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    // The protocol demands a keymap before any key or modifier event. libwayland duplicates the
    // descriptor when it queues the request, so ours can be closed right after.
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file, std::uint32_t(text.size() + 1));
    ::close(file);
    return true;
}

bool VirtualKeyboard::Press(const clip::PasteChord& chord, std::string& error)
{
    // keyboard_ is set only once the keymap text is in the file, so after a failed Create the next
    // Press tries again.
    if (!keyboard_ && !Create(error))
        return false;
    // Looked up before anything is sent, so a chord without a key leaves the seat's state alone.
    const std::uint32_t code = keymap_->CodeOf(chord.key);
    if (code == 0) {
        error = "the keyboard has no key for " + clip::PasteChordText(chord);
        return false;
    }
    // The seat takes this keyboard (and hands its keymap on) at its first
    // event since another keyboard's; the keys follow once that is done.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    if (wl_display_roundtrip(display_) < 0) {
        error = "the compositor refused the keyboard";
        return false;
    }
    std::this_thread::sleep_for(KeymapSettles);
    // The modifiers are sent as state, not as key presses, and must come before the key so that it
    // is read as part of the chord.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, keymap_->MaskOf(chord.modifiers), 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), code, Pressed);
    zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), code, Released);
    // Clears the mask again; otherwise the modifiers would stay held for what follows.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    // The destructor counts its linger time from here.
    lastKeys_ = Clock::now();
    if (wl_display_roundtrip(display_) < 0) {
        error = "the compositor refused the keys";
        return false;
    }
    return true;
}

}  // namespace pick
