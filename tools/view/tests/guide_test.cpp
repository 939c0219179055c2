// AmigaGuide parsing, page rendering and navigation.
#include "AmigaGuide.h"

#include <gtest/gtest.h>

namespace {

// Feeds one small guide through the parser, the HTML renderer and the navigator. ParseGuide()
// gives nodes made of lines made of spans, RenderGuideNode() turns a node into a page with a list
// of link targets, and GuideNavigator moves between nodes and remembers the way back. The tests
// address nodes, lines and spans by position (Main is 0, Usage 1, More Info 2, index 3), so a
// change to this sample shifts their expectations.
const char* const sampleGuide = "@database Sample.guide\n"
                                "@author Somebody\n"
                                "@node Main \"Sample Help\"\n"
                                "Welcome. See @{\" Usage \" link Usage 0} or @{\"More\" link \"More Info\"}.\n"
                                "@{b}Bold@{ub} and @{i}italic@{ui} \\@ sign \\\\ back\n"
                                "Run @{\"this\" system \"rm -rf ~\"} never.\n"
                                "@endnode\n"
                                "@node Usage \"How to use it\"\n"
                                "@toc Index\n"
                                "@next \"More Info\"\n"
                                "Use <it> & enjoy.\tTabbed\n"
                                "@endnode\n"
                                "@node \"More Info\"\n"
                                "@{\"broken\" link Nowhere}\n"
                                "@endnode\n"
                                "@node index\n"
                                "@{\"Main\" link main}\n"
                                "@endnode\n";

TEST(AmigaGuideParse, NodesTitlesLinksAndStyles)
{
    // Blank space before the command and capital letters are accepted, but no other text may come
    // before it.
    ASSERT_TRUE(view::LooksLikeGuide("\n  @DATABASE x"));
    EXPECT_FALSE(view::LooksLikeGuide("text that mentions @database later"));
    const view::Guide guide = view::ParseGuide(sampleGuide);
    EXPECT_EQ(guide.database, "Sample.guide");
    ASSERT_EQ(guide.nodes.size(), 4u);
    EXPECT_EQ(guide.nodes[0].title, "Sample Help");
    EXPECT_EQ(guide.nodes[2].name, "More Info");
    // This node gives no title, so its name stands in.
    EXPECT_EQ(guide.nodes[2].title, "More Info");
    // The target keeps the spelling of the @toc line; Find() ignores case, so it still leads to
    // the node "index".
    EXPECT_EQ(guide.nodes[1].contents, "Index");
    EXPECT_EQ(guide.Find("MORE INFO"), 2);
    EXPECT_EQ(guide.Find("absent"), -1);

    const view::GuideLine& links = guide.nodes[0].lines[0];
    // The spans are the text before the first link, the link, " or ", the second link and the full
    // stop, which puts the links at 1 and 3.
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[1].kind, view::GuideSpan::Kind::Link);
    EXPECT_EQ(links[1].text, " Usage ");
    EXPECT_EQ(links[1].target, "Usage");
    EXPECT_EQ(links[3].target, "More Info");

    const view::GuideLine& styles = guide.nodes[0].lines[1];
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_TRUE(styles[0].bold);
    EXPECT_EQ(styles[0].text, "Bold");
    EXPECT_FALSE(styles[1].bold);
    EXPECT_TRUE(styles[2].italic);
    // In the guide itself the line has \@ and a doubled backslash, which C++ doubles once more;
    // each escape yields one plain character.
    EXPECT_EQ(styles[3].text, " @ sign \\ back");

    const view::GuideSpan& command = guide.nodes[0].lines[2][1];
    EXPECT_EQ(command.kind, view::GuideSpan::Kind::Command);
    EXPECT_EQ(command.text, "this");
    // A system command keeps its label but not what it would run, so the renderer has nothing to
    // put on the page.
    EXPECT_TRUE(command.target.empty());
}

TEST(AmigaGuideRender, EscapesTextAndNumbersLinks)
{
    const view::Guide guide = view::ParseGuide(sampleGuide);
    const view::GuidePage main = view::RenderGuideNode(guide.nodes[0]);
    // A link refers to its target by position in this list, so "link:1" below means More Info.
    EXPECT_EQ(main.targets, (std::vector<std::string>{"Usage", "More Info"}));
    EXPECT_NE(main.html.find("<a href=\"link:1\">More</a>"), std::string::npos);
    EXPECT_NE(main.html.find("<b>Bold</b>"), std::string::npos);
    EXPECT_EQ(main.html.find("rm -rf"), std::string::npos);
    const view::GuidePage usage = view::RenderGuideNode(guide.nodes[1]);
    // The tab fills up to the next multiple of eight columns: 17 characters come before it, so it
    // becomes 7 blanks up to 24. They are counted before escaping, as &lt; takes one column on the
    // page.
    EXPECT_NE(usage.html.find("Use &lt;it&gt; &amp; enjoy.       Tabbed"), std::string::npos);
}

TEST(AmigaGuideNavigation, LinksContentsBackAndBrowse)
{
    view::GuideNavigator navigator(view::ParseGuide(sampleGuide));
    EXPECT_EQ(navigator.Node().name, "Main");
    EXPECT_FALSE(navigator.Back());
    EXPECT_FALSE(navigator.Contents());  // already at the contents
    EXPECT_FALSE(navigator.Previous());

    ASSERT_TRUE(navigator.Follow("usage"));
    EXPECT_EQ(navigator.Current(), 1);
    ASSERT_TRUE(navigator.Contents());  // this node's @toc
    EXPECT_EQ(navigator.Node().name, "index");
    // Going back uses up the entry made for Usage, so the visit to the index leaves no trace in
    // the history checked at the end.
    ASSERT_TRUE(navigator.Back());
    EXPECT_EQ(navigator.Current(), 1);
    ASSERT_TRUE(navigator.Next());  // its @next
    EXPECT_EQ(navigator.Node().name, "More Info");
    // A failed move leaves the current node as it is and adds nothing to the history.
    EXPECT_FALSE(navigator.Follow("Nowhere"));
    EXPECT_EQ(navigator.Node().name, "More Info");
    ASSERT_TRUE(navigator.Next());  // no @next: the following node
    EXPECT_EQ(navigator.Node().name, "index");
    EXPECT_FALSE(navigator.Next());
    ASSERT_TRUE(navigator.Contents());  // no @toc: Main
    EXPECT_EQ(navigator.Current(), 0);
    // The history now holds Main, Usage, More Info and index, one for each successful move not yet
    // undone, and is taken from its end.
    for (const char* expected : {"index", "More Info", "Usage", "Main"}) {
        ASSERT_TRUE(navigator.Back());
        EXPECT_EQ(navigator.Node().name, expected);
    }
    EXPECT_FALSE(navigator.Back());
}

TEST(AmigaGuideNavigation, DocumentWithoutNodesStillHasAPage)
{
    // Text outside any node is dropped. The navigator must still offer an empty node, since
    // callers use Node() without asking whether there is one.
    view::GuideNavigator navigator(view::ParseGuide("@database empty\nstray text\n"));
    EXPECT_TRUE(navigator.Node().lines.empty());
    EXPECT_FALSE(navigator.Follow("elsewhere"));
}

}  // namespace
