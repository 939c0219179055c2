// Small helpers of Quorvel: file tests and line input, number formatting,
// hex dumps, tag list editing, menu and gadget state and path parts.
#include "quorvel/Utilities.h"

#include "quorvel/Libraries.h"

#include <Lumbrel.h>
#include <platform/dos.h>
#include <platform/intuition.h>

#include <cctype>
#include <cstring>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// The last title DisplayTitle set; the window's title points here.
constexpr int32 TITLE_BUFFER_SIZE = 80;
char tbuf[TITLE_BUFFER_SIZE];

bool IsBlank(char character) { return character == ' ' || character == '\t' || character == '\n'; }

bool IsWordCharacter(char character) { return character == '_' || std::isalnum(static_cast<unsigned char>(character)); }

void WriteHexByte(char* out, UBYTE byte)
{
    out[0] = HexDigits[byte >> 4];
    out[1] = HexDigits[byte & 0x0F];
}

// Room for the host path of a file that OpenFile opens.
constexpr LONG HOST_PATH_SIZE = 1024;

// The host path of an AmigaDOS file name, found through a lock on its
// directory, so that a file not yet made can be named too. False when the
// directory does not exist or the path does not fit.
bool HostPathOf(const char* name, char* hostPath, LONG size)
{
    char directory[HOST_PATH_SIZE];
    const char* file = FilePart(name);
    LONG directoryLength = LONG(PathPart(name) - name);
    if (directoryLength >= HOST_PATH_SIZE)
        return false;
    StringNCopy(directory, name, directoryLength);

    BPTR lock = Lock(directory, ACCESS_READ);
    if (lock == ZERO)
        return false;
    bool found = NameFromLock(lock, hostPath, size) != FALSE;
    UnLock(lock);
    if (!found || std::strlen(hostPath) + 1 + std::strlen(file) >= size_t(size))
        return false;
    if (StringComp(hostPath, "/") != 0)
        StringCat(hostPath, "/");
    StringCat(hostPath, file);
    return true;
}

// The dos errors that mean the object is not there: missing, on a missing
// directory or on an unknown volume. Any other failure (protected, in use,
// wrong type) means something is there.
bool MeansMissing(LONG error)
{
    return error == ERROR_OBJECT_NOT_FOUND || error == ERROR_DIR_NOT_FOUND || error == ERROR_DEVICE_NOT_MOUNTED;
}

// The text of a menu item, or null for an item drawn by an image.
const char* ItemText(const struct MenuItem* item)
{
    if (!(item->Flags & ITEMTEXT) || item->ItemFill == nullptr)
        return nullptr;
    return static_cast<const struct IntuiText*>(item->ItemFill)->IText;
}

// The first of the items (and each one's sub-items) whose text is name.
struct MenuItem* FindItemNamed(struct MenuItem* items, const char* name)
{
    for (struct MenuItem* item = items; item != nullptr; item = item->NextItem) {
        const char* text = ItemText(item);
        if (text != nullptr && StringComp(text, name) == 0)
            return item;
        if (struct MenuItem* sub = FindItemNamed(item->SubItem, name))
            return sub;
    }
    return nullptr;
}

}  // namespace

BOOL FileExists(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return FALSE;
    BPTR lock = Lock(name, ACCESS_READ);
    if (lock != ZERO) {
        UnLock(lock);
        return TRUE;
    }
    return MeansMissing(IoErr()) ? FALSE : TRUE;
}

FILE* OpenFile(char* name, const char* mode)
{
    if (name == nullptr || name[0] == '\0' || mode == nullptr || mode[0] == '\0')
        return nullptr;
    char hostPath[HOST_PATH_SIZE];
    if (!HostPathOf(TrimSpaces(name), hostPath, sizeof hostPath))
        return nullptr;
    return std::fopen(hostPath, mode);
}

char* TrimSpaces(char* string)
{
    if (string == nullptr)
        return nullptr;
    // From the terminator back to position 1: blanks become terminators until
    // a word character is met; punctuation is passed over.
    for (size_t k = std::strlen(string); k >= 1; --k) {
        if (IsWordCharacter(string[k]))
            break;
        if (IsBlank(string[k]))
            string[k] = '\0';
    }
    while (IsBlank(*string))
        ++string;
    return string;
}

char* FGetS(char* buffer, int32 size, FILE* stream)
{
    char* line = std::fgets(buffer, size, stream);
    if (line != nullptr) {
        size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
    }
    return line;
}

void itoa(int32 number, char* buffer)
{
    // The magnitude as unsigned, so that the most negative number has one.
    uint32 magnitude = number < 0 ? 0u - uint32(number) : uint32(number);
    int length = 0;
    do {
        buffer[length++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        buffer[length++] = '-';
    buffer[length] = '\0';
    ReverseString(buffer);
}

char* Byt2Str(char* buffer, UBYTE byte)
{
    WriteHexByte(buffer, byte);
    buffer[2] = '\0';
    return buffer;
}

int32 MakeHexASCIIStr(char* out, const UBYTE* data, int32 count)
{
    if (count <= 0) {
        out[0] = '\0';
        return 0;
    }
    const int32 length = 4 * count;
    std::memset(out, ' ', size_t(length));
    int32 position = 0;
    for (int32 i = 0; i < count; ++i) {
        WriteHexByte(out + position, data[i]);
        position += 2;
        if (i % 4 == 3)
            ++position;
    }
    for (int32 i = 0; i < count; ++i)
        out[position++] = data[i] >= 0x20 && data[i] <= 0x7E ? char(data[i]) : '.';
    out[length] = '\0';
    return length;
}

void strClear(char* string)
{
    if (string != nullptr)
        std::memset(string, 0, std::strlen(string));
}

void SetTagItem(struct TagItem* list, Tag tag, TAG_DATA value)
{
    if (list == nullptr)
        return;
    for (struct TagItem* item = list; item->ti_Tag != TAG_DONE; ++item) {
        if (item->ti_Tag == tag) {
            item->ti_Data = value;
            return;
        }
    }
}

void SetTagPair(struct TagItem* item, Tag tag, TAG_DATA value)
{
    if (item == nullptr)
        return;
    item->ti_Tag = tag;
    item->ti_Data = value;
}

const struct TagItem* NextTagList(const struct TagItem* tags)
{
    while (tags->ti_Tag != TAG_DONE)
        ++tags;
    return tags + 1;
}

APTR CFFindMenuPtr(struct Menu* strip, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (struct Menu* menu = strip; menu != nullptr; menu = menu->NextMenu) {
        if (StringComp(menu->MenuName, name) == 0)
            return menu;
        if (struct MenuItem* item = FindItemNamed(menu->FirstItem, name))
            return item;
    }
    return nullptr;
}

BOOL IsMenuChecked(const struct MenuItem* item) { return item != nullptr && (item->Flags & CHECKED) ? TRUE : FALSE; }

BOOL IsGadgetSelected(const struct Gadget* gadget)
{
    return gadget != nullptr && (gadget->Flags & GFLG_SELECTED) ? TRUE : FALSE;
}

void DisplayTitle(struct Window* window, const char* title)
{
    bool openedHere = false;
    if (!checkForLibs()) {
        if (OpenLibs() < 0)
            return;
        openedHere = true;
    }
    if (window != nullptr && title != nullptr) {
        StringNCopy(tbuf, title, TITLE_BUFFER_SIZE - 1);
        SetWindowTitles(window, tbuf, reinterpret_cast<CONST_STRPTR>(-1));
    }
    if (openedHere)
        CloseLibs();
}

char* GetPathName(char* destination, const char* path, int32 size)
{
    if (path == nullptr) {
        destination[0] = '\0';
        return destination;
    }
    int32 directoryLength = int32(PathPart(path) - path);
    StringNCopy(destination, path, directoryLength < size ? directoryLength : size);
    return destination;
}
