// vorbix-ed: a small text editor, started with or without a file.
#include "EditorWindow.h"

#include <VorbixVersion.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* UsageText = "usage: vorbix-ed [FILE]\n"
                                  "       vorbix-ed --help | --version\n"
                                  "Edits FILE (a new one when it does not exist), or a new text without one.\n"
                                  "Ctrl+Shift+C copies the text into clipboard unit 0, Ctrl+Shift+V pastes from it.\n";

}  // namespace

int main(int argc, char** argv)
{
    // An option counts only as the sole argument; "--help x" is a usage error.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(UsageText, stdout);
        // Flushing here makes a failed write, such as to a full disk, show in the exit code.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return vorbix::PrintVersion("vorbix-ed") ? 0 : 1;
    }
    // Refuses unknown options and more than one argument with exit code 2. A lone "-" passes as a
    // file name, and an empty argument opens an unnamed text.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "-") != 0)) {
        std::fputs(UsageText, stderr);
        return 2;
    }
    return ed::RunEditorWindow(argc == 2 ? argv[1] : "");
}
