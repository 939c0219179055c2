// watch: one line per change of the watched units, as it happens.
#include "Commands.h"

namespace clipcli {

int Watch(const Options&)
{
    Complain("watch is not available yet");
    return InputOutputError;
}

}  // namespace clipcli
