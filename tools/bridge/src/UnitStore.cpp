#include "UnitStore.h"

#include <ClipFuncs.h>
#include <platform/exec.h>

namespace bridge {
namespace {

constexpr ULONG ReadPiece = 256 * 1024;

BYTE Run(IOClipReq* request, UWORD command, void* data, ULONG length)
{
    request->io_Command = command;
    request->io_Data = data;
    request->io_Length = length;
    return DoIO(reinterpret_cast<IORequest*>(request));
}

}  // namespace

std::unique_ptr<UnitStore> UnitStore::Open(ULONG unit, std::string& error)
{
    IOClipReq* request = CBOpen(static_cast<LONG>(unit));
    if (!request) {
        error = "cannot open clipboard unit " + std::to_string(unit);
        return nullptr;
    }
    return std::unique_ptr<UnitStore>(new UnitStore(request, unit));
}

UnitStore::~UnitStore() { CBClose(request); }

LONG UnitStore::CurrentId() { return FindCurrentReadID(request); }

std::optional<UnitClip> UnitStore::Read(std::uint64_t maxBytes, std::string& error)
{
    UnitClip clip;
    request->io_Offset = 0;
    request->io_ClipID = 0;
    do {
        const std::size_t had = clip.bytes.size();
        if (had > maxBytes) {
            // Over the limit: skip the rest so that the read ends properly.
            Run(request, CMD_READ, nullptr, 0xffffffff);
            error = "the clip is larger than MAXSIZE";
            return std::nullopt;
        }
        clip.bytes.resize(had + ReadPiece);
        if (Run(request, CMD_READ, clip.bytes.data() + had, ReadPiece) != 0) {
            error = "clipboard unit " + std::to_string(unit) + " cannot be read";
            return std::nullopt;
        }
        if (request->io_Actual != 0)
            clip.id = request->io_ClipID;
        clip.bytes.resize(had + request->io_Actual);
    } while (request->io_Actual != 0);
    if (clip.bytes.size() > maxBytes) {
        error = "the clip is larger than MAXSIZE";
        return std::nullopt;
    }
    clip.bytes.shrink_to_fit();
    if (clip.bytes.empty())
        clip.id = CurrentId();
    return clip;
}

LONG UnitStore::Write(std::span<const std::uint8_t> clip, std::string& error)
{
    request->io_Offset = 0;
    request->io_ClipID = 0;
    if (Run(request, CMD_WRITE, const_cast<std::uint8_t*>(clip.data()), static_cast<ULONG>(clip.size())) != 0 ||
        request->io_Actual != clip.size() || Run(request, CMD_UPDATE, nullptr, 0) != 0) {
        error = "clipboard unit " + std::to_string(unit) + " cannot be written";
        return 0;
    }
    return request->io_ClipID;
}

}  // namespace bridge
