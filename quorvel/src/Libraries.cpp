// Quorvel's library management: the shared libraries are opened only when
// the program has not opened them, and exactly what was opened here is
// closed again; the module's own libraries live for one call each.
#include "quorvel/Libraries.h"

#include <platform/gadtools.h>
#include <platform/graphics.h>
#include <platform/intuition.h>

BOOL openedIntuitionLib = FALSE;
BOOL openedGraphicsLib = FALSE;
BOOL openedGadToolsLib = FALSE;

namespace {

struct Library* AslBase = nullptr;
struct Interface* IAsl = nullptr;
struct Library* IconBase = nullptr;
struct Interface* IIcon = nullptr;
struct Library* UtilityBase = nullptr;
struct Interface* IUtility = nullptr;

constexpr ULONG LibraryVersion = 50;
constexpr int32 ERROR_INVALID_RESIDENT_LIBRARY = 122;

// Opens a library into base and interface unless base is already set;
// false when it cannot, with both left null. opened (when given) is set
// when the library was opened here.
template <typename Base, typename Face>
bool OpenOne(const char* name, Base*& base, Face*& interface, BOOL* opened)
{
    if (base)
        return true;
    struct Library* library = OpenLibrary(name, LibraryVersion);
    if (!library)
        return false;
    struct Interface* face = GetInterface(library, "main", 1, nullptr);
    if (!face) {
        CloseLibrary(library);
        return false;
    }
    base = reinterpret_cast<Base*>(library);
    interface = static_cast<Face*>(face);
    if (opened)
        *opened = TRUE;
    return true;
}

}  // namespace

int16 checkForLibs(void)
{
    return IntuitionBase && GfxBase && GadToolsBase && IIntuition && IGraphics && IGadTools ? 1 : 0;
}

int32 OpenIntuitionLib(void)
{
    return OpenOne("intuition.library", IntuitionBase, IIntuition, &openedIntuitionLib) ? 0 : -1;
}

int32 OpenLibs(void)
{
    if (OpenIntuitionLib() != 0)
        return -1;
    if (!OpenOne("graphics.library", GfxBase, IGraphics, &openedGraphicsLib)) {
        CloseLibs();
        return -2;
    }
    if (!OpenOne("gadtools.library", GadToolsBase, IGadTools, &openedGadToolsLib)) {
        CloseLibs();
        return -3;
    }
    return 0;
}

void CloseLibs(void)
{
    if (openedIntuitionLib) {
        closeALib(IntuitionBase, IIntuition);
        openedIntuitionLib = FALSE;
    }
    if (openedGraphicsLib) {
        closeALib(GfxBase, IGraphics);
        openedGraphicsLib = FALSE;
    }
    if (openedGadToolsLib) {
        closeALib(GadToolsBase, IGadTools);
        openedGadToolsLib = FALSE;
    }
}

int32 openASLLib(void) { return OpenOne("asl.library", AslBase, IAsl, nullptr) ? 0 : ERROR_INVALID_RESIDENT_LIBRARY; }

int32 openIconLib(void)
{
    return OpenOne("icon.library", IconBase, IIcon, nullptr) ? 0 : ERROR_INVALID_RESIDENT_LIBRARY;
}

int32 openUtilityLib(void)
{
    return OpenOne("utility.library", UtilityBase, IUtility, nullptr) ? 0 : ERROR_INVALID_RESIDENT_LIBRARY;
}

void closeASLLib(void) { closeALib(AslBase, IAsl); }

void closeIconLib(void) { closeALib(IconBase, IIcon); }

void closeUtilityLib(void) { closeALib(UtilityBase, IUtility); }
