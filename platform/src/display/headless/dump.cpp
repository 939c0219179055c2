// Writing and formatting the headless display's dump.
#include "display/headless/dump.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::display::headless {

namespace {

// Formats windows and requesters as text and collects that text in one process-wide dump. The
// Describe functions only build strings from the models; nothing is recorded until a caller passes
// the result to DumpWrite. That call appends to memory and copies the text to the file or stdout.
// The functions that read or change the shared Dump hold its lock while they do so, which lets
// several threads write without mixing their texts.
struct Dump {
    std::mutex lock;
    std::string text;
    bool echo = true;
    FILE* file = nullptr;
    bool fileTried = false;
};

// The dump is built on first use, which C++ makes thread-safe; access to its fields still needs
// the lock.
Dump& TheDump()
{
    static Dump dump;
    return dump;
}

// Must be called with the dump's lock held. The environment is read and the file opened on the
// first call only, because opening with "w" again would erase what was written. After a failed
// open the result stays null, and the message appears once.
FILE* DumpFile(Dump& dump)
{
    if (!dump.fileTried) {
        dump.fileTried = true;
        if (const char* path = std::getenv("VORBIX_DUMP"); path && *path) {
            dump.file = std::fopen(path, "w");
            if (!dump.file)
                std::fprintf(stderr, "headless display: cannot write the dump file %s\n", path);
        }
    }
    return dump.file;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    // Newlines and quotes are escaped so that a text stays on one line of the dump and its end can
    // be told.
    for (char c : text)
        quoted += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

std::string DescribeGadget(const Gadget* gadget)
{
    const GadgetModel& model = ModelOf(gadget);
    std::string line = "  ";
    switch (model.kind) {
    case GadgetKind::Button:
        return line + "button " + Quoted(model.label) + (model.disabled ? " (disabled)" : "") + "\n";
    case GadgetKind::Text:
        return line + "text " + Quoted(model.label) + ": " + Quoted(model.text) + "\n";
    case GadgetKind::Number:
        return line + "number " + Quoted(model.label) + ": " + std::to_string(model.number) + "\n";
    case GadgetKind::String:
        return line + "string " + Quoted(model.label) + ": " + Quoted(model.text) + "\n";
    // The other kinds return from their case; only a list view goes on below the switch, as it
    // takes several lines.
    case GadgetKind::ListView:
        break;
    }
    line += "list view " + Quoted(model.label);
    line += model.selected >= 0 ? ", selected " + std::to_string(model.selected) + "\n" : "\n";
    // Rows keep their own index when empty ones are left out, so the numbers shown may jump, say
    // from 0 to 3, and still agree with the selected row.
    for (std::size_t row = 0; row < model.rows.size(); ++row)
        if (!model.rows[row].empty())
            line += "    " + std::to_string(row) + ": " + Quoted(model.rows[row]) + "\n";
    return line;
}

std::string DescribeItem(const MenuItemModel& item)
{
    if (item.separator)
        return "---";
    std::string text = Quoted(item.label);
    if (item.commandKey)
        text += std::string(" [") + item.commandKey + "]";
    if (!item.enabled)
        text += " (disabled)";
    // Sub-items are described by the same function and follow their item after " > ".
    for (const MenuItemModel& sub : item.subItems)
        text += " > " + DescribeItem(sub);
    return text;
}

std::string DescribeDrawing(const std::vector<DrawOp>& drawing)
{
    std::string text;
    int lines = 0;
    int ellipses = 0;
    for (const DrawOp& op : drawing) {
        if (op.kind == DrawOp::Kind::Text)
            text += "  drawn text at " + std::to_string(op.x0) + "," + std::to_string(op.y0) + ": " + Quoted(op.text) +
                    "\n";
        // Each comparison adds 1 when true and 0 when false. Lines and ellipses are thus only
        // counted, while texts are listed with their position.
        lines += op.kind == DrawOp::Kind::Line;
        ellipses += op.kind == DrawOp::Kind::Ellipse;
    }
    if (lines || ellipses)
        text += "  drawn " + std::to_string(lines) + " lines, " + std::to_string(ellipses) + " ellipses\n";
    return text;
}

}  // namespace

void DumpWrite(const std::string& text)
{
    Dump& dump = TheDump();
    std::lock_guard guard(dump.lock);
    dump.text += text;
    FILE* out = DumpFile(dump);
    // An open file takes precedence, so echo matters only when there is none.
    if (!out && dump.echo)
        out = stdout;
    if (out) {
        std::fputs(text.c_str(), out);
        // Flushing each time keeps the output complete even if the process ends through _Exit,
        // which need not flush.
        std::fflush(out);
    }
}

std::string DumpText()
{
    Dump& dump = TheDump();
    std::lock_guard guard(dump.lock);
    return dump.text;
}

void DumpSetEcho(bool toStdout)
{
    Dump& dump = TheDump();
    std::lock_guard guard(dump.lock);
    dump.echo = toStdout;
}

// Clears only the text in memory; the file, what it already holds and the echo setting stay as
// they are.
void DumpReset()
{
    Dump& dump = TheDump();
    std::lock_guard guard(dump.lock);
    dump.text.clear();
}

std::string DescribeWindow(const Window* window)
{
    const WindowModel& model = ModelOf(window);
    std::string text = "window " + Quoted(model.title) + (model.zoomed ? " (zoomed)" : "") + " " +
                       std::to_string(model.innerWidth) + "x" + std::to_string(model.innerHeight) + "\n";
    for (const Gadget* gadget : model.gadgets)
        text += DescribeGadget(gadget);
    for (const MenuModel& menu : model.menus) {
        text += "  menu " + Quoted(menu.title) + ":";
        for (const MenuItemModel& item : menu.items)
            text += " " + DescribeItem(item);
        text += "\n";
    }
    return text + DescribeDrawing(model.drawing);
}

std::string DescribeRequest(const EasyRequestModel& request)
{
    std::string text = "requester " + Quoted(request.title) + "\n";
    std::size_t start = 0;
    // Each pass takes one line up to its newline, so empty lines in the body are shown too.
    for (std::size_t end; (end = request.body.find('\n', start)) != std::string::npos; start = end + 1)
        text += "  | " + request.body.substr(start, end - start) + "\n";
    // The rest after the last newline is written only if there is any: "a\nb\n" gives two lines,
    // not a third empty one.
    if (start < request.body.size())
        text += "  | " + request.body.substr(start) + "\n";
    text += "  buttons:";
    for (const std::string& button : request.buttons)
        text += " [" + button + "]";
    return text + "\n";
}

}  // namespace platform::display::headless
