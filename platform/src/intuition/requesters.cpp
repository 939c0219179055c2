// EasyRequest: the body formatted from its template and arguments, the
// buttons split at "|", shown by the backend; the answer numbered as the
// program expects (rightmost 0, the others 1, 2, ... from the left).
#include "intuition/internal.h"

#include <cctype>
#include <cstdio>

namespace platform::gui {

namespace {

// Builds an EasyRequest's text and buttons, lets the backend show them and turns the chosen button
// into the program's number. FormatEasyText walks the template; ReadConversion parses each
// placeholder and Convert prints one argument for it. EasyRequestArgs receives a bare array
// without a length, so CountPlaceholders first walks the template with the same parser to find how
// many arguments there are. The two walks must keep agreeing on what a placeholder is, or
// arguments would be skipped or read past the end.
struct Conversion {
    std::string prefix;  // "%-08" up to the conversion character
    char type = 0;
    // -1 means none was given, unlike 0, which cuts a string to nothing.
    int precision = -1;
};

// Reads a placeholder at format[at] ('%'); type 0 when it is none of ours.
Conversion ReadConversion(std::string_view format, std::size_t& at)
{
    Conversion conversion;
    std::size_t i = at + 1;
    while (i < format.size() && (format[i] == '-' || format[i] == '0'))
        ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        ++i;
    // The prefix ends here, before any precision, so numbers are printed with flags and width
    // only. For "%-5.3ls" the prefix is "%-5", the precision 3 and the type 's'.
    std::size_t widthEnd = i;
    if (i < format.size() && format[i] == '.') {
        // A point without digits counts as precision 0.
        conversion.precision = 0;
        while (++i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            conversion.precision = conversion.precision * 10 + (format[i] - '0');
    }
    // The 'l' is accepted but not kept, since Convert picks the length that fits its own casts.
    if (i < format.size() && format[i] == 'l')
        ++i;
    if (i < format.size() && std::string_view("dDuUxXsc").find(format[i]) != std::string_view::npos) {
        conversion.prefix.assign(format.substr(at, widthEnd - at));
        conversion.type = format[i];
        // The position moves only on success. CountPlaceholders relies on that to notice a
        // sequence that is not a placeholder.
        at = i + 1;
    }
    return conversion;
}

std::string Convert(const Conversion& conversion, TAG_DATA value)
{
    // One placeholder yields at most 511 characters; snprintf cuts off the rest.
    char piece[512];
    const std::string& prefix = conversion.prefix;
    switch (conversion.type) {
    case 'd':
    case 'D':
        // The value is narrowed to 32 bits first, so the upper half of a wider TAG_DATA does not
        // show, then widened with its sign to the long that "ld" expects.
        std::snprintf(piece, sizeof piece, (prefix + "ld").c_str(), static_cast<long>(static_cast<LONG>(value)));
        break;
    case 'u':
    case 'U':
        std::snprintf(piece, sizeof piece, (prefix + "lu").c_str(),
                      static_cast<unsigned long>(static_cast<ULONG>(value)));
        break;
    case 'x':
    case 'X':
        // The type letter is passed on, so 'X' prints capital digits.
        std::snprintf(piece, sizeof piece, (prefix + "l" + conversion.type).c_str(),
                      static_cast<unsigned long>(static_cast<ULONG>(value)));
        break;
    case 'c':
        std::snprintf(piece, sizeof piece, (prefix + "c").c_str(), static_cast<int>(static_cast<UBYTE>(value)));
        break;
    default: {
        const char* text = value ? reinterpret_cast<const char*>(value) : "";
        // The precision is applied here because the prefix lacks it; the width then pads what is
        // left. "%5.2s" with "hello" gives three spaces and "he".
        std::string clipped = conversion.precision >= 0 ? std::string(text).substr(0, conversion.precision) : text;
        std::snprintf(piece, sizeof piece, (prefix + "s").c_str(), clipped.c_str());
        break;
    }
    }
    return piece;
}

}  // namespace

// The body with its placeholders filled from args; a placeholder without an
// argument left, and any % sequence we do not know, is shown as it stands.
std::string FormatEasyText(std::string_view format, const TAG_DATA* args, std::size_t count)
{
    std::string text;
    std::size_t used = 0;
    for (std::size_t at = 0; at < format.size();) {
        if (format[at] != '%') {
            text += format[at++];
            continue;
        }
        if (at + 1 < format.size() && format[at + 1] == '%') {
            text += '%';
            at += 2;
            continue;
        }
        std::size_t start = at;
        Conversion conversion = ReadConversion(format, at);
        // For an unknown sequence only the '%' is copied, and the scan goes on at the next
        // character, so "%q" comes out through two passes. A known placeholder without an argument
        // is copied whole, because the position is already past it.
        if (!conversion.type || used >= count) {
            text += format.substr(start, conversion.type ? at - start : 1);
            at = conversion.type ? at : start + 1;
            continue;
        }
        text += Convert(conversion, args[used++]);
    }
    return text;
}

std::vector<std::string> SplitButtons(std::string_view buttons)
{
    std::vector<std::string> labels;
    std::size_t start = 0;
    // "Yes|No" gives two labels. An empty string gives one empty label, so the list is never
    // empty.
    for (std::size_t bar; (bar = buttons.find('|', start)) != std::string_view::npos; start = bar + 1)
        labels.emplace_back(buttons.substr(start, bar - start));
    labels.emplace_back(buttons.substr(start));
    return labels;
}

std::size_t CountPlaceholders(std::string_view format)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < format.size();) {
        if (format[at] == '%' && at + 1 < format.size() && format[at + 1] == '%') {
            at += 2;
        } else if (format[at] == '%') {
            std::size_t start = at;
            count += ReadConversion(format, at).type ? 1 : 0;
            // An unknown sequence leaves the position where it was, and without this step the loop
            // would never end.
            at = at == start ? at + 1 : at;
        } else {
            ++at;
        }
    }
    return count;
}

}  // namespace platform::gui

LONG platform::EasyRequestWithArgs(struct Window* window, const struct EasyStruct* easyStruct, const TAG_DATA* args,
                                   std::size_t count)
{
    display::Backend* backend = gui::Display();
    // Without a display the answer is 0, the same as for the rightmost button.
    if (!easyStruct || !backend)
        return 0;
    display::EasyRequestModel request;
    // The request's own title wins, then the window's, then the fixed text.
    request.title = easyStruct->es_Title      ? easyStruct->es_Title
                    : window && window->Title ? window->Title
                                              : "System Request";
    request.body = gui::FormatEasyText(easyStruct->es_TextFormat ? easyStruct->es_TextFormat : "", args, count);
    request.buttons = gui::SplitButtons(easyStruct->es_GadgetFormat ? easyStruct->es_GadgetFormat : "");
    std::optional<int> chosen = backend->easyRequest(gui::IsOpenWindow(window) ? window : nullptr, request);
    // With three buttons last is 2: choices 0 and 1 return 1 and 2, and choice 2 returns 0. A
    // single button always gives 0, as does a request closed without a choice.
    int last = static_cast<int>(request.buttons.size()) - 1;
    if (!chosen || *chosen < 0 || *chosen >= last)
        return 0;
    return *chosen + 1;
}

LONG EasyRequestArgs(struct Window* window, const struct EasyStruct* easyStruct, ULONG*, CONST_APTR args)
{
    // Without a template or arguments the count is 0, so a null array is never indexed and
    // placeholders stay visible in the text.
    std::size_t count = easyStruct && easyStruct->es_TextFormat && args
                            ? platform::gui::CountPlaceholders(easyStruct->es_TextFormat)
                            : 0;
    return platform::EasyRequestWithArgs(window, easyStruct, static_cast<const TAG_DATA*>(args), count);
}
