// The one modal loop every backend dialog runs through: build, pump until a
// handler closes it, restore. A dialog started from inside another is
// refused rather than nested, so no dialog's loop can be left by another's.
#include "display/backend.h"

namespace platform::display {

namespace {
bool running = false;
}

bool ModalLoopRunning() { return running; }

bool RunModalLoop(const ModalLoop& loop)
{
    if (running || !loop.build())
        return false;
    running = true;
    struct Restore {
        const ModalLoop& loop;
        ~Restore()
        {
            loop.restore();
            running = false;
        }
    } restore{loop};
    while (!loop.finished())
        loop.waitOnce();
    return true;
}

}  // namespace platform::display
