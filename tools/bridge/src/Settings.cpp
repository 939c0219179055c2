#include "Settings.h"

#include <platform/icon.h>

#include <charconv>
#include <cstring>

namespace bridge {
namespace {

constexpr const char* IconName = "PROGDIR:vorbix-bridge";
constexpr const char* TemplateName = "vorbix-bridge";
constexpr ULONG UnitCount = 256;

std::optional<ULONG> ParseNumber(std::string_view text, ULONG limit)
{
    ULONG value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

std::optional<bool> ParseChoice(std::string_view text, const char* yes, const char* no)
{
    if (MatchToolValue(yes, std::string(text).c_str()))
        return true;
    if (MatchToolValue(no, std::string(text).c_str()))
        return false;
    return std::nullopt;
}

template <typename Value, typename Parse>
void Apply(CONST_STRPTR const* toolTypes, const char* key, Value& setting, Parse parse,
           std::vector<std::string>& warnings)
{
    CONST_STRPTR text = FindToolType(toolTypes, key);
    if (!text)
        return;
    if (auto value = parse(std::string_view(text)))
        setting = *value;
    else
        warnings.push_back(std::string(key) + "=" + text + " is not understood; the default is used");
}

// The icon of the installed template, else a new tool icon with the defaults.
DiskObject* TemplateIcon()
{
    char path[4096];
    if (FindIconTemplate(TemplateName, path, sizeof path)) {
        path[std::strlen(path) - std::strlen(".info")] = '\0';
        if (DiskObject* icon = GetDiskObject(path))
            return icon;
    }
    DiskObject* icon = GetDefDiskObject(WBTOOL);
    if (icon)
        icon->do_ToolTypes = const_cast<STRPTR*>(DefaultToolTypes);
    return icon;
}

}  // namespace

const char* const DefaultToolTypes[] = {"CLIPUNIT=0",  "HISTORY=0",    "PRIMARY=NO",
                                        "MAXSIZE=64M", "SECRETS=SKIP", nullptr};

std::optional<std::uint64_t> ParseSize(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end == text.data())
        return std::nullopt;
    std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
    int shift = 0;
    if (unit == "K" || unit == "k")
        shift = 10;
    else if (unit == "M" || unit == "m")
        shift = 20;
    else if (unit == "G" || unit == "g")
        shift = 30;
    else if (!unit.empty())
        return std::nullopt;
    if (value > (UINT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}

Settings SettingsFromToolTypes(CONST_STRPTR const* toolTypes, std::vector<std::string>& warnings)
{
    Settings settings;
    if (!toolTypes)
        return settings;
    Apply(
        toolTypes, "CLIPUNIT", settings.unit, [](std::string_view text) { return ParseNumber(text, UnitCount - 1); },
        warnings);
    Apply(
        toolTypes, "HISTORY", settings.history, [](std::string_view text) { return ParseNumber(text, UnitCount); },
        warnings);
    Apply(
        toolTypes, "PRIMARY", settings.followPrimary,
        [](std::string_view text) { return ParseChoice(text, "YES|ON|TRUE", "NO|OFF|FALSE"); }, warnings);
    Apply(
        toolTypes, "MAXSIZE", settings.maxBytes, [](std::string_view text) { return ParseSize(text); }, warnings);
    Apply(
        toolTypes, "SECRETS", settings.skipSecrets,
        [](std::string_view text) { return ParseChoice(text, "SKIP", "KEEP"); }, warnings);
    return settings;
}

Settings LoadSettings(std::vector<std::string>& warnings)
{
    DiskObject* icon = GetDiskObject(IconName);
    if (!icon) {
        if (DiskObject* made = TemplateIcon()) {
            if (!PutDiskObject(IconName, made))
                warnings.push_back("cannot write PROGDIR:vorbix-bridge.info; the defaults are used");
            Settings settings = SettingsFromToolTypes(made->do_ToolTypes, warnings);
            FreeDiskObject(made);
            return settings;
        }
        return {};
    }
    Settings settings = SettingsFromToolTypes(icon->do_ToolTypes, warnings);
    FreeDiskObject(icon);
    return settings;
}

}  // namespace bridge
