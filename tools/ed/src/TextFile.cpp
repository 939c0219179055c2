/*
 * Converts between a file's bytes and the UTF-8 text being edited. Loading keeps bytes that are
 * valid UTF-8 as they are and converts others from Latin-1, noting which case it was in the latin1
 * flag. Saving passes the text through EncodedText, which uses that flag, and replaces the file
 * with the result. Failures come back with a sentence in error.
 */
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

std::string SystemError(const std::string& what, const std::string& path, int error = errno)
{
    return what + " '" + path + "': " + std::strerror(error);
}

}  // namespace

std::optional<TextFile> LoadTextFile(const std::string& path, std::string& error)
{
    const auto bytes = view::ReadWholeFile(path, error);
    if (!bytes)
        return std::nullopt;
    TextFile file;
    // The whole file decides. Plain ASCII and an empty file are valid UTF-8 and stay unconverted.
    file.latin1 = !view::IsUtf8(*bytes);
    file.text = file.latin1 ? view::ToUtf8(*bytes) : std::string(bytes->begin(), bytes->end());
    return file;
}

// With latin1 set, "é" becomes the single byte E9, but a text that also holds a euro sign stays
// UTF-8 as a whole.
std::string EncodedText(const TextFile& file) { return file.latin1 ? view::ToAmigaText(file.text) : file.text; }

bool SaveTextFile(const std::string& path, const TextFile& file, std::string& error)
{
    const std::string text = EncodedText(file);
    // The span only borrows the bytes of text, which must stay alive until ReplaceFile returns.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const platform::host::HostResult saved = platform::host::ReplaceFile(path, bytes); !saved) {
        // Uses the error stored in the result, since errno may have changed since the failure.
        error = SystemError("cannot save", path, saved.error);
        return false;
    }
    return true;
}

}  // namespace ed
