// vorbix-guidemo: shows the platform's GUI and prints what it receives.
#include "DemoWindow.h"

#include <cstdio>

int main()
{
    if (int failed = OpenDemoWindow()) {
        std::fprintf(stderr, "vorbix-guidemo: cannot open the demo window (step %d)\n", failed);
        CloseDemoWindow();
        return 20;
    }
    HandleDemoIDCMP();
    CloseDemoWindow();
    return 0;
}
