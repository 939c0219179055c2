// Where the viewer finds the document named on its command line.
#pragma once

#include <string>

namespace view {

// The file to open for a name from the command line: the name itself when
// it exists from the current directory or is not a plain relative name;
// otherwise the file of that name in the HELP: assign (the folders of the
// installed help documents, searched in turn), so that "vorbix-view
// Vorbix.guide" shows the help from any directory. The name unchanged when
// HELP: does not have it either.
std::string LocateDocument(const std::string& name);

}  // namespace view
