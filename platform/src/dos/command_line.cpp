// The tokeniser of our shell: AmigaDOS quoting, nothing else. There is no
// variable, backquote or redirection syntax, so no text in an item can make
// more of the line than that one item.
#include "dos/command_line.h"

#include "platform/dos.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The character that "*c" stands for inside quotes.
char Unescaped(char c)
{
    // A character without a special meaning stands for itself, so "**" gives one star and a star
    // before a quote gives the quote.
    switch (c) {
    case 'n':
    case 'N':
        return '\n';
    case 'e':
    case 'E':
        return '\x1b';
    default:
        return c;
    }
}

// Reads a quoted item starting after its opening quote; false when the
// closing quote is missing.
bool ReadQuoted(std::string_view line, size_t& position, std::string& text)
{
    while (position < line.size()) {
        char c = line[position++];
        if (c == '"')
            return true;
        // The star and the character after it are taken as a pair, so a quote after a star does
        // not close the item. A star at the very end has no partner and leaves the item unclosed.
        if (c == '*') {
            if (position == line.size())
                return false;
            c = Unescaped(line[position++]);
        }
        text += c;
    }
    return false;
}

void ReadPlain(std::string_view line, size_t& position, std::string& text)
{
    // Quotes, stars and semicolons have no meaning inside a plain item: a;b is one item of three
    // characters.
    while (position < line.size() && !IsBlank(line[position]) && line[position] != '\n')
        text += line[position++];
}

bool OnlyBlanksFrom(std::string_view line, size_t position)
{
    for (; position < line.size(); ++position)
        if (!IsBlank(line[position]) && line[position] != '\n')
            return false;
    return true;
}

}  // namespace

CommandLine SplitCommandLine(std::string_view line)
{
    CommandLine result;
    size_t position = 0;
    for (;;) {
        while (position < line.size() && IsBlank(line[position]))
            ++position;
        if (position == line.size())
            return result;
        // A semicolon starts a comment only where an item could begin. The comment runs to the
        // newline, which is then checked below like any other.
        if (line[position] == ';') {
            position = line.find('\n', position);
            if (position == std::string_view::npos)
                return result;
        }
        if (line[position] == '\n') {
            // One trailing newline is fine, but text on a further line is an error, so a second
            // command is never run or merged into the first. The items read so far stay in the
            // result.
            if (!OnlyBlanksFrom(line, position))
                result.error = ERROR_TOO_MANY_ARGS;
            return result;
        }
        CommandItem item;
        if (line[position] == '"') {
            item.quoted = true;
            ++position;
            if (!ReadQuoted(line, position, item.text)) {
                result.error = ERROR_UNMATCHED_QUOTES;
                return result;
            }
        } else {
            ReadPlain(line, position, item.text);
        }
        result.items.push_back(std::move(item));
    }
}

std::vector<std::string> ApplyConfigLines(std::string_view text,
                                          const std::function<std::string(const CommandLine& line)>& apply)
{
    std::vector<std::string> problems;
    for (int number = 1; !text.empty(); ++number) {
        size_t end = text.find('\n');
        // On a last line without a newline, end is npos and substr takes all that remains.
        std::string_view line = text.substr(0, end);
        // The '#' must be the first character of the line; after a blank it is read as an ordinary
        // item.
        if (!line.starts_with("#")) {
            CommandLine words = SplitCommandLine(line);
            // Blank lines and ';' comments yield no items and are skipped, so apply can rely on
            // items[0]. They still count in the line number of a message.
            std::string problem = words.error == ERROR_UNMATCHED_QUOTES ? "unmatched quotes"
                                  : words.items.empty()                 ? std::string()
                                                                        : apply(words);
            if (!problem.empty())
                problems.push_back("line " + std::to_string(number) + ": " + problem);
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return problems;
}

}  // namespace platform
