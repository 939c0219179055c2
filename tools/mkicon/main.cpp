// vorbix-mkicon: writes the icon Vorbix is installed with, a tool icon whose
// tool types are the eight settings at their defaults. The program copies it
// into its directory on the first start and keeps its settings in the copy.
//
//   vorbix-mkicon OUTPUT [TOOLTYPE...]   (writes OUTPUT.info)
//
// Tool types given after OUTPUT replace Vorbix's, for the icons of the
// programs beside it.
#include <platform/icon.h>

#include <cstdio>

namespace {

// The settings in the order of the program's tool-type list, with the
// defaults the program itself starts from.
char ClipPath[] = "CLIPPATH=CLIPS:";
char TextEditor[] = "TEXTEDITOR=C:Ed";
char TextViewer[] = "TEXTVIEWER=MultiView";
char ImageEditor[] = "IMAGEEDITOR=PPaint:PPaint";
char ImageViewer[] = "IMAGEVIEWER=MultiView";
char ProgramPath[] = "PROGRAMPATH=Vorbix:";
char HelpFile[] = "HELPFILE=Vorbix.guide";
char HelpViewer[] = "HELPVIEWER=MultiView";

STRPTR Settings[] = {ClipPath,    TextEditor, TextViewer, ImageEditor, ImageViewer,
                     ProgramPath, HelpFile,   HelpViewer, nullptr};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorbix-mkicon OUTPUT [TOOLTYPE...]   (writes OUTPUT.info)\n");
        return 1;
    }
    struct DiskObject* icon = GetDefDiskObject(WBTOOL);
    if (!icon) {
        std::fprintf(stderr, "vorbix-mkicon: no default tool icon\n");
        return 1;
    }
    // argv ends with a null entry, as a tool-type array does.
    icon->do_ToolTypes = argc > 2 ? argv + 2 : Settings;
    const BOOL written = PutDiskObject(argv[1], icon);
    FreeDiskObject(icon);
    if (!written) {
        std::fprintf(stderr, "vorbix-mkicon: cannot write %s.info\n", argv[1]);
        return 1;
    }
    return 0;
}
