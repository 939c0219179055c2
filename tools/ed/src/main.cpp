// vorbix-ed: a small text editor, started with or without a file.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "-") != 0)) {
        std::fprintf(stderr, "usage: vorbix-ed [FILE]\n");
        return 2;
    }
    return ed::RunEditorWindow(argc == 2 ? argv[1] : "");
}
