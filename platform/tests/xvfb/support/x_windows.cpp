/*
 * Finds windows by running xdotool through the shell, and reads or covers them through Xlib.
 * FindWindow yields the id as text, which the caller turns into the number that Photograph and
 * CoverAndUncover take. Those two open their own connection to the X server for the length of the
 * call, apart from the one the toolkit under test uses. When the display or the window cannot be
 * read, Photograph returns an empty picture and CoverAndUncover does nothing.
 */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace xtest {

namespace {

// One connection of its own for each call.
class Connection {
public:
    // Null selects the server named by DISPLAY. The open may fail, so callers test get() before
    // using it.
    Connection() : display_(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    // A copy would close the same display twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

}  // namespace

bool Has(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    // Strips every trailing line feed, not just one. A failed start and a silent command both give
    // an empty string.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string FindWindow(const std::string& name)
{
    // xdotool matches the name as a regular expression, so the anchors keep longer titles out.
    return Output("timeout 10 xdotool search --sync --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1");
}

Picture Photograph(unsigned long window)
{
    Connection x;
    XWindowAttributes attributes{};
    if (!x.get() || !XGetWindowAttributes(x.get(), window, &attributes))
        return {};
    XImage* image = XGetImage(x.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    Picture picture{attributes.width, attributes.height, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int column = 0; column < picture.width; ++column) {
            unsigned long pixel = XGetPixel(image, column, y);
            // Takes red, green and blue from a 0xRRGGBB pixel: 0x336699 is stored as 0x33, 0x66,
            // 0x99.
            for (int shift : {16, 8, 0})
                picture.rgb.push_back(static_cast<unsigned char>(pixel >> shift));
        }
    XDestroyImage(image);
    return picture;
}

void SavePicture(const Picture& picture, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    file.write(reinterpret_cast<const char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
}

void CoverAndUncover(unsigned long window)
{
    Connection x;
    XWindowAttributes attributes{};
    if (!x.get() || !XGetWindowAttributes(x.get(), window, &attributes))
        return;
    int left = 0, top = 0;
    ::Window child = 0;
    const ::Window root = DefaultRootWindow(x.get());
    // The blanket is a child of the root, so it needs the window's corner in root coordinates.
    XTranslateCoordinates(x.get(), window, root, 0, 0, &left, &top, &child);
    XSetWindowAttributes cover{};
    // Keeps the window manager from framing or moving the blanket.
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(x.get(), DefaultScreen(x.get()));
    ::Window blanket = XCreateWindow(x.get(), root, left, top, static_cast<unsigned>(attributes.width),
                                     static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover);
    XMapRaised(x.get(), blanket);
    // Sends the buffered requests now; otherwise the blanket might not appear until after the
    // pause.
    XSync(x.get(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XDestroyWindow(x.get(), blanket);
    XSync(x.get(), False);
}

}  // namespace xtest
