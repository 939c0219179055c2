// The help document that Vorbix shows with Help...: every node can be
// reached and every link leads somewhere, as the viewer reads it.
#include "AmigaGuide.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the help document from the source tree and checks it with the viewer's own parser, so that
// mistakes show up as a reader would meet them. SetUp() keeps the raw text in text_ and the parsed
// nodes in guide_ for each test. One test walks the links, one looks at the raw command lines, one
// compares a table with what the bridge program prints, and the last searches the rendered text
// for names. A file that cannot be read yields an empty string, which SetUp() reports.
std::string ReadHelpDocument()
{
    const char* source = std::getenv("VORBIX_TEST_SOURCE_DIR");
    std::ifstream stream(std::string(source ? source : ".") + "/docs/Vorbix.guide", std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class HelpDocument : public testing::Test {
protected:
    void SetUp() override
    {
        text_ = ReadHelpDocument();
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so the tests can
        // rely on a parsed guide.
        ASSERT_FALSE(text_.empty()) << "docs/Vorbix.guide cannot be read";
        ASSERT_TRUE(view::LooksLikeGuide(text_));
        guide_ = view::ParseGuide(text_);
    }

    std::string text_;
    view::Guide guide_;
};

TEST_F(HelpDocument, EveryLinkLeadsToANodeAndEveryNodeIsReachableFromMain)
{
    // Must be fatal, because the index is used below to address reached, and -1 would land outside
    // it.
    ASSERT_GE(guide_.Find("Main"), 0);
    std::set<std::string> names;
    for (const view::GuideNode& node : guide_.nodes)
        EXPECT_TRUE(names.insert(node.name).second) << "two nodes named " << node.name;

    // Walks the links from Main. A node is marked when it is put on the waiting list, not when it
    // is taken off, so it is listed at most once and the walk ends even where nodes link to each
    // other in circles.
    std::vector<bool> reached(guide_.nodes.size(), false);
    std::vector<int> waiting = {guide_.Find("Main")};
    reached[std::size_t(waiting.front())] = true;
    while (!waiting.empty()) {
        // The reference is to the guide's node, not to the waiting list, so it stays valid while
        // indexes are removed and added.
        const view::GuideNode& node = guide_.nodes[std::size_t(waiting.back())];
        waiting.pop_back();
        // These three targets may be empty, but a name that is given must exist. They are not
        // followed: only links in the text count towards reaching a node.
        for (const std::string* target : {&node.contents, &node.next, &node.previous})
            EXPECT_TRUE(target->empty() || guide_.Find(*target) >= 0) << node.name << " names " << *target;
        for (const view::GuideLine& line : node.lines) {
            for (const view::GuideSpan& span : line) {
                // The help may not contain spans that run a command, only text and links.
                EXPECT_NE(span.kind, view::GuideSpan::Kind::Command) << node.name << ": " << span.text;
                if (span.kind != view::GuideSpan::Kind::Link)
                    continue;
                const int index = guide_.Find(span.target);
                EXPECT_GE(index, 0) << node.name << " links to the missing node " << span.target;
                // The check above does not stop the test, so a missing node comes here with -1 and
                // must be kept away from the vector.
                if (index >= 0 && !reached[std::size_t(index)]) {
                    reached[std::size_t(index)] = true;
                    waiting.push_back(index);
                }
            }
        }
    }
    for (std::size_t i = 0; i < guide_.nodes.size(); ++i)
        EXPECT_TRUE(reached[i]) << "no link leads to " << guide_.nodes[i].name;
}

// A line that starts with '@' is a command to the viewer; one that was meant
// as text would vanish from the page.
TEST_F(HelpDocument, LinesStartingWithAnAtSignAreKnownCommands)
{
    // Write new entries in lower case, as the word from the document is lowered before the lookup.
    const std::set<std::string> known = {"@database", "@author", "@(c)",  "@$ver:", "@wordwrap", "@node",
                                         "@endnode",  "@toc",    "@next", "@prev",  "@title"};
    std::istringstream lines(text_);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // "@{" opens a link or a style within a line of text, so such a line is no command. A lone
        // '@' is passed over too.
        if (line.size() < 2 || line[0] != '@' || line[1] == '{')
            continue;
        // A line without a blank, such as "@endnode", is taken whole: find() then returns npos and
        // substr() stops at the end.
        std::string word = line.substr(0, line.find(' '));
        for (char& c : word)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(known.count(word)) << "line " << number << ": " << line;
    }
}

// The bridge's settings table gives the defaults the bridge itself uses, read
// from the program in a home of its own, and the programs beside the window
// are described.
TEST_F(HelpDocument, GivesTheBridgesDefaultsAndThePrograms)
{
    const int bridge = guide_.Find("Bridge");
    ASSERT_GE(bridge, 0);
    // The page as plain text, with the markup gone, since the table's rows are matched by their
    // layout.
    const std::string page = view::GuideNodeText(guide_.nodes[std::size_t(bridge)]);
    const char* build = std::getenv("VORBIX_BINARY_DIR");
    const std::string program = std::string(build ? build : ".") + "/tools/bridge/vorbix-bridge";
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "vorbix-bridge was not built";
    // mkdtemp replaces the six X in place, so it needs a string of its own that can be written.
    std::string made = testing::TempDir() + "/vorbix-help-XXXXXX";
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string home = made;
    // The home and each XDG folder named here point into the new, empty folder, so the settings of
    // whoever runs the test do not get into the output, and no display is passed on. The semicolon
    // makes the same shell delete the folder whatever the bridge's exit status; the folder is gone
    // once the pipe is closed.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_DATA_HOME=" + home + "/data XDG_RUNTIME_DIR=" + home + " '" + program +
                                "' --settings 2>/dev/null; rm -rf '" + home + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int settings = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        // Cuts off the newline, and takes the whole line if there is none.
        const std::string entry(line, std::strcspn(line, "\n"));
        const std::size_t equals = entry.find('=');
        ASSERT_NE(equals, std::string::npos) << entry;
        // An entry "size=5" would look for a new line, two blanks, "size", at least one blank, "5"
        // and a blank. The blank at the end keeps 5 from matching a row that says 50.
        const std::regex row("\n  " + entry.substr(0, equals) + " +" + entry.substr(equals + 1) + " ");
        EXPECT_TRUE(std::regex_search(page, row)) << entry << " is not in the table:\n" << page;
        ++settings;
    }
    pclose(pipe);
    // Without this a bridge that prints nothing would pass, as the loop would have compared no
    // row.
    EXPECT_GE(settings, 5);
    std::string pages;
    for (const view::GuideNode& node : guide_.nodes)
        pages += view::GuideNodeText(node);
    for (const char* subject : {"vorbix-pick", "vorbix-clip select", "vorbix-bridge --set", "kept units"})
        EXPECT_NE(pages.find(subject), std::string::npos) << subject;
    // This advice must not appear on any page.
    EXPECT_EQ(pages.find("restart the bridge"), std::string::npos);
}

TEST_F(HelpDocument, DescribesEveryControlAndSettingByItsOwnName)
{
    std::string pages;
    for (const view::GuideNode& node : guide_.nodes)
        pages += view::GuideNodeText(node);
    // Each name has to appear in this exact spelling, with its case, dots and colons, on whichever
    // page. The test does not ask the program for its controls, so a new or renamed one has to be
    // entered here by hand.
    const char* const names[] = {"View Clip",
                                 "Make Clip",
                                 "Delete Clip",
                                 "Update Clip List",
                                 "Clip List:",
                                 "Tool Types:",
                                 "Clip Size (bytes):",
                                 "Clip Type:",
                                 "Clip #:",
                                 "Status:",
                                 "PROJECT",
                                 "Load...",
                                 "Save",
                                 "Edit Text...",
                                 "Edit Image...",
                                 "About..",
                                 "Help...",
                                 "Quit",
                                 "Clip Number",
                                 "_OKAY",
                                 "_CANCEL",
                                 "CLIPPATH",
                                 "CLIPS:",
                                 "TEXTEDITOR",
                                 "C:Ed",
                                 "TEXTVIEWER",
                                 "MultiView",
                                 "IMAGEEDITOR",
                                 "PPaint:PPaint",
                                 "IMAGEVIEWER",
                                 "PROGRAMPATH",
                                 "Vorbix:",
                                 "HELPFILE",
                                 "Vorbix.guide",
                                 "HELPVIEWER",
                                 "T:",
                                 "RAM:",
                                 "PROGDIR:",
                                 "LOCALE:",
                                 "HELP:",
                                 "VORBIX_ASSIGN_",
                                 "VORBIX_DISPLAY=headless",
                                 "VORBIX_SCRIPT",
                                 "vorbix-view",
                                 "vorbix-ed",
                                 "vorbix.info",
                                 "deutsch",
                                 "fran\xC3\xA7",
                                 "ais",
                                 "espa\xC3\xB1ol",
                                 "italiano"};
    for (const char* name : names)
        EXPECT_NE(pages.find(name), std::string::npos) << name;
}

}  // namespace
