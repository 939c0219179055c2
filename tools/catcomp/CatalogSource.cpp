// Reading catalog descriptions and translations: comments, commands, message
// lines, continuation lines and the escapes of the usual catalog tools.
#include "CatalogSource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace catcomp {

namespace {

// The source as lines: a CR before the LF is dropped, and a line ending in
// an unescaped backslash goes on with the next line.
struct Line {
    // Joined text, without line ends or the backslashes that continued it. The number is that of
    // the first source line in it, so a diagnostic points to where the entry begins.
    std::string text;
    int number;
};

// Pairs of backslashes at the end are escaped backslashes, so only an odd count leaves one over to
// escape the line end: text ending in one or three goes on, text ending in two does not.
bool EndsInContinuation(const std::string& text)
{
    std::size_t backslashes = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '\\'; ++it)
        ++backslashes;
    return backslashes % 2 == 1;
}

// Cuts the source at each LF and glues continued lines together. Empty lines are kept, since an
// empty line can be the text of a message; an LF at the very end adds no further line.
std::vector<Line> SplitLines(std::string_view source)
{
    std::vector<Line> lines;
    int number = 0;
    bool continuing = false;
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        std::string text(source.substr(0, end));
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        // Counts every physical line, also those joined to an earlier one, so that later numbers
        // still match the source.
        ++number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // lines.back() exists here, because continuing can only be set after a first line was
        // pushed.
        if (continuing)
            lines.back().text += text;
        else
            lines.push_back({text, number});
        // Tests the joined text, not just the new piece. The pop below takes the odd backslash
        // away, so the next piece is appended to an even run and its own ending decides.
        continuing = EndsInContinuation(lines.back().text);
        if (continuing)
            lines.back().text.pop_back();
    }
    return lines;
}

bool IsIdentifierCharacter(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) || character == '_';
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A command line: "#", then any run of "#", blanks and tabs, then the word.
std::pair<std::string, std::string> SplitCommand(const std::string& line)
{
    // For "## Version  x 1.0" this finds the "V"; the word becomes "version" and the argument "x
    // 1.0", its case kept. A line of nothing but "#" and blanks gives two empty strings, which
    // match no command.
    const std::size_t start = line.find_first_not_of("# \t");
    if (start == std::string::npos)
        return {};
    std::size_t end = start;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    std::string word = line.substr(start, end - start);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return {word, Trimmed(std::string_view(line).substr(end))};
}

// Returns -1 for anything but a hex digit, which callers use both to reject a character and to
// find the end of a run of digits.
int HexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return character >= 'a' && character <= 'f' ? character - 'a' + 10 : -1;
}

// A number of the forms C knows ("12", "0x1f", "017") or "$1f".
std::optional<long> ParseNumber(std::string_view untrimmed)
{
    const std::string trimmed = Trimmed(untrimmed);
    std::string_view text = trimmed;
    if (text.empty())
        return std::nullopt;
    // The prefix picks the base: "12" is 12, "$1f" and "0x1f" are 31, "017" is 15. A lone "0"
    // stays decimal, with the same result.
    int base = 10;
    if (text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    long value = 0;
    for (char character : text) {
        const int digit = HexValue(character);
        // A digit must be below the base, so "08" and "1f" are no numbers, and neither is anything
        // with a sign or an inner blank. The limit is tested before the multiplication, not after
        // it.
        if (digit < 0 || digit >= base || value > 0x7FFFFFFF / base)
            return std::nullopt;
        value = value * base + digit;
    }
    // Only a lone "$" leaves nothing to read by now; without this test it would count as 0.
    return text.empty() ? std::nullopt : std::optional<long>(value);
}

// Reads the identifier at the start of a message line; the rest follows it.
std::string IdentifierOf(const std::string& line, std::size_t& end)
{
    end = 0;
    while (end < line.size() && IsIdentifierCharacter(line[end]))
        ++end;
    return line.substr(0, end);
}

// Numbers ids as the catalog tools do: an empty id takes the next free
// number, "+n" the previous id plus n.
class IdCounter {
public:
    // The fields "5", "", "+3", "3", "", "" in turn give 5, 6, 9, 3, 4 and 7: the last one starts
    // at 5 and steps over the used 5 and 6. A field that can't be read returns nullopt and leaves
    // the counter as it was.
    std::optional<int32_t> Next(std::string_view untrimmed)
    {
        const std::string text = Trimmed(untrimmed);
        std::optional<long> id;
        if (text.empty()) {
            long candidate = used.empty() ? 0 : previous + 1;
            while (used.count(candidate))
                ++candidate;
            id = candidate;
        } else if (text.front() == '+') {
            const auto step = ParseNumber(std::string_view(text).substr(1));
            if (step)
                id = previous + *step;
        } else {
            id = ParseNumber(text);
        }
        if (id) {
            previous = *id;
            used.insert(*id);
        }
        return id ? std::optional<int32_t>(static_cast<int32_t>(*id)) : std::nullopt;
    }
    bool IsUsed(long id) const { return used.count(id) > 0; }

private:
    // Starts at -1 so that "+1" on the first message gives 0, the same id an empty field would get
    // there.
    long previous = -1;
    std::set<long> used;
};

// Takes the part after the id: "5/2/10" sets a minimum of 2 and a maximum of 10. A field that is
// missing, empty or no number leaves its default of -1, so "5//10" sets just the maximum.
void ParseLengths(std::string_view fields, Message& message)
{
    const std::size_t first = fields.find('/');
    if (first == std::string_view::npos)
        return;
    const std::string_view lengths = fields.substr(first + 1);
    const std::size_t second = lengths.find('/');
    if (auto minimum = ParseNumber(lengths.substr(0, second)))
        message.minLength = static_cast<int>(*minimum);
    if (second != std::string_view::npos)
        if (auto maximum = ParseNumber(lengths.substr(second + 1)))
            message.maxLength = static_cast<int>(*maximum);
}

}  // namespace

// Linear search; of two messages with the same identifier the first is found. The pointer goes
// into the messages vector, so it is good only until that vector changes.
const Message* Description::Find(std::string_view identifier) const
{
    for (const Message& message : messages)
        if (message.identifier == identifier)
            return &message;
    return nullptr;
}

std::string ResolveEscapes(std::string_view text)
{
    static const std::pair<char, char> Simple[] = {{'n', '\n'},   {'r', '\r'},   {'t', '\t'}, {'v', '\v'}, {'b', '\b'},
                                                   {'e', '\x1B'}, {'c', '\x9B'}, {'g', '\a'}, {'f', '\f'}};
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        // The letter is lowered for the comparisons, so "\N" works like "\n"; text[i] itself keeps
        // its case for the fallback below.
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[++i])));
        const auto simple =
            std::find_if(std::begin(Simple), std::end(Simple), [&](const auto& pair) { return pair.first == letter; });
        if (simple != std::end(Simple)) {
            result += simple->second;
        } else if (letter == 'x') {
            int value = 0, digits = 0;
            // At most two hex digits are taken, so "\x41B" is "A" followed by "B". With no digit
            // at all the result is a plain "x".
            for (; digits < 2 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0; ++digits)
                value = value * 16 + HexValue(text[++i]);
            result += digits ? static_cast<char>(value) : 'x';
        } else if (letter >= '0' && letter <= '7') {
            // The letter is already the first of up to three octal digits: "\101" is 1*64 + 0*8 +
            // 1 = 65, "A".
            int value = letter - '0';
            for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
                 ++digits)
                value = value * 8 + (text[++i] - '0');
            result += static_cast<char>(value);
        } else {
            // An escaped backslash or quote ends up here and loses just the backslash in front.
            result += text[i];
        }
    }
    return result;
}

// Flags, width and precision are dropped; each "*", the length modifiers and the conversion letter
// remain, since these decide which arguments are read. "%-5ld of %*i%%" gives "ld *d ".
std::string Conversions(std::string_view text)
{
    std::string conversions;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        if (++i < text.size() && text[i] == '%') {
            ++i;
            continue;
        }
        // strchr also finds the terminating NUL of its list, so the extra test on text[i] keeps a
        // NUL byte in the text from passing as a flag.
        while (i < text.size() && std::strchr("-+ #0'", text[i]) && text[i])
            ++i;
        for (;
             i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '*');
             ++i)
            if (text[i] == '*')
                conversions += '*';
        while (i < text.size() && std::strchr("hlLqjzt", text[i]) && text[i])
            conversions += text[i++];
        if (i >= text.size())
            break;
        // "%i" and "%d" read the same argument when printing, so they are made to compare equal.
        conversions += text[i] == 'i' ? 'd' : text[i];
        conversions += ' ';
        ++i;
    }
    return conversions;
}

Description ParseDescription(std::string_view source)
{
    Description description;
    IdCounter ids;
    const std::vector<Line> lines = SplitLines(source);
    // A message takes two entries of lines: the identifier line, then its text. The text is
    // fetched by the ++i further down and never passes the comment test, so it may be empty or
    // begin with ";" or "#".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.text.empty() || line.text[0] == ';' || line.text[0] == '#')
            continue;  // commands of a description only matter to code generators
        std::size_t end = 0;
        Message message;
        message.identifier = IdentifierOf(line.text, end);
        message.line = line.number;
        if (message.identifier.empty()) {
            description.diagnostics.push_back({line.number, true, "a message line must start with its identifier"});
            continue;
        }
        const std::string rest = Trimmed(std::string_view(line.text).substr(end));
        const std::string fields = rest.size() >= 2 && rest.front() == '(' && rest.back() == ')'
                                       ? rest.substr(1, rest.size() - 2)
                                       : std::string();
        // Nothing after the identifier, or "()", is fine and means an automatic id; anything else
        // has to stand in parentheses.
        if (!rest.empty() && fields.empty() && rest != "()") {
            description.diagnostics.push_back({line.number, true, "expected (id/min/max) after the identifier"});
            continue;
        }
        const std::string idText = fields.substr(0, fields.find('/'));
        const bool explicitId = !Trimmed(idText).empty() && Trimmed(idText)[0] != '+';
        // Has to come before ids.Next(), which enters the id as used and would make every explicit
        // id look like a duplicate. The message is still kept after the diagnostic.
        if (explicitId && ParseNumber(idText) && ids.IsUsed(*ParseNumber(idText)))
            description.diagnostics.push_back({line.number, true, "id " + Trimmed(idText) + " is used twice"});
        const auto id = ids.Next(idText);
        if (!id) {
            description.diagnostics.push_back({line.number, true, "bad id \"" + idText + "\""});
            continue;
        }
        message.id = *id;
        ParseLengths(fields, message);
        // Looked up before the message is added, so that it can't find itself.
        if (description.Find(message.identifier))
            description.diagnostics.push_back(
                {line.number, true, "identifier " + message.identifier + " is used twice"});
        if (i + 1 >= lines.size()) {
            description.diagnostics.push_back({line.number, true, message.identifier + " has no text"});
            break;
        }
        message.text = ResolveEscapes(lines[++i].text);
        description.messages.push_back(std::move(message));
    }
    return description;
}

Translation ParseTranslation(std::string_view source)
{
    Translation translation;
    const std::vector<Line> lines = SplitLines(source);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.text.empty() || line.text[0] == ';')
            continue;
        if (line.text[0] == '#') {
            const auto [command, argument] = SplitCommand(line.text);
            // Unknown commands are passed over. A repeated version, language or codeset replaces
            // the earlier one, while chunks add up in source order.
            if (command == "version")
                translation.version = argument;
            else if (command == "language")
                translation.language = argument;
            else if (command == "codeset")
                translation.codeSet = static_cast<uint32_t>(ParseNumber(argument).value_or(0));
            else if (command == "chunk" && argument.size() >= 4)
                translation.chunks.emplace_back(argument.substr(0, 4), Trimmed(std::string_view(argument).substr(4)));
            continue;
        }
        std::size_t end = 0;
        const std::string identifier = IdentifierOf(line.text, end);
        if (identifier.empty()) {
            translation.diagnostics.push_back({line.number, true, "a message line must start with its identifier"});
            continue;
        }
        if (i + 1 >= lines.size()) {
            translation.diagnostics.push_back({line.number, false, identifier + " has no translation"});
            break;
        }
        if (translation.texts.count(identifier))
            translation.diagnostics.push_back({line.number, false, identifier + " is translated twice"});
        // A second translation replaces the first, in texts and lines alike. Both maps must keep
        // the same keys, as CompileCatalog looks up the line of each text with at().
        translation.texts[identifier] = ResolveEscapes(lines[++i].text);
        translation.lines[identifier] = line.number;
    }
    if (translation.version.empty())
        translation.diagnostics.push_back({0, true, "no \"## version\" line"});
    if (translation.language.empty())
        translation.diagnostics.push_back({0, true, "no \"## language\" line"});
    return translation;
}

}  // namespace catcomp
