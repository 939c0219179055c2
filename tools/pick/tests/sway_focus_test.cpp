// The focused window read from sway's tree: its node id and classes, the
// Wayland app id or the X11 class and instance of an Xwayland window, never
// those of its children or of a window beside it.
#include "SwayFocus.h"

#include <gtest/gtest.h>

namespace {

TEST(SwayFocus, TheFocusedNodeGivesItsIdAndClasses)
{
    const struct {
        const char* name;
        const char* tree;
        std::optional<long long> id;
        std::vector<std::string> classes;
    } cases[] = {
        {"a Wayland window",
         R"({"id": 1, "focused": false, "nodes": [{"id": 4, "focused": false, "app_id": "firefox", "nodes": []},
            {"id": 7, "type": "con", "focused": true, "name": "~ \"x\" {}", "nodes": [], "app_id": "foot"}]})",
         7,
         {"foot"}},
        {"an Xwayland window",
         R"({"id": 1, "focused": false, "nodes": [{"id": 9, "focused": true, "app_id": null, "nodes": [],
            "window_properties": {"class": "XTerm", "instance": "xterm"}}]})",
         9,
         {"XTerm", "xterm"}},
        {"no focus", R"({"id": 1, "focused": false, "nodes": []})", std::nullopt, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<pick::FocusedWindow> focused = pick::FocusedInTree(test.tree);
        ASSERT_EQ(focused.has_value(), test.id.has_value());
        if (focused) {
            EXPECT_EQ(focused->id, *test.id);
            EXPECT_EQ(focused->classes, test.classes);
        }
    }
}

}  // namespace
