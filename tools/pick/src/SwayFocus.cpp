/*
 * Asks sway for its window tree and picks the focused node out of the JSON without a full parser.
 * AskSwayForFocus sends one request, collects the reply by the length in its header and passes the
 * body to FocusedInTree. That scan keeps a stack of open braces, so when it meets a true "focused"
 * key the top of the stack is the node that owns it. The helpers step over strings as units, so
 * braces and quotes inside a window title do not upset the nesting.
 */
#include "SwayFocus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pick {

namespace {

constexpr std::uint32_t GetTree = 4;
constexpr std::string_view Magic = "i3-ipc";
constexpr std::size_t LargestTree = std::size_t(64) << 20;

// The end of the JSON string that starts at begin (its opening quote).
std::size_t StringEnd(std::string_view json, std::size_t begin)
{
    for (std::size_t at = begin + 1; at < json.size(); ++at) {
        // Skips the escaped character, so that \" does not end the string.
        if (json[at] == '\\')
            ++at;
        else if (json[at] == '"')
            return at;
    }
    return json.size();
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// The value of the first "name": "..." at any depth within an object's text.
std::optional<std::string> StringMember(std::string_view object, std::string_view name)
{
    const std::string key = "\"" + std::string(name) + "\"";
    // An occurrence that is not a key with a string value, such as "app_id": null, is passed over
    // and the search goes on behind it. The value is returned as written, with its escapes left
    // in.
    for (std::size_t at = object.find(key); at != std::string_view::npos; at = object.find(key, at + 1)) {
        std::string_view rest = SkipBlanks(object.substr(at + key.size()));
        if (rest.empty() || rest.front() != ':')
            continue;
        rest = SkipBlanks(rest.substr(1));
        if (rest.empty() || rest.front() != '"')
            continue;
        return std::string(rest.substr(1, StringEnd(rest, 0) - 1));
    }
    return std::nullopt;
}

// The text of the object that starts at begin, up to its closing brace.
std::string_view ObjectAt(std::string_view json, std::size_t begin)
{
    int depth = 0;
    for (std::size_t at = begin; at < json.size(); ++at) {
        // Jumps over the string, so a brace in a title is not counted.
        if (json[at] == '"')
            at = StringEnd(json, at);
        else if (json[at] == '{')
            ++depth;
        else if (json[at] == '}' && --depth == 0)
            return json.substr(begin, at - begin + 1);
    }
    return json.substr(begin);
}

}  // namespace

std::optional<FocusedWindow> FocusedInTree(std::string_view json)
{
    // Offsets of the opening braces not yet closed, the innermost last.
    std::vector<std::size_t> open;
    for (std::size_t at = 0; at < json.size(); ++at) {
        if (json[at] == '{') {
            open.push_back(at);
        } else if (json[at] == '}') {
            if (!open.empty())
                open.pop_back();
        } else if (json[at] == '"') {
            const std::size_t end = StringEnd(json, at);
            // The comparison includes both quotes, so the key "focus" does not match.
            const bool focusedKey = json.substr(at, end - at + 1) == "\"focused\"";
            at = end;
            if (!focusedKey || open.empty())
                continue;
            std::string_view rest = SkipBlanks(json.substr(at + 1));
            if (rest.empty() || rest.front() != ':' || !SkipBlanks(rest.substr(1)).starts_with("true"))
                continue;
            // The focused node's own members come before its children's.
            std::string_view object = ObjectAt(json, open.back());
            object = object.substr(0, std::min(object.find("\"nodes\""), object.size()));
            FocusedWindow window;
            // From "id": 12, this steps over the four characters of the key, the colon and the
            // blanks. The copy gives atoll the terminator that a view lacks, and atoll stops at
            // the comma.
            if (const std::size_t id = object.find("\"id\""); id != std::string_view::npos)
                window.id = std::atoll(
                    std::string(SkipBlanks(SkipBlanks(object.substr(id + 4)).substr(1)).substr(0, 24)).c_str());
            for (const char* name : {"app_id", "class", "instance"})
                if (std::optional<std::string> value = StringMember(ObjectAt(json, open.back()), name))
                    window.classes.push_back(*value);
            return window;
        }
    }
    return std::nullopt;
}

std::optional<FocusedWindow> AskSwayForFocus()
{
    const char* path = std::getenv("SWAYSOCK");
    // The length is checked here because strcpy below copies the path and its terminator without a
    // bound.
    if (!path || !*path || std::strlen(path) >= sizeof(sockaddr_un::sun_path))
        return std::nullopt;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    std::string reply;
    std::string request(Magic);
    // The header is the payload length, zero here, and the message type, both in the machine's
    // byte order; with the magic the request is 14 bytes.
    const std::uint32_t header[2] = {0, GetTree};
    request.append(reinterpret_cast<const char*>(header), sizeof header);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(socket, request.data(), request.size()) == ssize_t(request.size())) {
        char buffer[65536];
        // At first only the 14 bytes of magic and header are awaited; once they are in, the
        // payload length is added, so a payload of 1000 raises this to 1014.
        std::size_t wanted = Magic.size() + sizeof header;
        bool sized = false;
        while (reply.size() < wanted) {
            const ssize_t got = ::read(socket, buffer, sizeof buffer);
            if (got <= 0)
                break;
            reply.append(buffer, std::size_t(got));
            if (!sized && reply.size() >= wanted) {
                std::uint32_t length = 0;
                std::memcpy(&length, reply.data() + Magic.size(), sizeof length);
                // The length comes from the other side, so the cap limits how much is gathered in
                // memory.
                wanted += std::min<std::size_t>(length, LargestTree);
                sized = true;
            }
        }
    }
    ::close(socket);
    // A reply that ends with its header has no tree to search.
    if (reply.size() <= Magic.size() + sizeof header)
        return std::nullopt;
    return FocusedInTree(std::string_view(reply).substr(Magic.size() + sizeof header));
}

}  // namespace pick
