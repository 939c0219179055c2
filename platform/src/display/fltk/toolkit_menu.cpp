// Building the FLTK menu array of a menu strip.
#include "display/fltk/toolkit_menu.h"

#include "display/fltk/keys.h"
#include "display/fltk/labels.h"

namespace platform::display::fltk {

// The array is flat: a menu with two items becomes title, item, item, terminator, and one more
// terminator closes the whole strip.
ToolkitMenu::ToolkitMenu(const std::vector<MenuModel>& menus)
{
    for (const MenuModel& menu : menus)
        addMenu(menu);
    // Must be read before the final terminator goes in, after which items_ is never empty.
    empty_ = items_.empty();
    addTerminator();
}

std::optional<MenuPick> ToolkitMenu::PickOf(const Fl_Menu_Item* item)
{
    if (!item || !item->user_data())
        return std::nullopt;
    return *static_cast<const MenuPick*>(item->user_data());
}

// Menu entries hold bare pointers to these texts. A deque leaves its elements in place when it
// grows at the end, so earlier pointers stay valid.
const char* ToolkitMenu::keep(std::string text)
{
    labels_.push_back(std::move(text));
    return labels_.back().c_str();
}

void ToolkitMenu::addMenu(const MenuModel& menu)
{
    Fl_Menu_Item title{};
    title.text = keep(ToolkitLabel(menu.title, 0));
    title.flags = FL_SUBMENU | (menu.enabled ? 0 : FL_MENU_INACTIVE);
    items_.push_back(title);
    addItems(menu.items);
    addTerminator();
}

// An Amiga separator bar is an item of its own; FLTK draws a divider
// under the item before it.
void ToolkitMenu::addItems(const std::vector<MenuItemModel>& items)
{
    // An index rather than a pointer, since items_ may reallocate as it grows. Taken before
    // addItem, it names a submenu's title and not its last sub-item, so the divider lands on the
    // right level. A separator with nothing before it is dropped.
    std::optional<std::size_t> previous;
    for (const MenuItemModel& item : items) {
        if (item.separator) {
            if (previous)
                items_[*previous].flags |= FL_MENU_DIVIDER;
            continue;
        }
        previous = items_.size();
        addItem(item);
    }
}

void ToolkitMenu::addItem(const MenuItemModel& item)
{
    picks_.push_back({item.menu, item.item, item.sub});
    Fl_Menu_Item entry{};
    entry.text = keep(ToolkitLabel(item.label, 0));
    entry.shortcut_ = MenuShortcutOf(item.commandKey);
    entry.user_data_ = &picks_.back();
    entry.flags = (item.enabled ? 0 : FL_MENU_INACTIVE) | (item.checkable ? FL_MENU_TOGGLE : 0) |
                  (item.checked ? FL_MENU_VALUE : 0);
    if (item.subItems.empty()) {
        items_.push_back(entry);
        return;
    }
    entry.flags |= FL_SUBMENU;
    // Without user data PickOf gives nullopt, so a submenu title never counts as a pick.
    entry.user_data_ = nullptr;
    items_.push_back(entry);
    addItems(item.subItems);
    addTerminator();
}

}  // namespace platform::display::fltk
