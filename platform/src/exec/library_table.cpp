// The emulated libraries with the versions they report. A library whose
// base carries more than the Library header names its own base function.
#include "exec/internal.h"
#include "platform/graphics.h"
#include "platform/intuition.h"

#include <cstring>

namespace {

template <int Index>
Library* PlainBase()
{
    static Library base{};
    return &base;
}

// intuition.library's base carries the active window and screen, which
// the display code keeps up to date.
Library* IntuitionLibraryBase()
{
    static struct IntuitionBase base {
    };
    return &base.LibNode;
}

// graphics.library's base carries the system default font, topaz 8, a font
// in "ROM" that CloseFont never frees.
Library* GraphicsLibraryBase()
{
    static char topazName[] = "topaz.font";
    static struct TextFont topaz = [] {
        struct TextFont font {};
        font.tf_Message.mn_Node.ln_Name = topazName;
        font.tf_YSize = 8;
        font.tf_XSize = 8;
        font.tf_Baseline = 6;
        font.tf_Flags = FPF_ROMFONT | FPF_DESIGNED;
        font.tf_LoChar = 32;
        font.tf_HiChar = 255;
        return font;
    }();
    static struct GfxBase base {
        {}, &topaz
    };
    return &base.LibNode;
}

const platform::LibraryEntry libraryTable[] = {
    {"exec.library", 53, PlainBase<0>},
    {"dos.library", 53, PlainBase<1>},
    {"intuition.library", 53, IntuitionLibraryBase},
    {"graphics.library", 54, GraphicsLibraryBase},
    {"gadtools.library", 53, PlainBase<4>},
    {"diskfont.library", 53, PlainBase<5>},
    {"icon.library", 53, PlainBase<6>},
    {"iffparse.library", 53, PlainBase<7>},
    {"locale.library", 53, PlainBase<8>},
    {"asl.library", 53, PlainBase<9>},
    {"utility.library", 53, PlainBase<10>},
    {"workbench.library", 53, PlainBase<11>},
};

}  // namespace

namespace platform {

const LibraryEntry* FindLibraryEntry(const char* name)
{
    for (const LibraryEntry& entry : libraryTable)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

}  // namespace platform
