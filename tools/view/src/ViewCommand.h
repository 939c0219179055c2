// What vorbix-view is asked to do, and the outputs that need no window. The
// program a person starts does these itself and hands the window to a
// second program, so that writing a picture or text never loads the toolkit.
#pragma once

#include "Document.h"
#include "MappedFile.h"

#include <functional>
#include <optional>
#include <string>

namespace view {

struct ViewCommand {
    enum class Output { Window, Ppm, Text };
    Output output = Output::Window;
    std::string path;  // the document, looked up in HELP: when relative and not here
};

// Reads the arguments, answering --help and --version itself: the exit
// status when that is all (or the arguments are wrong), else -1 with command filled.
int ReadViewCommand(int argc, char** argv, ViewCommand& command);

// --to-ppm and --text: the picture or text of the file on standard output; the exit status.
int WriteViewOutput(const ViewCommand& command);

// The whole command line: the outputs here, the window by showWindow; the exit status.
int RunViewCommand(int argc, char** argv, const std::function<int(const ViewCommand&)>& showWindow);

// The document the file holds, with a warning for damage on standard error;
// nullopt after a message when it cannot be shown.
std::optional<Document> ReadViewDocument(const MappedFile& file, const std::string& path);

// Writes "vorbix-view: message" on standard error; 1.
int ViewFailure(const std::string& message);

}  // namespace view
