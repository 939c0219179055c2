// AmigaGuide hypertext documents: the nodes, their text with styles and
// links, and moving between nodes the way the Amiga's guide viewer does
// (links, Contents, Back, Browse).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace view {

struct GuideSpan {
    enum class Kind { Text, Link, Command };  // Command: a label whose action we never run
    Kind kind = Kind::Text;
    std::string text;
    std::string target;  // for links: the node, or "file/node"
    bool bold = false;
    bool italic = false;
    bool underlined = false;
};

using GuideLine = std::vector<GuideSpan>;

struct GuideNode {
    std::string name;
    std::string title;
    std::string contents;  // @toc of the node
    std::string next;
    std::string previous;
    std::vector<GuideLine> lines;
};

struct Guide {
    std::string database;
    std::string contents;  // the document's @toc
    std::vector<GuideNode> nodes;

    // Index of the node with this name (case does not matter), or -1.
    int Find(std::string_view name) const;
};

bool LooksLikeGuide(std::string_view text);
Guide ParseGuide(std::string_view text);

// HTML for the node with the links as "link:N", N indexing targets.
struct GuidePage {
    std::string html;
    std::vector<std::string> targets;
};
GuidePage RenderGuideNode(const GuideNode& node);

// The node's text as a reader sees it, without styles: links show their
// labels, a command's label stands in brackets.
std::string GuideNodeText(const GuideNode& node);
// Every node's text in the document's order, an empty line between nodes.
std::string GuideText(const Guide& guide);

class GuideNavigator {
public:
    explicit GuideNavigator(Guide guide);

    const Guide& GetGuide() const { return guide_; }
    const GuideNode& Node() const { return guide_.nodes[std::size_t(current_)]; }
    int Current() const { return current_; }

    // Each returns false and stays where it is when there is nowhere to go.
    bool Follow(std::string_view target);
    bool Back();
    bool Contents();
    bool Next();
    bool Previous();

private:
    bool Visit(int index);

    Guide guide_;
    int current_ = 0;
    std::vector<int> history_;
};

}  // namespace view
