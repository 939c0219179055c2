// exec libraries: OpenLibrary over the table of emulated libraries, with
// the test hooks that hide a library or make it older.
#include "exec/internal.h"
#include "platform/testing/exec.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// Answers library opens and closes from a table of emulated bases and keeps a count of the opens
// not yet closed. A name is first looked up in the table, then checked against the removed set and
// the version overrides under hooksLock, and only then is the base handed out. The test functions
// change those two containers, so they affect later opens and leave bases already handed out as
// they are.
std::mutex hooksLock;
std::set<std::string> removedLibraries;
std::map<std::string, UWORD> versionOverrides;
std::atomic<long> openLibraries{0};

bool EffectiveVersion(const platform::LibraryEntry& entry, UWORD& version)
{
    std::lock_guard guard(hooksLock);
    if (removedLibraries.count(entry.name))
        return false;
    auto found = versionOverrides.find(entry.name);
    version = found != versionOverrides.end() ? found->second : entry.version;
    return true;
}

}  // namespace

struct Library* OpenLibrary(CONST_STRPTR name, ULONG version)
{
    const platform::LibraryEntry* entry = name ? platform::FindLibraryEntry(name) : nullptr;
    UWORD available = 0;
    // With an override of 39, a request for version 40 gets null, while one for 39 or 0 succeeds
    // and finds 39 in lib_Version.
    if (!entry || !EffectiveVersion(*entry, available) || available < version)
        return nullptr;
    Library* base = entry->base();
    // An entry's openers share one static base, so its header and open count change under Forbid.
    Forbid();
    base->lib_Node.ln_Type = NT_LIBRARY;
    base->lib_Node.ln_Name = const_cast<char*>(entry->name);
    base->lib_Version = available;
    ++base->lib_OpenCnt;
    Permit();
    ++openLibraries;
    return base;
}

void CloseLibrary(struct Library* library)
{
    if (!library)
        return;
    Forbid();
    if (library->lib_OpenCnt)
        --library->lib_OpenCnt;
    Permit();
    --openLibraries;
}

struct Interface* GetInterface(struct Library* library, CONST_STRPTR name, ULONG version, const struct TagItem*)
{
    if (!library || !name || std::string(name) != "main" || version > 1)
        return nullptr;
    auto* interface = static_cast<Interface*>(AllocVec(sizeof(Interface), MEMF_CLEAR));
    if (!interface)
        return nullptr;
    interface->Data.LibBase = library;
    interface->Data.Name = "main";
    interface->Data.Version = 1;
    interface->Data.RefCount = 1;
    return interface;
}

void DropInterface(struct Interface* interface) { FreeVec(interface); }

void Testing_RemoveLibrary(CONST_STRPTR name)
{
    std::lock_guard guard(hooksLock);
    removedLibraries.insert(name);
}

void Testing_SetLibraryVersion(CONST_STRPTR name, UWORD version)
{
    std::lock_guard guard(hooksLock);
    versionOverrides[name] = version;
}

long Testing_OpenLibraryCount() { return openLibraries.load(); }

void Testing_ResetExec()
{
    // The two calls at the end touch only atomics, so they can run with hooksLock held. The count
    // of open libraries is not reset.
    std::lock_guard guard(hooksLock);
    removedLibraries.clear();
    versionOverrides.clear();
    Testing_FailAllocation(0);
    platform::ForgetLargestAllocation();
}
