// What the parts of dos share behind the public calls: the one errno
// translation, the live handle tables, the current directory and the assign
// table in force.
#pragma once

#include "paths.h"
#include "platform/dos.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// What a failed host call was doing, for the errors whose AmigaDOS name
// depends on it (EACCES is "read protected" for a read, "write protected" for
// a write).
enum class HostAction { Read, Write, Delete };

// The dos error code for a host errno value.
LONG DosErrorFromErrno(int error, HostAction action = HostAction::Read);
// A short English text for a dos error code, for messages of the shell.
std::string DosErrorText(LONG code);
// Sets IoErr from errno and returns the given failure value.
template <typename Result>
Result FailWithErrno(Result failure, HostAction action = HostAction::Read)
{
    SetIoErr(DosErrorFromErrno(errno, action));
    return failure;
}
template <typename Result>
Result FailWith(Result failure, LONG code)
{
    SetIoErr(code);
    return failure;
}

// Live objects behind BPTR handles. A handle is the object's address; one not
// in the table (already freed, or never made) is refused instead of used.
template <typename Object>
class HandleTable {
public:
    BPTR add(std::unique_ptr<Object> object)
    {
        std::lock_guard guard(mutex);
        BPTR handle = reinterpret_cast<BPTR>(object.get());
        objects[handle] = std::move(object);
        return handle;
    }
    // The object of a live handle, or null. It stays valid until removed.
    Object* find(BPTR handle)
    {
        std::lock_guard guard(mutex);
        auto entry = objects.find(handle);
        return entry == objects.end() ? nullptr : entry->second.get();
    }
    std::unique_ptr<Object> remove(BPTR handle)
    {
        std::lock_guard guard(mutex);
        auto entry = objects.find(handle);
        if (entry == objects.end())
            return nullptr;
        std::unique_ptr<Object> object = std::move(entry->second);
        objects.erase(entry);
        return object;
    }

private:
    std::mutex mutex;
    std::unordered_map<BPTR, std::unique_ptr<Object>> objects;
};

// The host descriptor of a file handle, or -1.
int FileDescriptor(BPTR file);

// The host path of a lock, or nullopt for an invalid one.
std::optional<std::string> LockHostPath(BPTR lock);
// The host directory relative paths resolve against.
std::string CurrentDirectoryPath();

// The assign table in force: defaults, the user's assigns file, the
// VORBIX_ASSIGN_<NAME> variables and test overrides. Rebuilt whenever one of
// them changes.
std::shared_ptr<const AssignTable> CurrentAssigns();

// Reads one of the user's configuration files, when there is one, and
// applies it; the lines it could not use are reported on standard error.
void ApplyUserFile(const std::string& path,
                   const std::function<std::vector<std::string>(std::string_view text)>& apply);

struct HostLocation {
    std::string path;
    bool owned = false;  // on an assign whose directories Vorbix owns
};
// Resolves an AmigaDOS path against the current directory and assigns,
// creating the directory of an owned assign; IoErr ERROR_OBJECT_NOT_FOUND and
// nullopt for an unknown volume.
std::optional<HostLocation> LocateAmigaPath(std::string_view amigaPath);

// An XDG base directory: the variable when it holds an absolute path, else
// fallback under the home directory ("/.config").
std::string XdgDirectory(const char* variable, const char* fallback);
// Our folder of the user's configuration, $XDG_CONFIG_HOME/vorbix.
std::string ConfigDirectory();

// Where the runtime directory is, without creating it.
std::string RuntimeDirectoryPath();

// The name under which the program runs, as SetProgramName left it.
std::string ProgramName();

}  // namespace platform
