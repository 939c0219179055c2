// vorbix-view-window: the window of vorbix-view, which starts it with the
// arguments it was given; given an output option it writes it itself.
#include "ViewCommand.h"
#include "ViewWindow.h"

namespace {

int ShowWindow(const view::ViewCommand& command)
{
    std::string error;
    // The file stays mapped while its text is shown: the window decodes it
    // piece by piece after it has opened.
    const auto file = view::MappedFile::Open(command.path, error);
    if (!file)
        return view::ViewFailure(error);
    const std::optional<view::Document> document = view::ReadViewDocument(*file, command.path);
    return document ? view::RunViewWindow(command.path, *document, *file) : 1;
}

}  // namespace

int main(int argc, char** argv) { return view::RunViewCommand(argc, argv, ShowWindow); }
