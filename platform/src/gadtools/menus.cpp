// GadTools menus: a NewMenu table becomes a strip of Menu and MenuItem
// structures, each followed by the entry's user data (GTMENU_USERDATA,
// GTMENUITEM_USERDATA), with text items, separator bars and command keys.
#include "intuition/internal.h"

#include <cstddef>

namespace {

// Builds a linked menu strip from a flat table, positions it and frees it. CreateMenusA passes
// each entry to AddEntry, which links a title to the strip, an item to the current title and a
// sub-item to that title's last item. LayoutMenusA then fills in edges and sizes from the screen
// font. Pointers handed out point at the first member of a larger block, and FreeMenus casts them
// back, so it must be given nodes made here.
struct MenuBlock {
    Menu menu;
    APTR userData;
};

// The item stays first because FreeItems casts its address back to the block. Text and bar live
// inside, so one delete releases whatever ItemFill points at.
struct ItemBlock {
    MenuItem item;
    APTR userData;
    IntuiText text;
    Image bar;
};

// The user data macros read the pointer directly behind the structure, so padding here would make
// them read the wrong bytes.
static_assert(offsetof(MenuBlock, userData) == sizeof(Menu));
static_assert(offsetof(ItemBlock, userData) == sizeof(MenuItem));

constexpr WORD ItemHeight = 10;
constexpr WORD BarHeight = 6;

void FreeItems(MenuItem* item)
{
    while (item) {
        MenuItem* next = item->NextItem;
        FreeItems(item->SubItem);
        delete reinterpret_cast<ItemBlock*>(item);
        item = next;
    }
}

MenuItem* MakeItem(const NewMenu& entry, UBYTE frontPen)
{
    auto* block = new ItemBlock{};
    MenuItem& item = block->item;
    block->userData = entry.nm_UserData;
    item.MutualExclude = entry.nm_MutualExclude;
    item.NextSelect = MENUNULL;
    item.Flags = static_cast<UWORD>((entry.nm_Flags & (CHECKIT | CHECKED | MENUTOGGLE)) |
                                    (entry.nm_Flags & NM_ITEMDISABLED ? 0 : ITEMENABLED));
    // The bar label is a marker pointer, not a string, so it is compared before the label is used
    // as text. Returning early leaves ITEMTEXT unset, which makes ItemFill an Image.
    if (entry.nm_Label == NM_BARLABEL) {
        block->bar.Height = 2;
        item.ItemFill = &block->bar;
        item.Height = BarHeight;
        return &item;
    }
    block->text.FrontPen = frontPen;
    block->text.DrawMode = JAM1;
    // The label pointer is kept, not copied, so the caller's string must outlive the strip.
    block->text.IText = const_cast<STRPTR>(entry.nm_Label ? entry.nm_Label : "");
    item.ItemFill = &block->text;
    item.Flags |= ITEMTEXT | HIGHCOMP;
    item.Height = ItemHeight;
    if (entry.nm_CommKey && entry.nm_CommKey[0]) {
        item.Flags |= COMMSEQ;
        item.Command = static_cast<BYTE>(entry.nm_CommKey[0]);
    }
    return &item;
}

void Append(MenuItem** first, MenuItem* item)
{
    // Walking the links rather than the items makes an empty list and a tail the same case.
    while (*first)
        first = &(*first)->NextItem;
    *first = item;
}

MenuItem* LastItem(Menu* menu)
{
    MenuItem* item = menu ? menu->FirstItem : nullptr;
    while (item && item->NextItem)
        item = item->NextItem;
    return item;
}

// Adds one table entry to the strip being built; false for an entry that
// has nothing to belong to (an item before any title, a sub-item before
// any item).
bool AddEntry(const NewMenu& entry, Menu** strip, Menu** current, UBYTE frontPen)
{
    if (entry.nm_Type == NM_TITLE) {
        auto* block = new MenuBlock{};
        block->userData = entry.nm_UserData;
        block->menu.MenuName = entry.nm_Label ? entry.nm_Label : "";
        block->menu.Flags = entry.nm_Flags & NM_MENUDISABLED ? 0 : MENUENABLED;
        Menu** link = strip;
        while (*link)
            link = &(*link)->NextMenu;
        *link = *current = &block->menu;
        return true;
    }
    if (entry.nm_Type == NM_ITEM && *current) {
        Append(&(*current)->FirstItem, MakeItem(entry, frontPen));
        return true;
    }
    // A new title has no items yet, so a sub-item right after it is rejected even if the previous
    // menu had some.
    MenuItem* parent = LastItem(*current);
    if (entry.nm_Type == NM_SUB && parent) {
        Append(&parent->SubItem, MakeItem(entry, frontPen));
        return true;
    }
    return false;
}

}  // namespace

using namespace platform::gui;

struct Menu* CreateMenusA(const struct NewMenu* newMenu, const struct TagItem* tags)
{
    if (!newMenu || FailNow(Hooks().menus))
        return nullptr;
    auto frontPen = static_cast<UBYTE>(GetTagData(GTMN_FrontPen, 1, tags));
    Menu* strip = nullptr;
    Menu* current = nullptr;
    for (const NewMenu* entry = newMenu; entry->nm_Type != NM_END; ++entry) {
        if (!AddEntry(*entry, &strip, &current, frontPen)) {
            // Every node made so far is already linked into the strip, so this releases them all;
            // a null strip is fine.
            FreeMenus(strip);
            return nullptr;
        }
    }
    return strip;
}

BOOL LayoutMenusA(struct Menu* menu, APTR visualInfo, const struct TagItem*)
{
    if (!menu || !visualInfo)
        return FALSE;
    WORD left = 0;
    for (; menu; menu = menu->NextMenu) {
        display::FontSpec font = ScreenFont();
        menu->LeftEdge = left;
        // With 8-pixel characters, a four-letter title is 32 + 16 = 48 wide, so the next title
        // starts at 48.
        menu->Width = static_cast<WORD>(TextWidthOf(font, menu->MenuName) + 16);
        menu->Height = static_cast<WORD>(font.height + 2);
        left = static_cast<WORD>(left + menu->Width);
        WORD top = 0;
        for (MenuItem* item = menu->FirstItem; item; item = item->NextItem) {
            item->TopEdge = top;
            // A text item, a bar and another text item get tops 0, 10 and 16.
            top = static_cast<WORD>(top + item->Height);
        }
    }
    return TRUE;
}

void FreeMenus(struct Menu* menu)
{
    while (menu) {
        Menu* next = menu->NextMenu;
        FreeItems(menu->FirstItem);
        delete reinterpret_cast<MenuBlock*>(menu);
        menu = next;
    }
}
