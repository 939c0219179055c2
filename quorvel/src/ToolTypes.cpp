// Tool type access: loading a program's icon from its directory and reading
// single settings from its tool types through icon.library, which is opened
// around each call.
#include "quorvel/ToolTypes.h"

#include "quorvel/Libraries.h"

#include <Lumbrel.h>
#include <platform/icon.h>

#include <cstdlib>

namespace {

// The values that count as true, in the order they are tested.
const char* const TrueWords[] = {"TRUE", "YES", "OK", "OKAY", "1"};

// Looks key up with icon.library opened around the lookup; false when the
// library cannot be opened.
bool LookUp(STRPTR* toolTypes, CONST_STRPTR key, STRPTR& value)
{
    if (openIconLib() != 0)
        return false;
    value = FindToolType(toolTypes, key);
    closeIconLib();
    return true;
}

}  // namespace

STRPTR* FindTools(struct DiskObject* /*icon*/, CONST_STRPTR name, BPTR lock)
{
    if (lock == ZERO)
        return nullptr;
    const BPTR previous = CurrentDir(lock);
    STRPTR* toolTypes = nullptr;
    if (openIconLib() == 0) {
        // Never freed: the settings keep pointers into its strings.
        if (struct DiskObject* loaded = GetDiskObject(name))
            toolTypes = loaded->do_ToolTypes;
        closeIconLib();
    }
    CurrentDir(previous);
    return toolTypes;
}

int32 FindIcon(int32 (*handler)(STRPTR* toolTypes), struct DiskObject* icon, CONST_STRPTR name)
{
    const BPTR directory = GetProgramDir();
    if (directory == ZERO)
        return 0;
    return handler(FindTools(icon, name, directory));
}

STRPTR GetToolStr(STRPTR* toolTypes, CONST_STRPTR key, STRPTR defaultValue)
{
    STRPTR value = nullptr;
    if (!LookUp(toolTypes, key, value))
        return nullptr;
    return value ? value : defaultValue;
}

int32 GetToolInt(STRPTR* toolTypes, CONST_STRPTR key, int32 defaultValue)
{
    STRPTR value = nullptr;
    if (!LookUp(toolTypes, key, value))
        return 0;
    return value ? std::atoi(value) : defaultValue;
}

int32 GetToolBoolean(STRPTR* toolTypes, CONST_STRPTR key, int16 defaultValue)
{
    STRPTR value = nullptr;
    if (!LookUp(toolTypes, key, value))
        return 0;
    if (!value)
        return defaultValue;
    for (const char* word : TrueWords)
        if (StringComp(value, word) == 0)
            return 1;
    return 0;
}
