// IoErr, and the single place where a host errno becomes a dos error code.
#include "dos/internal.h"

#include <cerrno>
#include <string>

namespace platform {

// Keeps the calling thread's last dos error and supplies its codes and texts. A failed host call's
// errno is mapped here, with the action deciding between the protection errors, and the result is
// stored through SetIoErr for IoErr to read. Codes outside the mapping become
// ERROR_ACTION_NOT_KNOWN, so no host error is mistaken for success.
LONG DosErrorFromErrno(int error, HostAction action)
{
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
        return ERROR_OBJECT_NOT_FOUND;
    case ENOTDIR:
    case EISDIR:
        return ERROR_OBJECT_WRONG_TYPE;
    case EEXIST:
        return ERROR_OBJECT_EXISTS;
    case EACCES:
    case EPERM:
        // EACCES on a delete gives ERROR_DELETE_PROTECTED; a read leaves the inner switch and
        // takes the return below it.
        switch (action) {
        case HostAction::Write:
            return ERROR_WRITE_PROTECTED;
        case HostAction::Delete:
            return ERROR_DELETE_PROTECTED;
        case HostAction::Read:
            break;
        }
        return ERROR_READ_PROTECTED;
    case EROFS:
        return ERROR_DISK_WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        return ERROR_NO_FREE_STORE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_OBJECT_IN_USE;
    case ENOTEMPTY:
        return ERROR_DIRECTORY_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_INVALID_COMPONENT_NAME;
    case ELOOP:
        return ERROR_TOO_MANY_LEVELS;
    case ESPIPE:
    case EOVERFLOW:
        return ERROR_SEEK_ERROR;
    case ENODEV:
    case ENXIO:
        return ERROR_DEVICE_NOT_MOUNTED;
    default:
        return ERROR_ACTION_NOT_KNOWN;
    }
}

namespace {

// One value per thread, so a failure in one thread cannot overwrite the code another is about to
// read.
thread_local LONG lastError = 0;

struct ErrorText {
    LONG code;
    const char* text;
};

const ErrorText errorTexts[] = {
    {ERROR_NO_FREE_STORE, "not enough memory available"},
    {ERROR_REQUIRED_ARG_MISSING, "required argument missing"},
    {ERROR_TOO_MANY_ARGS, "wrong number of arguments"},
    {ERROR_UNMATCHED_QUOTES, "unmatched quotes"},
    {ERROR_OBJECT_IN_USE, "object is in use"},
    {ERROR_OBJECT_EXISTS, "object already exists"},
    {ERROR_DIR_NOT_FOUND, "directory not found"},
    {ERROR_OBJECT_NOT_FOUND, "object not found"},
    {ERROR_OBJECT_WRONG_TYPE, "object is not of required type"},
    {ERROR_DISK_WRITE_PROTECTED, "disk is write protected"},
    {ERROR_DIRECTORY_NOT_EMPTY, "directory not empty"},
    {ERROR_DISK_FULL, "disk is full"},
    {ERROR_DELETE_PROTECTED, "file is protected from deletion"},
    {ERROR_WRITE_PROTECTED, "file is write protected"},
    {ERROR_READ_PROTECTED, "file is read protected"},
};

}  // namespace

// A code missing from the table, such as ERROR_SEEK_ERROR, comes back as "error " and its number,
// so the text is never empty.
std::string DosErrorText(LONG code)
{
    for (const ErrorText& entry : errorTexts)
        if (entry.code == code)
            return entry.text;
    return "error " + std::to_string(code);
}

}  // namespace platform

LONG IoErr(void) { return platform::lastError; }

// Hands back the old code, so a caller can save it and restore it after other dos calls.
LONG SetIoErr(LONG code)
{
    LONG previous = platform::lastError;
    platform::lastError = code;
    return previous;
}
