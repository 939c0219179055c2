// icon.library's DiskObject calls: each icon handed out is backed by the
// file it came from, so that PutDiskObject can splice the program's changes
// into the original bytes.
#include "platform/icon.h"

#include "dos/host.h"
#include "dos/internal.h"
#include "icon/icon_file.h"
#include "platform/dos.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

using platform::Bytes;
using platform::icon::IconFields;
using platform::icon::ParsedIcon;

// An icon handed out: the record the program sees, the storage of its
// strings, and the file it was read from (or the default it was made as).
struct IconRecord {
    // Its address is what the program holds and what the registry uses as key. Its string pointers
    // lead into the members below.
    DiskObject object{};
    // Stays as it was read: the program's changes go into object only, and PutDiskObject compares
    // the two.
    ParsedIcon source;
    std::vector<std::string> toolTypes;
    std::vector<char*> toolTypeArray;
    std::string defaultTool;
    std::string toolWindow;
};

// Guards the map itself, not the contents of the records in it.
std::mutex registryLock;
// Each key points into the record that its own entry owns, so erasing the entry frees the object
// and its strings together.
std::map<const DiskObject*, std::unique_ptr<IconRecord>> registry;

// The pointer returned leads into storage, which must neither move nor change while the program
// uses it.
char* Text(std::string& storage, const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    storage = *text;
    return storage.data();
}

// The record must already be at its final address: a short std::string may keep its characters
// inside itself, so moving the record could leave the pointers dangling.
void FillObject(IconRecord& record)
{
    const IconFields& fields = record.source.fields;
    DiskObject& object = record.object;
    object.do_Magic = WB_DISKMAGIC;
    object.do_Version = fields.version;
    object.do_Gadget.Width = fields.width;
    object.do_Gadget.Height = fields.height;
    object.do_Gadget.Flags = fields.gadgetFlags;
    object.do_Gadget.UserData = reinterpret_cast<APTR>(static_cast<uintptr_t>(fields.userData));
    object.do_Type = fields.type;
    object.do_DefaultTool = Text(record.defaultTool, fields.defaultTool);
    object.do_ToolWindow = Text(record.toolWindow, fields.toolWindow);
    object.do_CurrentX = fields.currentX;
    object.do_CurrentY = fields.currentY;
    object.do_StackSize = fields.stackSize;
    if (fields.toolTypes) {
        record.toolTypes = *fields.toolTypes;
        // Pointers are taken only after the whole list is copied, since a growing vector would
        // move its strings. The closing null marks the end for the program.
        for (std::string& entry : record.toolTypes)
            record.toolTypeArray.push_back(entry.data());
        record.toolTypeArray.push_back(nullptr);
        object.do_ToolTypes = record.toolTypeArray.data();
    }
}

DiskObject* HandOut(ParsedIcon source)
{
    auto record = std::make_unique<IconRecord>();
    record->source = std::move(source);
    FillObject(*record);
    // Taken before the record is moved into the map. Only the owning pointer moves then, so the
    // address stays good.
    DiskObject* object = &record->object;
    std::lock_guard guard(registryLock);
    registry.emplace(object, std::move(record));
    return object;
}

std::optional<std::string> Optional(CONST_STRPTR text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

IconFields FieldsOf(const DiskObject& object, const IconFields& original)
{
    // Starts from the original to keep hasDrawerData, which is not read back from the object.
    IconFields fields = original;
    fields.version = object.do_Version;
    fields.type = object.do_Type;
    fields.width = object.do_Gadget.Width;
    fields.height = object.do_Gadget.Height;
    fields.gadgetFlags = object.do_Gadget.Flags;
    fields.userData = static_cast<ULONG>(reinterpret_cast<uintptr_t>(object.do_Gadget.UserData));
    fields.currentX = object.do_CurrentX;
    fields.currentY = object.do_CurrentY;
    fields.stackSize = object.do_StackSize;
    // Strings are copied by content, so the program may have pointed these fields at storage of
    // its own.
    fields.defaultTool = Optional(object.do_DefaultTool);
    fields.toolWindow = Optional(object.do_ToolWindow);
    fields.toolTypes.reset();
    if (object.do_ToolTypes) {
        fields.toolTypes.emplace();
        // The array must end with a null pointer. One holding nothing else gives an empty list,
        // while a null do_ToolTypes gives none at all.
        for (STRPTR* entry = object.do_ToolTypes; *entry; ++entry)
            fields.toolTypes->push_back(*entry);
    }
    return fields;
}

// The host path of name's icon; a volume or assign alone names its
// "Disk.info".
std::optional<std::string> IconHostPath(CONST_STRPTR name)
{
    if (!name)
        return std::nullopt;
    std::string path = name;
    // "Work:Tools" becomes "Work:Tools.info", and "Work:" becomes "Work:Disk.info".
    path += !path.empty() && path.back() == ':' ? "Disk.info" : ".info";
    return platform::HostPathOf(path);
}

std::optional<ParsedIcon> DefaultIcon(LONG type)
{
    // Checked before narrowing, or 257 would pass as type 1.
    if (type < 0 || type > 0xFF)
        return std::nullopt;
    auto bytes = platform::icon::BuildDefaultIcon(static_cast<UBYTE>(type));
    // The built bytes go through the parser to gain the fields and spans that writing needs.
    return bytes ? platform::icon::ParseClassicIcon(std::move(*bytes)) : std::nullopt;
}

// The kind of default icon for the object name names.
LONG KindOf(CONST_STRPTR name)
{
    // Looks at the object itself, not its icon. One that cannot be found counts as a project.
    const auto hostPath = platform::HostPathOf(name);
    struct stat status {};
    if (!hostPath || ::stat(hostPath->c_str(), &status) != 0)
        return WBPROJECT;
    if (S_ISDIR(status.st_mode))
        return WBDRAWER;
    return status.st_mode & S_IXUSR ? WBTOOL : WBPROJECT;
}

}  // namespace

struct DiskObject* GetDiskObject(CONST_STRPTR name)
{
    const auto hostPath = IconHostPath(name);
    auto bytes = hostPath ? platform::ReadFileBytes(*hostPath, platform::icon::MaxIconFileSize) : std::nullopt;
    // A null name, a name without a host path and a file that cannot be read or is too large all
    // end here. Wrong type is kept for bytes that were read but do not parse.
    if (!bytes) {
        SetIoErr(ERROR_OBJECT_NOT_FOUND);
        return nullptr;
    }
    auto icon = platform::icon::ParseIcon(std::move(*bytes));
    if (!icon) {
        SetIoErr(ERROR_OBJECT_WRONG_TYPE);
        return nullptr;
    }
    return HandOut(std::move(*icon));
}

struct DiskObject* GetDiskObjectNew(CONST_STRPTR name)
{
    // Any failure leads to the default, so an icon that exists but does not parse is replaced by
    // one too.
    if (DiskObject* object = GetDiskObject(name))
        return object;
    return name ? GetDefDiskObject(KindOf(name)) : nullptr;
}

struct DiskObject* GetDefDiskObject(LONG type)
{
    auto icon = DefaultIcon(type);
    return icon ? HandOut(std::move(*icon)) : nullptr;
}

BOOL PutDiskObject(CONST_STRPTR name, const struct DiskObject* diskobj)
{
    const auto hostPath = IconHostPath(name);
    if (!hostPath || !diskobj)
        return FALSE;
    // Declared out here because source may point into it until the bytes are written.
    std::optional<ParsedIcon> foreign;
    const ParsedIcon* source = nullptr;
    {
        std::lock_guard guard(registryLock);
        const auto found = registry.find(diskobj);
        if (found != registry.end())
            source = &found->second->source;
    }
    if (!source) {
        // A record the program built itself: our default image carries it.
        foreign = DefaultIcon(diskobj->do_Type);
        // The type comes from the program and may have no default icon. The project image then
        // serves, while FieldsOf still passes on the program's own type.
        if (!foreign)
            foreign = DefaultIcon(WBPROJECT);
        source = &*foreign;
    }
    // The stored source is not updated, so a second put of the same object again starts from the
    // bytes first read.
    const Bytes bytes = platform::icon::WriteIcon(*source, FieldsOf(*diskobj, source->fields));
    if (const int error = platform::ReplaceFileBytes(*hostPath, bytes)) {
        SetIoErr(platform::DosErrorFromErrno(error, platform::HostAction::Write));
        return FALSE;
    }
    return TRUE;
}

void FreeDiskObject(struct DiskObject* diskobj)
{
    std::lock_guard guard(registryLock);
    // Erasing by key does nothing for null or for an object that was not handed out here.
    registry.erase(diskobj);
}

BOOL FindIconTemplate(CONST_STRPTR name, STRPTR buffer, LONG size)
{
    if (!name || !buffer || size <= 0)
        return FALSE;
    for (const std::string& directory : platform::ShareDirectories()) {
        const std::string path = directory + "/" + name + ".info";
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // The size must leave room for the NUL: a path of 20 characters needs 21. The first match
        // decides, so one that does not fit ends the search.
        if (path.size() >= static_cast<std::size_t>(size))
            return FALSE;
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return TRUE;
    }
    return FALSE;
}
