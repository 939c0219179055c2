// The headless script's commands: each input line becomes the input a
// person would have given the window, each answer line the choice made in
// a requester. Names of gadgets, menu items and keys are looked up here.
#include "display/headless/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace platform::display::headless {

namespace {

// Turns parsed script lines into posted window input or requester answers. PerformInput chooses a
// Perform function by the line's verb; that function resolves the words through FindGadget, the
// PickBy functions or the key tables, and posts only once everything it needs has been resolved.
// Failure travels back as text: an empty string means done, while an Answer holds either a value
// or a problem. The answer functions at the end touch no window. Numbers go through NumberOf,
// which takes decimal, 0x hexadecimal and leading-0 octal, so 010 is 8, and rejects a word with
// trailing characters.
std::optional<long> NumberOf(const std::string& word)
{
    if (word.empty())
        return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 0);
    if (*end)
        return std::nullopt;
    return value;
}

bool SameText(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, hence the casts to
               // unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty parts in the middle are kept, but one after a final separator is not: "a//b" gives "a", ""
// and "b", while "a/" gives just "a". Empty text gives no parts at all, so callers check before
// they read parts[0].
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// ---- Finding what a line names -------------------------------------------------------------

std::string WithoutUnderscore(const GadgetModel& model)
{
    std::string label;
    // An underscore of 0 means that the label has no marker and is kept whole. Otherwise each
    // occurrence is dropped: "_Save" with the marker '_' becomes "Save".
    for (char c : model.label)
        if (!model.underscore || c != model.underscore)
            label += c;
    return label;
}

// Finds a gadget by "#id" or by its exact label, with or without the marker character; the first
// match in the window's gadget order wins. On failure it returns null and fills problem, which is
// left alone on success.
Gadget* FindGadget(Window* window, const ScriptLine& line, std::size_t word, std::string& problem)
{
    if (word >= line.words.size()) {
        problem = "names no gadget";
        return nullptr;
    }
    const std::string& name = line.words[word];
    // "#12" gives the id 12, and labels are then not considered. A lone "#" or "#abc" gives no id
    // and is compared as a label.
    std::optional<long> id = name.size() > 1 && name[0] == '#' ? NumberOf(name.substr(1)) : std::nullopt;
    std::string known;
    for (Gadget* gadget : ModelOf(window).gadgets) {
        const GadgetModel& model = ModelOf(gadget);
        if ((id && model.id == *id) || (!id && (model.label == name || WithoutUnderscore(model) == name)))
            return gadget;
        known += " \"" + model.label + "\" (#" + std::to_string(model.id) + ")";
    }
    problem = "the window \"" + ModelOf(window).title + "\" has no gadget \"" + name + "\"; it has" +
              (known.empty() ? " none" : known);
    return nullptr;
}

std::optional<MenuPick> PickByNumbers(const std::vector<std::string>& parts)
{
    std::vector<long> numbers;
    for (const std::string& part : parts)
        if (std::optional<long> number = NumberOf(part))
            numbers.push_back(*number);
    // Fewer numbers than parts means that some part was not numeric. A single number is refused
    // too, which leaves "3" to be looked up as an item label. "0/2" passes and becomes item 2 of
    // menu 0 with NOSUB.
    if (numbers.size() != parts.size() || numbers.size() < 2)
        return std::nullopt;
    return MenuPick{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                    numbers.size() > 2 ? static_cast<int>(numbers[2]) : NOSUB};
}

// One part names an item in whichever menu has it first, two name a menu and its item, three a
// sub-item as well. The pick takes the indices stored in the models, not the loop positions.
std::optional<MenuPick> PickByText(const std::vector<MenuModel>& menus, const std::vector<std::string>& parts)
{
    for (const MenuModel& menu : menus) {
        if (parts.size() > 1 && menu.title != parts[0])
            continue;
        const std::string& itemLabel = parts.size() > 1 ? parts[1] : parts[0];
        for (const MenuItemModel& item : menu.items) {
            if (item.separator || item.label != itemLabel)
                continue;
            if (parts.size() < 3)
                return MenuPick{item.menu, item.item, NOSUB};
            // An item without the wanted sub-item does not end the search; later items with the
            // same label are still tried.
            for (const MenuItemModel& sub : item.subItems)
                if (sub.label == parts[2])
                    return MenuPick{sub.menu, sub.item, sub.sub};
        }
    }
    return std::nullopt;
}

std::optional<UWORD> KeyCode(const ScriptLine& line, std::string& problem)
{
    static const std::pair<const char*, UWORD> names[] = {{"return", 13}, {"tab", 9},       {"space", 32},
                                                          {"esc", 27},    {"backspace", 8}, {"del", 127}};
    if (line.words.size() < 2) {
        problem = "names no key";
        return std::nullopt;
    }
    const std::string& key = line.words[1];
    // One character stands for itself, so "7" is code 55, not 7. Going through UBYTE keeps
    // characters above 127 in one byte: 0xE9 in a signed char would otherwise widen to 0xFFE9.
    if (key.size() == 1)
        return static_cast<UBYTE>(key[0]);
    for (const auto& [name, code] : names)
        if (line.isKeyword(1, name))
            return code;
    problem = "\"" + key + "\" is not a key (one character, or return, tab, space, esc, backspace, del)";
    return std::nullopt;
}

std::optional<UWORD> RawKeyCode(const ScriptLine& line, std::string& problem)
{
    static const std::pair<const char*, UWORD> names[] = {
        {"help", RAWKEY_HELP},     {"esc", RAWKEY_ESC},         {"del", RAWKEY_DEL},      {"up", RAWKEY_CRSRUP},
        {"down", RAWKEY_CRSRDOWN}, {"right", RAWKEY_CRSRRIGHT}, {"left", RAWKEY_CRSRLEFT}};
    if (line.words.size() < 2) {
        problem = "names no key";
        return std::nullopt;
    }
    for (const auto& [name, code] : names)
        if (line.isKeyword(1, name))
            return code;
    const std::string& key = line.words[1];
    // The function keys are counted from RAWKEY_F1, so "f3" becomes RAWKEY_F1 + 2. A word such as
    // "f11" falls through to the error below.
    if (key.size() >= 2 && (key[0] == 'f' || key[0] == 'F'))
        if (std::optional<long> number = NumberOf(key.substr(1)); number && *number >= 1 && *number <= 10)
            return static_cast<UWORD>(RAWKEY_F1 + *number - 1);
    // Intuition marks the release of a key with bit 0x80 of the raw code, so only 0 to 127 name a
    // key.
    if (std::optional<long> number = NumberOf(key); number && *number >= 0 && *number < 0x80)
        return static_cast<UWORD>(*number);
    problem = "\"" + key + "\" is not a raw key (help, esc, del, up, down, left, right, f1 ... f10, or a number)";
    return std::nullopt;
}

// ---- Performing one line ----------------------------------------------------------------

std::string PerformGadget(Window* window, const ScriptLine& line, bool release)
{
    std::string problem;
    Gadget* gadget = FindGadget(window, line, 1, problem);
    if (!gadget)
        return problem;
    UWORD code = 0;
    if (line.words.size() > 2) {
        std::optional<long> number = NumberOf(line.words[2]);
        if (!number)
            return "the code \"" + line.words[2] + "\" is not a number";
        // UWORD keeps the low 16 bits, so -1 is posted as 65535.
        code = static_cast<UWORD>(*number);
    }
    // "down" ends here with the press alone; "gadget" skips this and posts the release alone.
    if (!release) {
        PostGadgetDown(window, gadget, code);
        return {};
    }
    // For a list view the code is the row to select. The selection is set before the release is
    // posted, so that it is in place when the program handles the message.
    if (ModelOf(gadget).kind == GadgetKind::ListView)
        SetListSelection(gadget, code);
    PostGadgetUp(window, gadget, code);
    return {};
}

std::string PerformTyping(Window* window, const ScriptLine& line, bool pressReturn)
{
    std::string problem;
    Gadget* gadget = FindGadget(window, line, 1, problem);
    if (!gadget)
        return problem;
    if (ModelOf(gadget).kind != GadgetKind::String)
        return "\"" + line.words[1] + "\" is not a string gadget";
    // The new contents are the rest of the line from word 2 on. "type" then posts the gadget's
    // release with 13, the code of the return key; "text" posts nothing here.
    SetStringText(gadget, line.rest(2));
    if (pressReturn)
        PostGadgetUp(window, gadget, 13);
    return {};
}

// Resolves each word before posting, so one unknown item means that nothing is picked. The picks
// then go out in a single post, in the order of the line.
std::string PerformMenu(Window* window, const ScriptLine& line)
{
    std::vector<MenuPick> picks;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        std::vector<std::string> parts = Split(line.words[i], '/');
        // Numbers are tried before labels. PickByText reads parts[0], so an empty split must not
        // reach it.
        std::optional<MenuPick> pick = parts.empty() ? std::nullopt : PickByNumbers(parts);
        if (!pick && !parts.empty())
            pick = PickByText(ModelOf(window).menus, parts);
        if (!pick)
            return "the window \"" + ModelOf(window).title + "\" has no menu item \"" + line.words[i] + "\"";
        picks.push_back(*pick);
    }
    if (picks.empty())
        return "names no menu item";
    PostMenuPick(window, picks);
    return {};
}

std::string PerformMouse(Window* window, const ScriptLine& line)
{
    std::optional<long> x = line.words.size() > 2 ? NumberOf(line.words[1]) : std::nullopt;
    std::optional<long> y = line.words.size() > 2 ? NumberOf(line.words[2]) : std::nullopt;
    if (!x || !y)
        return "needs the x and y of the click";
    // A click is a press and a release at the same point. Both coordinates have been checked by
    // now, so a bad line posts neither half.
    PostMouseButtons(window, SELECTDOWN, static_cast<int>(*x), static_cast<int>(*y));
    PostMouseButtons(window, SELECTUP, static_cast<int>(*x), static_cast<int>(*y));
    return {};
}

std::string PerformKey(Window* window, const ScriptLine& line, bool raw)
{
    std::string problem;
    std::optional<UWORD> code = raw ? RawKeyCode(line, problem) : KeyCode(line, problem);
    if (!code)
        return problem;
    if (raw)
        PostRawKey(window, *code);
    else
        PostVanillaKey(window, *code);
    return {};
}

// Commands of one word that post their input alone; false for any other.
bool PerformPlain(Window* window, const std::string& verb)
{
    if (verb == "close")
        PostCloseWindow(window);
    else if (verb == "refresh")
        PostRefreshWindow(window);
    else if (verb == "zoom")
        ZipWindow(window);
    else if (verb == "ticks")
        PostIntuiTicks(window);
    else
        return false;
    return true;
}

}  // namespace

// Callers must take out "dump" lines themselves, since one arriving here ends as an unknown
// command.
std::string PerformInput(Window* window, const ScriptLine& line)
{
    std::string verb = line.verb();
    if (verb == "gadget" || verb == "down")
        return PerformGadget(window, line, verb == "gadget");
    if (verb == "type" || verb == "text")
        return PerformTyping(window, line, verb == "type");
    if (verb == "key" || verb == "rawkey")
        return PerformKey(window, line, verb == "rawkey");
    if (verb == "menu")
        return PerformMenu(window, line);
    if (verb == "mouse")
        return PerformMouse(window, line);
    // A requester reads its own answer from the script while it is up, so one of these verbs
    // arriving here has no requester to go to.
    if (verb == "answer" || verb == "file" || verb == "font" || verb == "mode")
        return "answers a requester, but none is showing";
    if (PerformPlain(window, verb))
        return {};
    return "unknown command \"" + (line.words.empty() ? std::string() : line.words[0]) + "\"";
}

Answer<int> ButtonAnswer(const ScriptLine& line, const std::vector<std::string>& buttons)
{
    int count = static_cast<int>(buttons.size());
    // A line of exactly two words whose second is a number selects by number, even if a button
    // carries that number as its label. Anything else is taken as a label.
    if (std::optional<long> number = line.words.size() == 2 ? NumberOf(line.words[1]) : std::nullopt) {
        if (*number < 0 || *number >= count)
            return {std::nullopt,
                    "there is no button " + std::to_string(*number) + " (0 to " + std::to_string(count - 1) + ")"};
        // With three buttons, 0 gives index 2, 1 gives index 0 and 2 gives index 1.
        return {*number == 0 ? count - 1 : static_cast<int>(*number) - 1, {}};
    }
    std::string label = line.rest(1);
    // Labels are compared without regard to case; of two equal ones the leftmost wins.
    for (int i = 0; i < count; ++i)
        if (SameText(buttons[static_cast<std::size_t>(i)], label))
            return {i, {}};
    return {std::nullopt, "there is no button \"" + label + "\""};
}

FileChoice FileAnswer(const ScriptLine& line)
{
    std::string path = line.rest(1);
    std::size_t cut = path.find_last_of("/:");
    if (cut == std::string::npos)
        return {"", path};
    // A ':' stays with the drawer, and so does a '/' that is the very first character; any other
    // '/' is dropped. "Work:docs/a" gives "Work:docs" and "a", "Work:a" gives "Work:" and "a", and
    // "/a" gives "/" and "a".
    std::size_t drawerEnd = path[cut] == ':' || cut == 0 ? cut + 1 : cut;
    return {path.substr(0, drawerEnd), path.substr(cut + 1)};
}

Answer<FontChoice> FontAnswer(const ScriptLine& line)
{
    std::vector<std::string> parts = Split(line.words.size() > 1 ? line.words[1] : "", '/');
    std::optional<long> height = parts.size() == 2 ? NumberOf(parts[1]) : std::nullopt;
    // A height exists only when there are exactly two parts, so parts[0] is there by the time it
    // is read. "/13" fails for its empty name, "Helvetica.font/0" for its size.
    if (!height || *height < 1 || parts[0].empty())
        return {std::nullopt, "a font is \"name/size\", such as \"Helvetica.font/13\""};
    return {FontChoice{{parts[0], static_cast<int>(*height)}, FS_NORMAL, FPF_DISKFONT}, {}};
}

Answer<ScreenMode> ModeAnswer(const ScriptLine& line, const std::vector<ScreenMode>& modes)
{
    std::optional<long> id = line.words.size() > 1 ? NumberOf(line.words[1]) : std::nullopt;
    if (!id)
        return {std::nullopt, "a screen mode is its id, such as 0x50001000"};
    for (const ScreenMode& mode : modes)
        if (mode.displayID == static_cast<ULONG>(*id))
            return {mode, {}};
    // An id outside the list is accepted all the same: the mode takes the word from the script as
    // its name and zeros for the remaining fields.
    return {ScreenMode{static_cast<ULONG>(*id), line.words[1], 0, 0, 0}, {}};
}

}  // namespace platform::display::headless
