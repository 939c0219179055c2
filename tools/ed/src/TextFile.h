// Loading and saving the text vorbix-ed edits. The editor works in UTF-8;
// a file that was Latin-1 (the Amiga's character set) is written back as
// Latin-1 so that editing a clip's text does not change its encoding.
#pragma once

#include <optional>
#include <string>

namespace ed {

struct TextFile {
    std::string text;     // UTF-8
    bool latin1 = false;  // the file was not valid UTF-8
};

std::optional<TextFile> LoadTextFile(const std::string& path, std::string& error);

// Replaces the file in one step (a new file renamed over the old one), so a
// failed save leaves the old file whole; keeps the old file's permissions.
bool SaveTextFile(const std::string& path, const TextFile& file, std::string& error);

// The bytes SaveTextFile writes for the file.
std::string EncodedText(const TextFile& file);

}  // namespace ed
