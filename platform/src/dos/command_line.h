// AmigaDOS command-line items: blanks separate them, a double-quoted item
// keeps blanks and takes '*' escapes, ';' at the start of an item begins a
// comment. Used by the shell runner and by our configuration files.
#pragma once

#include "platform/types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CommandItem {
    std::string text;
    bool quoted = false;  // a quoted item is never taken as a keyword
};

struct CommandLine {
    std::vector<CommandItem> items;
    LONG error = 0;  // 0, or the dos error that made the line unusable
};

// Splits one command line into its items. A line left open by a quote fails
// with ERROR_UNMATCHED_QUOTES; a second command after an unquoted line end
// fails with ERROR_TOO_MANY_ARGS rather than being run or dropped.
CommandLine SplitCommandLine(std::string_view line);

// Runs apply on each line of a configuration file of command lines, passing
// over blank lines and those starting with '#' (';' comments are the
// tokeniser's). apply returns "" or what is wrong with the line; the result
// holds those messages, each with its line number.
std::vector<std::string> ApplyConfigLines(std::string_view text,
                                          const std::function<std::string(const CommandLine& line)>& apply);

}  // namespace platform
