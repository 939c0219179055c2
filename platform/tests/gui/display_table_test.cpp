// Choosing the display from the table of backends by VORBIX_DISPLAY's value.
#include "display/backend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::display::Bootstrap;
using platform::display::ChooseDisplay;
using platform::display::DisplayEntry;

// Runs ChooseDisplay once for each case, on a table of two entries built from that case. The first
// entry's bootstrap and the wanted name vary, while the headless entry can be reached in every
// case. Two results are checked apart: the entry chosen, by its name or as null, and the problem,
// by a part of its text or as empty. Both bootstraps have null as their second member, so a choice
// has to be made without it.
const Bootstrap Reachable{[] { return true; }, nullptr};
const Bootstrap Unreachable{[] { return false; }, nullptr};

struct Case {
    const char* what;
    const Bootstrap* fltk;  // null: the program is built without it
    const char* wanted;
    const char* chosen;   // null: none
    const char* problem;  // part of the message, null: no message
};

// Choosing nothing is not by itself a problem: with no name given and no first entry to reach,
// both the entry and the message stay empty. A name that was given but cannot be served yields a
// null entry together with a message.
const Case cases[] = {
    {"no variable takes the first available entry", &Reachable, nullptr, "fltk", nullptr},
    {"an empty variable is no variable", &Reachable, "", "fltk", nullptr},
    {"headless is never taken by default", &Unreachable, nullptr, nullptr, nullptr},
    {"headless is taken when asked for", &Reachable, "headless", "headless", nullptr},
    {"an unknown name fails, naming the known ones", &Reachable, "wayland", nullptr,
     "unknown display \"wayland\" (known: fltk, headless)"},
    {"names are matched exactly", &Reachable, "FLTK", nullptr, "unknown display \"FLTK\""},
    {"a backend not linked in fails", nullptr, "fltk", nullptr, "built without it"},
    {"a backend that cannot reach its screen fails", &Unreachable, "fltk", nullptr, "cannot reach its screen"},
    {"without a linked backend nothing is taken by default", nullptr, nullptr, nullptr, nullptr},
};

TEST(DisplayTable, ChoosesByNameOrByWhatIsAvailable)
{
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A null bootstrap still leaves "fltk" in the table, so asking for it is told apart from
        // asking for an unknown name.
        const DisplayEntry table[] = {{"fltk", test.fltk}, {"headless", &Reachable}};
        platform::display::DisplayChoice choice = ChooseDisplay(table, test.wanted);
        if (test.chosen) {
            ASSERT_NE(choice.entry, nullptr);
            EXPECT_STREQ(choice.entry->name, test.chosen);
        } else {
            EXPECT_EQ(choice.entry, nullptr);
        }
        if (test.problem)
            EXPECT_NE(choice.problem.find(test.problem), std::string::npos) << choice.problem;
        else
            EXPECT_EQ(choice.problem, "");
    }
}

}  // namespace
