// A window's menu strip: attaching and removing it, finding an item by its
// pick code, and the plain model of the strip that the backend shows.
#include "intuition/internal.h"

namespace platform::gui {

namespace {

// Links a program's Menu and MenuItem lists to the display in both directions. Setting, resetting
// or clearing a strip stores it on the window, builds a fresh model from the lists and tells the
// backend. ItemAddress goes back from a pick code to the item by counting along the same lists.
// Model numbers and pick codes therefore both depend on list order, counted from 0.
template <typename Entry, typename Next>
Entry* Nth(Entry* first, unsigned index, Next next)
{
    // The index is tested before it is lowered, so 0 gives the first entry and 2 calls next twice.
    // A list that is too short gives null.
    while (first && index--)
        first = next(first);
    return first;
}

std::string ItemLabel(const MenuItem* item)
{
    // ItemFill points to an IntuiText only when ITEMTEXT is set; without the flag it must not be
    // read as one.
    if (!(item->Flags & ITEMTEXT) || !item->ItemFill)
        return {};
    const auto* text = static_cast<const IntuiText*>(item->ItemFill);
    return text->IText ? text->IText : "";
}

display::MenuItemModel ItemModelOf(const MenuItem* item, int menu, int itemNumber, int sub)
{
    display::MenuItemModel model;
    model.label = ItemLabel(item);
    // An item without text is shown as a separator line.
    model.separator = !(item->Flags & ITEMTEXT);
    model.commandKey = (item->Flags & COMMSEQ) ? static_cast<char>(item->Command) : 0;
    model.enabled = (item->Flags & ITEMENABLED) != 0;
    model.checkable = (item->Flags & CHECKIT) != 0;
    model.checked = (item->Flags & CHECKED) != 0;
    model.menu = menu;
    model.item = itemNumber;
    model.sub = sub;
    int subNumber = 0;
    // Only a menu's own items come in with NOSUB and collect sub-items. The nested call passes a
    // number below NOSUB, which stops the recursion after one level.
    if (sub == NOSUB)
        for (const MenuItem* subItem = item->SubItem; subItem; subItem = subItem->NextItem)
            model.subItems.push_back(ItemModelOf(subItem, menu, itemNumber, subNumber++));
    return model;
}

void ShowMenus(Window* window)
{
    // The model is stored before the backend is told, so it finds the new menus when it looks, and
    // the model is kept even without a display.
    StateOf(window).model.menus = MenuModelOf(window->MenuStrip);
    if (display::Backend* backend = Display())
        backend->windowChanged(window, display::WindowChange::Menus);
}

}  // namespace

std::vector<display::MenuModel> MenuModelOf(const Menu* strip)
{
    std::vector<display::MenuModel> menus;
    int menuNumber = 0;
    for (const Menu* menu = strip; menu; menu = menu->NextMenu, ++menuNumber) {
        display::MenuModel model{menu->MenuName ? menu->MenuName : "", (menu->Flags & MENUENABLED) != 0, {}};
        int itemNumber = 0;
        for (const MenuItem* item = menu->FirstItem; item; item = item->NextItem)
            model.items.push_back(ItemModelOf(item, menuNumber, itemNumber++, NOSUB));
        menus.push_back(std::move(model));
    }
    return menus;
}

}  // namespace platform::gui

using namespace platform::gui;

BOOL SetMenuStrip(struct Window* window, struct Menu* menu)
{
    if (!IsOpenWindow(window))
        return FALSE;
    window->MenuStrip = menu;
    ShowMenus(window);
    return TRUE;
}

// The whole model is built again, so item flags changed since the last call, such as CHECKED or
// ITEMENABLED, reach the display.
BOOL ResetMenuStrip(struct Window* window, struct Menu* menu) { return SetMenuStrip(window, menu); }

void ClearMenuStrip(struct Window* window)
{
    if (!IsOpenWindow(window))
        return;
    window->MenuStrip = nullptr;
    ShowMenus(window);
}

struct MenuItem* ItemAddress(const struct Menu* menuStrip, UWORD menuNumber)
{
    // Neither code names an item: MENUNULL is no pick at all, NOITEM a menu without an item.
    if (menuNumber == MENUNULL || ITEMNUM(menuNumber) == NOITEM)
        return nullptr;
    const Menu* menu = Nth(menuStrip, MENUNUM(menuNumber), [](const Menu* m) { return m->NextMenu; });
    if (!menu)
        return nullptr;
    MenuItem* item = Nth(menu->FirstItem, ITEMNUM(menuNumber), [](MenuItem* i) { return i->NextItem; });
    // With NOSUB the code means the item itself. Otherwise a sub-item is wanted, and one that does
    // not exist gives null, not its parent item.
    if (!item || SUBNUM(menuNumber) == NOSUB)
        return item;
    return Nth(item->SubItem, SUBNUM(menuNumber), [](MenuItem* i) { return i->NextItem; });
}
