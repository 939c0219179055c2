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

namespace {

struct Table {
    std::mutex lock;
    std::vector<Bootstrap> entries{HeadlessBootstrap()};
    std::unique_ptr<Backend> current;
    const char* currentName = nullptr;
    bool chosen = false;
};

Table& TheTable()
{
    static Table table;
    return table;
}

const Bootstrap* Find(const std::vector<Bootstrap>& entries, const char* name)
{
    for (const Bootstrap& entry : entries)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

std::string KnownNames(const std::vector<Bootstrap>& entries)
{
    std::string names = "fltk";
    for (const Bootstrap& entry : entries)
        if (std::strcmp(entry.name, "fltk") != 0)
            names += std::string(", ") + entry.name;
    return names;
}

const Bootstrap* ChooseByName(const std::vector<Bootstrap>& entries, const char* name)
{
    const Bootstrap* entry = Find(entries, name);
    if (!entry && std::strcmp(name, "fltk") != 0) {
        std::fprintf(stderr, "VORBIX_DISPLAY names an unknown display \"%s\" (known: %s); no display is open.\n", name,
                     KnownNames(entries).c_str());
        return nullptr;
    }
    if (!entry || !entry->available()) {
        std::fprintf(stderr, "The display \"%s\" is not available (%s); no display is open.\n", name,
                     entry ? "it cannot reach its screen" : "this program is built without it");
        return nullptr;
    }
    return entry;
}

const Bootstrap* ChooseByDefault(const std::vector<Bootstrap>& entries)
{
    for (const Bootstrap& entry : entries)
        if (std::strcmp(entry.name, "headless") != 0 && entry.available())
            return &entry;
    return nullptr;
}

}  // namespace

void RegisterDisplayBootstrap(const Bootstrap& bootstrap)
{
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    for (Bootstrap& entry : table.entries)
        if (std::strcmp(entry.name, bootstrap.name) == 0) {
            entry = bootstrap;
            return;
        }
    table.entries.insert(table.entries.begin(), bootstrap);
}

Backend* CurrentBackend()
{
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    if (!table.chosen) {
        table.chosen = true;
        const char* wanted = std::getenv("VORBIX_DISPLAY");
        const Bootstrap* entry =
            wanted && *wanted ? ChooseByName(table.entries, wanted) : ChooseByDefault(table.entries);
        if (entry) {
            table.current = entry->create();
            table.currentName = table.current ? entry->name : nullptr;
        }
    }
    return table.current.get();
}

// ---- Fallbacks of the hooks ---------------------------------------------------------------

std::optional<FontMetrics> Backend::fontMetrics(const FontSpec& font)
{
    if (font.name == "topaz.font" && font.height == 8)
        return FontMetrics{8, 8, 6, false};
    return std::nullopt;
}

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
    platform::display::CurrentBackend();
    return platform::display::TheTable().currentName;
}
