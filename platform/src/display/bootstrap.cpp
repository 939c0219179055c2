// The table of display backends and the choice of one on first use, by
// VORBIX_DISPLAY or by what is available; also the generic fallbacks of the
// backend hooks.
#include "display/backend.h"
#include "display/headless/headless.h"
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::display {

// The FLTK bootstrap is defined in the FLTK backend, which only some
// programs link; in the others its address is null.
[[gnu::weak]] extern const Bootstrap FltkBootstrap;

namespace {

// In order of preference when VORBIX_DISPLAY is not set.
const DisplayEntry Table[] = {
    {"fltk", &FltkBootstrap},
    {"headless", &HeadlessBootstrap},
};

// The lock is held while the choice is made. The flag chosen is kept apart from backend because a
// null backend is also the lasting result of a choice that found no display.
struct Current {
    std::mutex lock;
    std::unique_ptr<Backend> backend;
    const char* name = nullptr;
    bool chosen = false;
};

Current& TheCurrent()
{
    static Current current;
    return current;
}

// Joins the names for the error message; for Table it gives "fltk, headless".
std::string KnownNames(std::span<const DisplayEntry> table)
{
    std::string names;
    for (const DisplayEntry& entry : table)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// A display asked for by name is never replaced by another one: each failure returns a null entry
// and a text that says why. The comparison is exact, so "FLTK" counts as unknown.
DisplayChoice ChooseByName(std::span<const DisplayEntry> table, const char* name)
{
    for (const DisplayEntry& entry : table) {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        // This test must come before available(), because an entry stays in the table with a null
        // address when its bootstrap is not linked in.
        if (!entry.bootstrap)
            return {nullptr, std::string("The display \"") + name +
                                 "\" is not available (this program is built without it); no display is open."};
        if (!entry.bootstrap->available())
            return {nullptr, std::string("The display \"") + name +
                                 "\" is not available (it cannot reach its screen); no display is open."};
        return {&entry, {}};
    }
    return {nullptr, std::string("VORBIX_DISPLAY names an unknown display \"") + name +
                         "\" (known: " + KnownNames(table) + "); no display is open."};
}

}  // namespace

// An unset and an empty name both mean an automatic choice. That choice passes over "headless",
// which is therefore used only when it is named. Finding nothing here is no error: the result has
// no entry and no problem text, so CurrentBackend prints nothing.
DisplayChoice ChooseDisplay(std::span<const DisplayEntry> table, const char* wanted)
{
    if (wanted && *wanted)
        return ChooseByName(table, wanted);
    for (const DisplayEntry& entry : table)
        if (std::strcmp(entry.name, "headless") != 0 && entry.bootstrap && entry.bootstrap->available())
            return {&entry, {}};
    return {};
}

// Makes the choice on the first call and returns its result from then on, null when no display is
// open. Current keeps ownership of the backend. Threads that arrive during the first call wait on
// the lock, so only one backend is created.
Backend* CurrentBackend()
{
    Current& current = TheCurrent();
    std::lock_guard guard(current.lock);
    if (!current.chosen) {
        // Set before the attempt, so that a failed choice is neither repeated nor reported again.
        current.chosen = true;
        DisplayChoice choice = ChooseDisplay(Table, std::getenv("VORBIX_DISPLAY"));
        if (!choice.problem.empty())
            std::fprintf(stderr, "%s\n", choice.problem.c_str());
        if (choice.entry) {
            current.backend = choice.entry->bootstrap->create();
            // create() can still return null after available() said yes; the name then stays null
            // too, so that it never names a display that did not open.
            current.name = current.backend ? choice.entry->name : nullptr;
        }
    }
    return current.backend.get();
}

// ---- Fallbacks of the hooks ---------------------------------------------------------------

std::optional<FontMetrics> Backend::fontMetrics(const FontSpec& font)
{
    if (font.name == "topaz.font" && font.height == 8)
        return FontMetrics{8, 8, 6, false};
    return std::nullopt;
}

// Counts every byte as one cell of the font's width, or of 8 pixels when the font has no metrics:
// five characters of topaz 8 give 40. fontMetrics is virtual, so a backend that overrides only
// that hook changes this result as well.
int Backend::textWidth(const FontSpec& font, std::string_view text)
{
    std::optional<FontMetrics> metrics = fontMetrics(font);
    return static_cast<int>(text.size()) * (metrics ? metrics->width : 8);
}

std::optional<int> Backend::easyRequest(Window*, const EasyRequestModel&) { return std::nullopt; }
std::optional<FileChoice> Backend::fileRequest(const FileRequestModel&) { return std::nullopt; }
std::optional<FontChoice> Backend::fontRequest(const FontRequestModel&) { return std::nullopt; }
std::optional<ScreenMode> Backend::screenModeRequest(const ScreenModeRequestModel&) { return std::nullopt; }

}  // namespace platform::display

const char* DisplayName(void)
{
    // Called for its side effect: the name is set only once the choice has been made.
    platform::display::CurrentBackend();
    return platform::display::TheCurrent().name;
}
