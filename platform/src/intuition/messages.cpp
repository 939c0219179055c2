// IntuiMessages: the backend's input becomes messages on a window's
// UserPort, for the classes the window asked for. A message is freed once
// the program has replied it (or when its window closes).
#include "intuition/internal.h"

#include <algorithm>
#include <sys/time.h>

namespace platform::gui {

// Turns the backend's input into IntuiMessages on a window's UserPort and frees them afterwards.
// The Post functions first update the gadget, menu or mouse state that a program will read, then
// hand over to PostMessage, which filters by IDCMP class and queues the message. Each queued
// message is also in the window state's list, which owns it; the program only borrows it until it
// replies. ReapMessages deletes the replied ones, and PostMessage calls it each time so that they
// don't pile up.
void ReapMessages(Window* window, bool closing)
{
    WindowState& state = StateOf(window);
    // Queued messages are still linked into the port, so they are taken off before being deleted;
    // otherwise the port would point at freed memory.
    if (closing && window->UserPort)
        while (GetMsg(window->UserPort)) {
        }
    std::erase_if(state.messages, [closing](IntuiMessage* message) {
        // These messages have no reply port, so replying only marks them NT_FREEMSG. Any other
        // type means still queued or in the program's hands.
        if (!closing && message->ExecMessage.mn_Node.ln_Type != NT_FREEMSG)
            return false;
        delete message;
        return true;
    });
}

void PostMessage(Window* window, ULONG messageClass, UWORD code, UWORD qualifier, APTR address,
                 const std::function<void(IntuiMessage&)>& fill)
{
    if (!IsOpenWindow(window))
        return;
    WindowState& state = StateOf(window);
    // Done before the class is tested, so replied messages are freed even when the new one is not
    // wanted.
    ReapMessages(window, false);
    if (!(window->IDCMPFlags & messageClass) || !window->UserPort)
        return;
    // Zeroed, which also leaves the reply port null, as ReapMessages needs to recognise a reply.
    auto* message = new IntuiMessage{};
    message->ExecMessage.mn_Length = sizeof(IntuiMessage);
    message->Class = messageClass;
    message->Code = code;
    message->Qualifier = qualifier;
    message->IAddress = address;
    message->MouseX = window->MouseX;
    message->MouseY = window->MouseY;
    message->IDCMPWindow = window;
    timeval now{};
    gettimeofday(&now, nullptr);
    message->Seconds = static_cast<ULONG>(now.tv_sec);
    message->Micros = static_cast<ULONG>(now.tv_usec);
    // Runs after the standard fields are set, so it may replace them, and before PutMsg, since the
    // program may read the message as soon as it is queued.
    if (fill)
        fill(*message);
    state.messages.push_back(message);
    PutMsg(window->UserPort, &message->ExecMessage);
}

}  // namespace platform::gui

namespace platform::display {

using gui::PostMessage;

void PostGadgetDown(Window* window, Gadget* gadget, UWORD code, UWORD qualifier)
{
    // The flag changes before the message goes out, and also when the window did not ask for this
    // class.
    if (gadget)
        gadget->Flags |= GFLG_SELECTED;
    PostMessage(window, IDCMP_GADGETDOWN, code, qualifier, gadget);
}

void PostGadgetUp(Window* window, Gadget* gadget, UWORD code, UWORD qualifier)
{
    if (gadget)
        gadget->Flags &= static_cast<UWORD>(~GFLG_SELECTED);
    PostMessage(window, IDCMP_GADGETUP, code, qualifier, gadget);
}

// Several picks travel as one message: its code is the first pick, and each
// picked item's NextSelect holds the code of the next (MENUNULL at the end).
void PostMenuPick(Window* window, const std::vector<MenuPick>& picks, UWORD qualifier)
{
    if (!gui::IsOpenWindow(window))
        return;
    std::vector<UWORD> codes;
    for (const MenuPick& pick : picks) {
        auto code = static_cast<UWORD>(FULLMENUNUM(pick.menu, pick.item, pick.sub));
        // Only picks that lead to an item in the present strip are kept, so the next loop can use
        // ItemAddress's result without a null test.
        if (ItemAddress(window->MenuStrip, code))
            codes.push_back(code);
    }
    for (std::size_t i = 0; i < codes.size(); ++i)
        ItemAddress(window->MenuStrip, codes[i])->NextSelect = i + 1 < codes.size() ? codes[i + 1] : MENUNULL;
    // When no pick is left the message is still sent, with MENUNULL as its code.
    PostMessage(window, IDCMP_MENUPICK, codes.empty() ? MENUNULL : codes.front(), qualifier, nullptr);
}

void PostVanillaKey(Window* window, UWORD character, UWORD qualifier)
{
    PostMessage(window, IDCMP_VANILLAKEY, character, qualifier, nullptr);
}

void PostRawKey(Window* window, UWORD code, UWORD qualifier)
{
    PostMessage(window, IDCMP_RAWKEY, code, qualifier, nullptr);
}

void PostCloseWindow(Window* window) { PostMessage(window, IDCMP_CLOSEWINDOW, 0, 0, nullptr); }

void PostRefreshWindow(Window* window) { PostMessage(window, IDCMP_REFRESHWINDOW, 0, 0, nullptr); }

void PostMouseButtons(Window* window, UWORD code, int x, int y, UWORD qualifier)
{
    if (!gui::IsOpenWindow(window))
        return;
    // The position comes in relative to the area inside the borders, while MouseX counts from the
    // window's edge: x 10 with a left border of 4 becomes 14. It is set first because PostMessage
    // copies it into the message.
    window->MouseX = static_cast<WORD>(x + window->BorderLeft);
    window->MouseY = static_cast<WORD>(y + window->BorderTop);
    PostMessage(window, IDCMP_MOUSEBUTTONS, code, qualifier, nullptr);
}

void PostMouseMove(Window* window, int x, int y)
{
    if (!gui::IsOpenWindow(window))
        return;
    window->MouseX = static_cast<WORD>(x + window->BorderLeft);
    window->MouseY = static_cast<WORD>(y + window->BorderTop);
    // The window's position is kept up to date either way; a message needs this flag as well as
    // IDCMP_MOUSEMOVE.
    if (window->Flags & WFLG_REPORTMOUSE)
        PostMessage(window, IDCMP_MOUSEMOVE, 0, 0, nullptr);
}

// Like Intuition, a window gets no new tick while it holds an unreplied one.
void PostIntuiTicks(Window* window)
{
    if (!gui::IsOpenWindow(window) || !(window->Flags & WFLG_WINDOWACTIVE))
        return;
    gui::WindowState& state = gui::StateOf(window);
    // Without this, a tick already replied but not yet freed would count as pending and hold back
    // the next one.
    gui::ReapMessages(window, false);
    bool pending = std::any_of(state.messages.begin(), state.messages.end(),
                               [](const IntuiMessage* message) { return message->Class == IDCMP_INTUITICKS; });
    if (!pending)
        PostMessage(window, IDCMP_INTUITICKS, 0, 0, nullptr);
}

}  // namespace platform::display
