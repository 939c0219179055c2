// The texts that a copy's formats give: plain text in its many names, the
// text of an HTML document, and the paths of a copy of files.
#pragma once

#include "clip/Conversions.h"

#include <optional>
#include <string>
#include <string_view>

namespace clip {

// How good a source of the clip's text a plain-text name is: 0 the best;
// nullopt when the type is no text alias.
std::optional<int> TextAliasRank(std::string_view type);

// True when Utf8FromTextAlias gives the bytes as they are: a UTF-8 name, or
// a name without a charset whose bytes are valid UTF-8.
bool TextAliasIsUtf8(std::string_view type, Bytes bytes);

// The bytes of a text alias as UTF-8, decoded as its name says.
std::string Utf8FromTextAlias(std::string_view type, Bytes bytes);

// The text a browser would show for an HTML document (or fragment): no
// markup, scripts or styles; whitespace collapsed; paragraphs, rows and
// breaks as line ends.
std::string TextFromHtml(Bytes html);

// The entries of a text/uri-list (or x-special/gnome-copied-files, whose
// first line says copy or cut), one a line: file URIs as their
// percent-decoded paths, other URIs as they are.
std::string PathsFromUriList(Bytes list, bool gnomeCopiedFiles);

// The text with ASCII letters in lower case, as MIME type names compare.
std::string Lower(std::string_view text);

// True when the text holds nothing but whitespace.
bool IsBlank(std::string_view text);

// A size for people: "700 bytes", "812 KB", "3.4 MB".
std::string SizeText(std::uint64_t bytes);

}  // namespace clip
