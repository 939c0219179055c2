#include "TextFile.h"

#include "FileBytes.h"
#include "Text.h"

#include <platform/hostio.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

namespace ed {

namespace {

std::string systemError(const std::string& what, const std::string& path, int error = errno)
{
    return what + " '" + path + "': " + std::strerror(error);
}

}  // namespace

std::optional<TextFile> loadTextFile(const std::string& path, std::string& error)
{
    const auto bytes = view::readWholeFile(path, error);
    if (!bytes)
        return std::nullopt;
    TextFile file;
    file.latin1 = !view::isUtf8(*bytes);
    file.text = file.latin1 ? view::toUtf8(*bytes) : std::string(bytes->begin(), bytes->end());
    return file;
}

std::string encodedText(const TextFile& file) { return file.latin1 ? view::toAmigaText(file.text) : file.text; }

bool saveTextFile(const std::string& path, const TextFile& file, std::string& error)
{
    const std::string text = encodedText(file);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const platform::host::HostResult saved = platform::host::ReplaceFile(path, bytes); !saved) {
        error = systemError("cannot save", path, saved.error);
        return false;
    }
    return true;
}

}  // namespace ed
