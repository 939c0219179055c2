// The emulated libraries with the versions they report. A library whose
// base carries more than the Library header names its own base function.
#include "exec/internal.h"

#include <cstring>

namespace {

template <int Index>
Library* PlainBase()
{
    static Library base{};
    return &base;
}

const platform::LibraryEntry libraryTable[] = {
    {"exec.library", 53, PlainBase<0>},
    {"dos.library", 53, PlainBase<1>},
    {"intuition.library", 53, PlainBase<2>},
    {"graphics.library", 54, PlainBase<3>},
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
