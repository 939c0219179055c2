// vorbix-pick-window, which vorbix-pick starts: a small window listing the
// clipboard's history and kept units with previews; type to filter, Enter
// makes the chosen clip the clipboard. It stays running hidden after its
// first use. Meant to be bound to a desktop shortcut, through vorbix-pick.
#include "Bind.h"
#include "ClipActions.h"
#include "PickMessages.h"
#include "PickWindow.h"
#include "Settings.h"
#include "clip/BridgeLauncher.h"

#include <VorbixVersion.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

int Usage(std::FILE* out, int status)
{
    std::fprintf(out, "usage: vorbix-pick [--show | --hide | --once | --quit | --bind [KEYS] | --help]\n"
                      "Opens the picker at the pointer: type to filter, Up/Down/Page Up/Page Down move,\n"
                      "Enter pastes the clip where you were, Shift+Enter only makes it the clipboard,\n"
                      "Ctrl+K keeps it, Delete clears it (Ctrl+Z brings it back), Escape closes.\n"
                      "The picker stays running hidden after its first use, so that it shows at once;\n"
                      "--hide hides it, --once runs it in this process only, --quit ends the one that stays\n"
                      "running.\n"
                      "--bind puts it on a shortcut of the desktop (Ctrl+Alt+V unless KEYS are given).\n");
    return status;
}

// The paste settings live in the bridge's icon beside its own; the key
// injection is opened only when pasting is on.
void ReadPasteSettings(pick::PasteSetup& paste)
{
    std::vector<std::string> warnings;
    const bridge::Settings settings = bridge::ReadSettings(warnings);
    paste.enabled = settings.pickerPastes;
    std::string error;
    paste.keys = clip::ParsePasteKeys(settings.pasteKeys, error).value_or(std::vector<clip::PasteKeysEntry>());
    std::string why;
    if (paste.enabled && !paste.pasteBack)
        paste.pasteBack = pick::OpenPasteBack(why);
}

// Asks the running picker to show, or becomes it: the listener when this
// process is to stay resident; nullopt, with shown set, when another showed.
std::optional<pick::ResidentListener> ShowOrBecomeResident(bool& shown)
{
    constexpr int Attempts = 40;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if ((shown = pick::AskResident(pick::Request::Show)))
            return std::nullopt;
        std::string error;
        bool alreadyRunning = false;
        std::optional<pick::ResidentListener> listener = pick::ResidentListener::Listen(error, alreadyRunning);
        if (listener || !alreadyRunning) {
            if (!listener)
                std::fprintf(stderr, "vorbix-pick: %s; the picker will not stay running\n", error.c_str());
            return listener;
        }
        // Another picker is starting up: it answers once it listens.
        usleep(50000);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string option = argc >= 2 ? argv[1] : "";
    if (option == "--help" || option == "-h")
        return Usage(stdout, 0);
    if (option == "--version" && argc == 2)
        return vorbix::PrintVersion("vorbix-pick") ? 0 : 1;
    if (option == "--bind" && argc <= 3)
        return pick::Bind(argc == 3 ? argv[2] : "");
    // --hide and --quit are vorbix-pick's own, which never starts the window for them.
    if (argc > 2 || (argc == 2 && option != "--once" && option != "--show"))
        return Usage(stderr, 2);
    bool shown = false;
    std::optional<pick::ResidentListener> resident = option == "--once" ? std::nullopt : ShowOrBecomeResident(shown);
    if (shown)
        return 0;
    // Enter only pastes elsewhere when the bridge offers the clip to the desktop.
    clip::StartBridgeIfNeeded();
    pick::OpenMessages();
    pick::ClipActions actions;
    pick::PasteSetup paste;
    ReadPasteSettings(paste);
    paste.reload = ReadPasteSettings;
    const int result = pick::RunPickWindow(actions, paste, resident ? &*resident : nullptr);
    pick::CloseMessages();
    return result;
}
