// vorbix-pick: a small window listing the clipboard's history and kept
// units with previews; type to filter, Enter makes the chosen clip the
// clipboard. Meant to be bound to a desktop shortcut.
#include "ClipActions.h"
#include "PickMessages.h"
#include "PickWindow.h"
#include "Settings.h"
#include "clip/BridgeLauncher.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage(std::FILE* out, int status)
{
    std::fprintf(out, "usage: vorbix-pick\n"
                      "Opens the picker at the pointer: type to filter, Up/Down/Page Up/Page Down move,\n"
                      "Enter makes the clip the clipboard, Ctrl+K keeps it, Delete clears it (Ctrl+Z\n"
                      "brings it back), Escape closes.\n");
    return status;
}

// The paste settings live in the bridge's icon beside its own; the key
// injection is opened only when pasting is on.
pick::PasteSetup PasteSettings()
{
    std::vector<std::string> warnings;
    const bridge::Settings settings = bridge::ReadSettings(warnings);
    pick::PasteSetup paste;
    paste.enabled = settings.pickerPastes;
    std::string error;
    paste.keys = clip::ParsePasteKeys(settings.pasteKeys, error).value_or(std::vector<clip::PasteKeysEntry>());
    std::string why;
    if (paste.enabled)
        paste.pasteBack = pick::OpenPasteBack(why);
    return paste;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(stdout, 0);
    if (argc > 1)
        return Usage(stderr, 2);
    // Enter only pastes elsewhere when the bridge offers the clip to the desktop.
    clip::StartBridgeIfNeeded();
    pick::OpenMessages();
    pick::ClipActions actions;
    pick::PasteSetup paste = PasteSettings();
    const int result = pick::RunPickWindow(actions, paste);
    pick::CloseMessages();
    return result;
}
