/*
 * Finds the person's Syncthing configuration, reads from its config.xml the shared folder's path
 * and the REST address and key, and posts scan requests to that address over a plain socket.
 * SyncthingRescan::Open goes through these steps in turn and gives an object only if they succeed;
 * Request then sends a path from a thread of its own. The address is held to loopback twice: by
 * its text when it is read, and by the resolved address when the socket connects.
 */
#include "Syncthing.h"

#include "Log.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace bridge {
namespace {

// Limits a single connect, send or receive, not the request as a whole: an answer that trickles in
// may take longer.
constexpr int RequestSeconds = 5;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

bool HasConfig(const std::string& directory)
{
    struct stat status {};
    return !directory.empty() && ::stat((directory + "/config.xml").c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Owns one parsed XML file. A file that cannot be read or parsed leaves document null, and Text
// then gives empty, so a caller that must tell a bad file from a missing entry tests document
// itself.
struct XmlDocument {
    explicit XmlDocument(const std::string& path)
        : document(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
    {
    }
    ~XmlDocument()
    {
        if (document)
            xmlFreeDoc(document);
    }
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The text of the first node the expression finds, or empty.
    std::string Text(const char* expression) const
    {
        std::string text;
        xmlXPathContextPtr context = document ? xmlXPathNewContext(document) : nullptr;
        xmlXPathObjectPtr found =
            context ? xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context) : nullptr;
        if (found && found->nodesetval && found->nodesetval->nodeNr > 0) {
            xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
            if (content)
                text = reinterpret_cast<const char*>(content);
            xmlFree(content);
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return text;
    }

    xmlDocPtr document;
};

// "127.0.0.1:8384", "localhost:8384", "[::1]:8384" into host and port.
bool SplitAddress(std::string address, SyncthingGui& gui)
{
    if (address.starts_with("http://"))
        address.erase(0, 7);
    // The last colon parts host and port, since an IPv6 host has colons of its own: "[::1]:8384"
    // splits into "[::1]" and "8384", and the brackets then go, which leaves "::1" as getaddrinfo
    // wants it.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size())
        return false;
    gui.host = address.substr(0, colon);
    gui.port = address.substr(colon + 1);
    if (gui.host.size() > 2 && gui.host.front() == '[' && gui.host.back() == ']')
        gui.host = gui.host.substr(1, gui.host.size() - 2);
    return gui.port.find_first_not_of("0123456789") == std::string::npos;
}

bool Loopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

// A connected socket to the first loopback address the host names, or -1.
int ConnectLoopback(const SyncthingGui& gui)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(gui.host.c_str(), gui.port.c_str(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    for (addrinfo* at = found; at && connected < 0; at = at->ai_next) {
        // The host may be a name, and a name can resolve to addresses elsewhere; those are passed
        // over, so the key goes only to this machine.
        if (!Loopback(at->ai_addr))
            continue;
        const int socket = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        const timeval limit{RequestSeconds, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (socket >= 0 && ::connect(socket, at->ai_addr, at->ai_addrlen) == 0)
            connected = socket;
        else if (socket >= 0)
            ::close(socket);
    }
    ::freeaddrinfo(found);
    return connected;
}

// POST /rest/db/scan for one path; the answer's status line, or why not.
std::string PostScan(const SyncthingGui& gui, const std::string& path)
{
    const int socket = ConnectLoopback(gui);
    if (socket < 0)
        return "Syncthing does not answer on its loopback address";
    // Folder ids, machine names and clip names hold no character a URL must escape.
    const std::string request = "POST /rest/db/scan?folder=" + std::string(SyncFolderId) + "&sub=" + path +
                                " HTTP/1.1\r\nHost: " + gui.host + ":" + gui.port + "\r\nX-API-Key: " + gui.apiKey +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    std::string answer;
    // MSG_NOSIGNAL turns a connection closed by the other side into an error instead of a SIGPIPE,
    // which would end the process. After a short or failed send the answer stays empty, which
    // Request logs as a failure.
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char block[512];
        ssize_t got;
        while (answer.find("\r\n") == std::string::npos && (got = ::recv(socket, block, sizeof block, 0)) > 0)
            answer.append(block, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace

const char* const SyncFolderId = "vorbix-clips";

std::string SyncthingHome()
{
    const std::string home = Environment("HOME");
    const std::string state = Environment("XDG_STATE_HOME");
    const std::string config = Environment("XDG_CONFIG_HOME");
    // The order decides when several places hold a config.xml: the first wins. An unset variable
    // leaves an empty entry, which HasConfig refuses, so that no path such as "/syncthing" is
    // tried.
    for (const std::string& directory : {state.empty() ? std::string() : state + "/syncthing",
                                         home.empty() ? std::string() : home + "/.local/state/syncthing",
                                         config.empty() ? std::string() : config + "/syncthing",
                                         home.empty() ? std::string() : home + "/.config/syncthing"})
        if (HasConfig(directory))
            return directory;
    return {};
}

std::optional<SyncthingGui> ReadSyncthingGui(const std::string& home, std::string& why)
{
    const XmlDocument config(home + "/config.xml");
    if (!config.document) {
        why = "its configuration does not read";
        return std::nullopt;
    }
    SyncthingGui gui;
    const std::string tls = config.Text("/configuration/gui/@tls");
    gui.apiKey = config.Text("/configuration/gui/apikey");
    if (tls == "true") {
        why = "its REST address uses HTTPS";
        return std::nullopt;
    }
    // The key goes into a header line of the request as it stands; a line break in it would end
    // that line early, so such a key is refused.
    if (!SplitAddress(config.Text("/configuration/gui/address"), gui) || gui.apiKey.empty() ||
        gui.apiKey.find_first_of("\r\n") != std::string::npos) {
        why = "its configuration names no REST address and key";
        return std::nullopt;
    }
    if (gui.host != "localhost" && !gui.host.starts_with("127.") && gui.host != "::1") {
        why = "its REST address is not a loopback address";
        return std::nullopt;
    }
    return gui;
}

std::string SyncthingFolderPath(const std::string& home, const char* folderId)
{
    const XmlDocument config(home + "/config.xml");
    // Folder ids are set by Vorbix and by the person; one with a quote is never looked up.
    if (std::strchr(folderId, '\'') != nullptr)
        return {};
    // The id stands in single quotes inside the XPath expression, which has no escape for a quote,
    // hence the refusal above.
    return config.Text(("/configuration/folder[@id='" + std::string(folderId) + "']/@path").c_str());
}

std::unique_ptr<SyncthingRescan> SyncthingRescan::Open(const std::string& root, std::string& why)
{
    const std::string home = SyncthingHome();
    if (home.empty()) {
        why = "no Syncthing configuration found";
        return nullptr;
    }
    std::string shared = SyncthingFolderPath(home, SyncFolderId);
    char resolved[PATH_MAX];
    // realpath resolves links in the configured path, but root is compared as it is given, so root
    // must already be a resolved path. The comparison comes last because resolved is filled only
    // once realpath has succeeded.
    if (shared.empty() || !::realpath(shared.c_str(), resolved) || root != resolved) {
        why = std::string("Syncthing does not share ") + root + " as " + SyncFolderId;
        return nullptr;
    }
    std::optional<SyncthingGui> gui = ReadSyncthingGui(home, why);
    if (!gui)
        return nullptr;
    return std::unique_ptr<SyncthingRescan>(new SyncthingRescan(std::move(*gui)));
}

SyncthingRescan::~SyncthingRescan()
{
    if (running.valid())
        running.wait();
}

// While a request is still in flight the file is left to Syncthing's own
// watcher, so that the bridge never waits.
void SyncthingRescan::Request(const std::string& path)
{
    if (running.valid() && running.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // The captured copies keep the thread independent of the caller's path and of this object.
    // Assigning over a future of std::async waits for its task, which the test above has found
    // finished.
    running = std::async(std::launch::async, [gui = gui, path] {
        const std::string status = PostScan(gui, path);
        // "HTTP/1.1 200 OK" holds " 200 "; an empty answer and PostScan's own sentence do not, so
        // these are logged as well.
        if (status.find(" 200 ") == std::string::npos)
            LogDetail("Syncthing was not asked to scan %s at once: %s", path.c_str(), status.c_str());
    });
}

}  // namespace bridge
