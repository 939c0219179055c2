// Lines that start with "@" and a word are commands; "@{...}" inside a line
// changes the style or makes a button. Buttons that would run programs or
// ARexx scripts (system, rx, rxs) are shown but never run: a document must
// not be able to start commands on the reader's machine.
#include "AmigaGuide.h"

#include <algorithm>
#include <cctype>

namespace view {

namespace {

// The lambda takes unsigned char because std::tolower accepts only that range or EOF, and a byte
// above 127 can be negative as a plain char.
std::string Lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Splits command arguments at blanks, keeping "quoted words" together.
std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        std::string word;
        // A quote opens a quoted word only at the start of a word. The word may hold blanks or be
        // empty, and without a closing quote it runs to the end of the text. So "See also" link
        // Intro gives three words: See also, link and Intro.
        if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            word = text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        words.push_back(word);
    }
    return words;
}

// ParseGuide holds one Style and hands it to a new LineParser for each line, so bold switched on
// in one line lasts until it is switched off or the next @node resets it.
struct Style {
    bool bold = false;
    bool italic = false;
    bool underlined = false;
};

// Turns one line into spans. Plain characters gather in pending_ and become a span only when a
// button, a style command or the end of the line flushes them. Use an instance for one line only,
// since Parse moves line_ out.
class LineParser {
public:
    explicit LineParser(Style& style) : style_(style) {}

    GuideLine Parse(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size();) {
            // A backslash escapes only @ and another backslash; before anything else it is
            // ordinary text. This test has to come before the one for "@{", so that \@{b} shows as
            // @{b} instead of switching to bold.
            if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '@' || text[i + 1] == '\\')) {
                pending_ += text[i + 1];
                // An "@{" with no closing brace later in the line fails this test and is kept as
                // text, character by character.
                i += 2;
            } else if (text.substr(i, 2) == "@{" && text.find('}', i) != std::string_view::npos) {
                const std::size_t end = text.find('}', i);
                InlineCommand(text.substr(i + 2, end - i - 2));
                i = end + 1;
            } else {
                pending_ += text[i++];
            }
        }
        Flush();
        return std::move(line_);
    }

private:
    void InlineCommand(std::string_view body)
    {
        const std::vector<std::string> words = SplitArguments(body);
        if (words.empty())
            return;
        // The quotes are gone once the words are split, so the raw body is asked whether its first
        // word was quoted. That alone tells a button labelled "b" from the style command b.
        const bool labelled = !body.empty() && body.find_first_not_of(" \t") != std::string_view::npos &&
                              body[body.find_first_not_of(" \t")] == '"';
        if (labelled)
            Button(words);
        else
            StyleCommand(Lowered(words[0]));
    }

    void Button(const std::vector<std::string>& words)
    {
        // Text collected before the button has to become its own span first, or it would land
        // after the button.
        Flush();
        GuideSpan span = Styled(words[0]);
        const std::string action = words.size() > 1 ? Lowered(words[1]) : "";
        // A link needs label, action and target: "Intro" link Main 5 leads to Main, and the words
        // after the target are ignored. Any other action, a link without a target or a lone label
        // becomes a Command span, which keeps the label but not the action.
        if ((action == "link" || action == "alink") && words.size() > 2) {
            span.kind = GuideSpan::Kind::Link;
            span.target = words[2];
        } else {
            span.kind = GuideSpan::Kind::Command;
        }
        line_.push_back(span);
    }

    void StyleCommand(const std::string& command)
    {
        // Flushing before the change gives the text already collected the old style; only what
        // follows gets the new one. Unknown commands change nothing and leave no trace in the
        // text.
        Flush();
        if (command == "b")
            style_.bold = true;
        else if (command == "ub")
            style_.bold = false;
        else if (command == "i")
            style_.italic = true;
        else if (command == "ui")
            style_.italic = false;
        else if (command == "u")
            style_.underlined = true;
        else if (command == "uu")
            style_.underlined = false;
        else if (command == "plain")
            style_ = Style{};
        else if (command == "amigaguide")
            pending_ += "AmigaGuide\u00AE";
    }

    GuideSpan Styled(std::string text) const
    {
        GuideSpan span;
        span.text = std::move(text);
        span.bold = style_.bold;
        span.italic = style_.italic;
        span.underlined = style_.underlined;
        return span;
    }

    void Flush()
    {
        // An empty pending_ adds no span, so neighbouring commands do not leave empty spans
        // behind. The clear() puts the string back into a known state after the move.
        if (!pending_.empty())
            line_.push_back(Styled(std::move(pending_)));
        pending_.clear();
    }

    Style& style_;
    GuideLine line_;
    std::string pending_;
};

// A line starting with "@{" is text that opens with an inline command, and a lone "@" is text too.
bool IsLineCommand(std::string_view line) { return line.size() > 1 && line[0] == '@' && line[1] != '{'; }

void NodeCommand(GuideNode& node, const std::string& name, const std::vector<std::string>& words)
{
    const std::string argument = words.size() > 1 ? words[1] : "";
    if (name == "@title")
        node.title = argument;
    else if (name == "@toc")
        node.contents = argument;
    else if (name == "@next")
        node.next = argument;
    else if (name == "@prev")
        node.previous = argument;
}

}  // namespace

int Guide::Find(std::string_view name) const
{
    // Names are compared in lower case, and when several nodes share a name the first one wins.
    const std::string wanted = Lowered(name);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (Lowered(nodes[i].name) == wanted)
            return int(i);
    return -1;
}

bool LooksLikeGuide(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && Lowered(text.substr(start, 9)) == "@database";
}

Guide ParseGuide(std::string_view text)
{
    Guide guide;
    GuideNode* node = nullptr;
    Style style;
    // The <= lets a text that ends in a newline yield one last empty line, and an empty text one
    // empty line. When no newline is left, end is the text's size, start goes one past it and the
    // loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Drops the carriage return of CR LF line ends, which would otherwise end up in the last
        // word or span.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (IsLineCommand(line)) {
            const std::vector<std::string> words = SplitArguments(line);
            const std::string name = Lowered(words.empty() ? "" : words[0]);
            if (name == "@node") {
                guide.nodes.push_back({});
                // The pointer aims into guide.nodes, which may move its elements when it grows, so
                // it is set anew after each push_back.
                node = &guide.nodes.back();
                node->name = words.size() > 1 ? words[1] : "";
                // Without a title the node shows its name; a later @title inside the node replaces
                // either.
                node->title = words.size() > 2 ? words[2] : node->name;
                style = Style{};
            } else if (name == "@endnode") {
                // From here to the next @node, text lines are dropped, and a @toc counts for the
                // whole document again.
                node = nullptr;
            } else if (name == "@database") {
                guide.database = words.size() > 1 ? words[1] : "";
            } else if (node) {
                NodeCommand(*node, name, words);
            } else if (name == "@toc" && words.size() > 1) {
                guide.contents = words[1];
            }
            // Command lines never reach the text, not even unknown ones.
            continue;
        }
        if (node)
            node->lines.push_back(LineParser(style).Parse(line));
    }
    return guide;
}

GuidePage RenderGuideNode(const GuideNode& node)
{
    // Escapes the characters HTML treats as markup and expands tabs to stops every 8 columns. The
    // column is passed by reference because a line's spans share it: a tab at column 3 adds 5
    // spaces, one at column 8 adds 8.
    const auto escape = [](const std::string& text, std::size_t& column) {
        std::string out;
        for (const char c : text) {
            if (c == '\t') {
                const std::size_t spaces = 8 - column % 8;
                out.append(spaces, ' ');
                column += spaces;
                continue;
            }
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out += c;
            // UTF-8 continuation bytes (binary 10xxxxxx) take no column, so a two-byte letter
            // counts once.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++column;
        }
        return out;
    };
    GuidePage page;
    page.html = "<html><body><pre>";
    for (const GuideLine& line : node.lines) {
        std::size_t column = 0;
        for (const GuideSpan& span : line) {
            std::string text = escape(span.text, column);
            if (span.bold)
                text = "<b>" + text + "</b>";
            if (span.italic)
                text = "<i>" + text + "</i>";
            if (span.underlined)
                text = "<u>" + text + "</u>";
            if (span.kind == GuideSpan::Kind::Link) {
                // The link holds the index its target is about to get in page.targets, so the
                // number must be taken before the push_back. The target itself never enters the
                // HTML and needs no escaping.
                text = "<a href=\"link:" + std::to_string(page.targets.size()) + "\">" + text + "</a>";
                page.targets.push_back(span.target);
            } else if (span.kind == GuideSpan::Kind::Command) {
                text = "<font color=\"#808080\">[" + text + "]</font>";
            }
            page.html += text;
        }
        page.html += '\n';
    }
    page.html += "</pre></body></html>";
    return page;
}

std::string GuideNodeText(const GuideNode& node)
{
    std::string text;
    for (const GuideLine& line : node.lines) {
        for (const GuideSpan& span : line)
            text += span.kind == GuideSpan::Kind::Command ? "[" + span.text + "]" : span.text;
        text += '\n';
    }
    return text;
}

std::string GuideText(const Guide& guide)
{
    std::string text;
    for (const GuideNode& node : guide.nodes)
        text += (text.empty() ? "" : "\n") + GuideNodeText(node);
    return text;
}

GuideNavigator::GuideNavigator(Guide guide) : guide_(std::move(guide))
{
    // Node() indexes the nodes unchecked, so there must be at least one; a guide without any gets
    // an empty "main".
    if (guide_.nodes.empty())
        guide_.nodes.push_back({"main", "", "", "", "", {}});
    const int main = guide_.Find("main");
    current_ = main < 0 ? 0 : main;
}

// Moves forward and remembers the node left behind. Negative indexes, such as Find's -1, are
// refused here, but the upper bound is the caller's job.
bool GuideNavigator::Visit(int index)
{
    if (index < 0)
        return false;
    history_.push_back(current_);
    current_ = index;
    return true;
}

bool GuideNavigator::Follow(std::string_view target) { return Visit(guide_.Find(target)); }

bool GuideNavigator::Back()
{
    if (history_.empty())
        return false;
    // Sets current_ directly, because Visit would push the node being left and Back would then
    // swap between two nodes.
    current_ = history_.back();
    history_.pop_back();
    return true;
}

bool GuideNavigator::Contents()
{
    // The node's own contents come first, then the document's, then "main"; if the name is not
    // found, the first node serves.
    std::string target = Node().contents.empty() ? guide_.contents : Node().contents;
    int index = guide_.Find(target.empty() ? "main" : target);
    if (index < 0)
        index = 0;
    // Asking for the contents while already there returns false and adds nothing to the history.
    return index != current_ && Visit(index);
}

bool GuideNavigator::Next()
{
    // A @next naming an unknown node gives -1 and Visit refuses it; there is no fallback to the
    // following node.
    const int index = Node().next.empty() ? current_ + 1 : guide_.Find(Node().next);
    return index < int(guide_.nodes.size()) && Visit(index);
}

bool GuideNavigator::Previous()
{
    // On the first node without a @prev this gives -1, which Visit refuses.
    const int index = Node().previous.empty() ? current_ - 1 : guide_.Find(Node().previous);
    return Visit(index);
}

}  // namespace view
