// The headless display's input script. One command a line; blank lines and
// lines starting with '#' are passed over. Words are separated by blanks; a
// word in double quotes may hold blanks. <gadget> is a gadget's label, with
// or without its underscore ("_View Clip" or "View Clip"), or #id. Events
// go to the active window (the newest open window of the waiting task).
//
// Input, taken one line each time the program waits for input:
//   gadget <gadget> [code]    release a gadget (GADGETUP); for a list view
//                             the code is the row, which becomes selected
//   down <gadget> [code]      press a gadget (GADGETDOWN)
//   text <gadget> <text...>   type into a string gadget, without Return
//   type <gadget> <text...>   type into a string gadget and press Return
//                             (GADGETUP, code 13)
//   key <key>                 a plain key (VANILLAKEY): one character, or
//                             return, tab, space, esc, backspace, del
//   rawkey <key>              a raw key (RAWKEY): help, esc, del, up, down,
//                             left, right, f1 ... f10, or a number (0x5f)
//   menu <pick> [<pick>...]   a menu pick (MENUPICK); a pick is
//                             "Menu/Item", "Menu/Item/Sub", "Item" alone, or
//                             numbers "0/3"; several picks go in one message
//   close                     the close gadget (CLOSEWINDOW)
//   refresh                   the window needs redrawing (REFRESHWINDOW)
//   zoom                      the zoom gadget (ZipWindow)
//   mouse <x> <y>             a left click in the inner area (MOUSEBUTTONS)
//   ticks                     a timer tick (INTUITICKS)
//   dump                      write what every open window shows
//
// Answers, taken when a requester appears; the answer must be the next
// line of the script (after any dump lines):
//   answer <n>                EasyRequest: the button numbered n (the
//                             rightmost is 0, the others 1, 2, ... from the
//                             left)
//   answer <label>            EasyRequest: the button with that label (any
//                             case)
//   file <path> | file cancel file requester: the chosen file (its drawer is
//                             the part before the last '/' or ':')
//   font <name>/<size> | font cancel   font requester ("Helvetica.font/13")
//   mode <id> | mode cancel   screen mode requester (decimal or 0x hex id)
//
// When the script has ended while the program waits for input, or a
// requester finds no answer in its place, the run ends with a message on
// standard error and exit code 70.
#include "display/headless/script.h"

#include <algorithm>
#include <cctype>

namespace platform::display::headless {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a quoted word starting after its opening quote.
std::string QuotedWord(std::string_view text, std::size_t& at)
{
    std::string word;
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\'))
            ++at;
        word += text[at++];
    }
    if (at < text.size())
        ++at;
    return word;
}

}  // namespace

std::string ScriptLine::verb() const { return words.empty() ? std::string() : Lower(words[0]); }

bool ScriptLine::isKeyword(std::size_t i, std::string_view keyword) const
{
    return i < words.size() && !quoted[i] && Lower(words[i]) == keyword;
}

std::string ScriptLine::rest(std::size_t i) const
{
    std::string joined;
    for (; i < words.size(); ++i)
        joined += (joined.empty() ? "" : " ") + words[i];
    return joined;
}

ScriptLine ParseScriptLine(std::string_view text, int number)
{
    ScriptLine line;
    line.number = number;
    line.text = std::string(text);
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        if (at >= text.size())
            break;
        if (text[at] == '"') {
            ++at;
            line.words.push_back(QuotedWord(text, at));
            line.quoted.push_back(true);
            continue;
        }
        std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at]))
            ++at;
        line.words.emplace_back(text.substr(start, at - start));
        line.quoted.push_back(false);
    }
    return line;
}

void Script::load(std::string_view text, std::string origin)
{
    lines_.clear();
    position_ = 0;
    origin_ = std::move(origin);
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ScriptLine line = ParseScriptLine(text.substr(start, end - start), ++number);
        if (!line.words.empty() && line.words[0][0] != '#')
            lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::optional<ScriptLine> Script::next()
{
    if (position_ >= lines_.size())
        return std::nullopt;
    return lines_[position_++];
}

}  // namespace platform::display::headless
