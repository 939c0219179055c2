// A window's menu strip as an FLTK menu array: each Amiga menu a submenu
// title, separator bars as FLTK dividers, command keys as Ctrl shortcuts.
// Every item carries its menu, item and sub-item numbers, so a pick from
// the menu bar, a shortcut or the right-button popup names what to post.
#pragma once

#include "display/backend.h"

#include <FL/Fl_Menu_Item.H>
#include <deque>

namespace platform::display::fltk {

class ToolkitMenu {
public:
    explicit ToolkitMenu(const std::vector<MenuModel>& menus);
    ToolkitMenu(const ToolkitMenu&) = delete;
    ToolkitMenu& operator=(const ToolkitMenu&) = delete;

    // The array for Fl_Menu_::menu(), or null when the strip is empty.
    const Fl_Menu_Item* items() const { return empty_ ? nullptr : items_.data(); }
    // The numbers of a picked item, or nullopt for one without (a title).
    static std::optional<MenuPick> PickOf(const Fl_Menu_Item* item);

private:
    void addMenu(const MenuModel& menu);
    void addItems(const std::vector<MenuItemModel>& items);
    void addItem(const MenuItemModel& item);
    void addTerminator() { items_.push_back(Fl_Menu_Item{}); }
    const char* keep(std::string text);

    std::deque<std::string> labels_;
    std::deque<MenuPick> picks_;
    std::vector<Fl_Menu_Item> items_;
    bool empty_ = true;
};

}  // namespace platform::display::fltk
