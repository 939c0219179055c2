// Host file access for icons and catalogs, through the host I/O module.
#include "icon/file_bytes.h"

#include "host/files.h"

namespace platform {

std::optional<Bytes> ReadFileBytes(const std::string& hostPath, std::size_t maxSize)
{
    return host::ReadFile(hostPath, maxSize);
}

int ReplaceFileBytes(const std::string& hostPath, const Bytes& bytes)
{
    return host::ReplaceFile(hostPath, bytes, host::LinkAtTarget::Refuse).error;
}

}  // namespace platform
