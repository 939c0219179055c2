// The shell's built-in commands. Delete works on names literally: there is no
// pattern matching, so a name holding '#' or '?' deletes that one file only.
#include "dos/commands.h"
#include "dos/internal.h"

#include <filesystem>
#include <unistd.h>

namespace platform {
namespace {

struct DeleteArguments {
    std::vector<std::string> files;
    bool all = false;
    bool quiet = false;
};

// Reads the template FILE/M/A,ALL/S,QUIET/S,FORCE/S. A quoted item is always
// a file name, never a keyword.
bool ParseDeleteArguments(const std::vector<CommandItem>& items, DeleteArguments& arguments)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const CommandItem& item = items[i];
        std::string_view text = item.text;
        if (item.quoted) {
            arguments.files.push_back(item.text);
        } else if (SameName(text, "ALL")) {
            arguments.all = true;
        } else if (SameName(text, "QUIET")) {
            arguments.quiet = true;
        } else if (SameName(text, "FORCE")) {
            // Host files carry no delete protection of their own.
        } else if (SameName(text, "FILE")) {
            // FILE takes the next item whatever it is, so "FILE ALL" names a file called ALL. With
            // nothing after it the arguments are incomplete.
            if (++i == items.size())
                return false;
            arguments.files.push_back(items[i].text);
        } else if (text.size() > 5 && SameName(text.substr(0, 5), "FILE=")) {
            arguments.files.push_back(std::string(text.substr(5)));
        } else {
            arguments.files.push_back(item.text);
        }
    }
    return !arguments.files.empty();
}

void Report(int output, const std::string& text)
{
    std::string line = text + "\n";
    // One write may take only part of the line, so the loop goes on from where it stopped. On
    // failure the rest is dropped, as there is nowhere left to report it.
    for (size_t written = 0; written < line.size();) {
        ssize_t count = ::write(output, line.data() + written, line.size() - written);
        if (count <= 0)
            return;
        written += static_cast<size_t>(count);
    }
}

bool DeleteAll(const std::string& name)
{
    std::optional<HostLocation> location = LocateAmigaPath(name);
    if (!location)
        return false;
    std::error_code error;
    // The error_code form reports failure without throwing. Symbolic links inside the tree are
    // removed themselves, not what they point to.
    std::filesystem::remove_all(location->path, error);
    if (error)
        return FailWith(false, DosErrorFromErrno(error.value(), HostAction::Delete));
    return true;
}

// A name that fails does not stop the others: if the second of three fails, the first and third
// are still deleted and the result is RETURN_ERROR. IoErr is then that of the last failure, or 0
// when there was none.
LONG RunDelete(const std::vector<CommandItem>& items, int output)
{
    DeleteArguments arguments;
    if (!ParseDeleteArguments(items, arguments)) {
        Report(STDERR_FILENO, "delete: " + DosErrorText(ERROR_REQUIRED_ARG_MISSING));
        return FailWith(RETURN_FAIL, ERROR_REQUIRED_ARG_MISSING);
    }
    LONG result = RETURN_OK;
    LONG error = 0;
    for (const std::string& name : arguments.files) {
        // The plain delete comes first; the whole tree is removed only when ALL was given and the
        // refusal was for a directory that is not empty.
        bool deleted =
            DeleteFile(name.c_str()) || (arguments.all && IoErr() == ERROR_DIRECTORY_NOT_EMPTY && DeleteAll(name));
        if (deleted) {
            if (!arguments.quiet)
                Report(output, name + "  Deleted");
            continue;
        }
        // Saved at once, because the calls that follow may change IoErr; it is put back after the
        // loop.
        error = IoErr();
        Report(STDERR_FILENO, "delete: " + name + ": " + DosErrorText(error));
        result = RETURN_ERROR;
    }
    SetIoErr(error);
    return result;
}

}  // namespace

LONG RunBuiltinCommand(std::string_view name, const std::vector<CommandItem>& items, int output)
{
    if (SameName(name, "delete"))
        return RunDelete(items, output);
    // A further built-in command needs its own test before this line, which answers for unknown
    // names.
    return FailWith(RETURN_FAIL, ERROR_OBJECT_NOT_FOUND);
}

}  // namespace platform
