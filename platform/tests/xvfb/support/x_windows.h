// Helpers for tests on an X server: X windows found by name, photographed,
// and covered for a moment so that the server asks for them to be drawn
// again. Xlib stays inside x_windows.cpp: its Window and Screen clash with
// the Amiga ones.
#pragma once

#include <string>
#include <vector>

namespace xtest {

// Whether a program is on the PATH.
bool Has(const char* program);
// The standard output of a shell command line, without its last line feed.
std::string Output(const std::string& command);
// The id of the first visible window of exactly that name, waiting up to
// ten seconds for it; empty when none appears.
std::string FindWindow(const std::string& name);

// The pixels of a window as 24-bit RGB rows; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool operator==(const Picture&) const = default;
};

Picture Photograph(unsigned long window);
// Writes the picture as a binary PPM file.
void SavePicture(const Picture& picture, const std::string& path);
// Lays a black window over the window for a moment and takes it away.
void CoverAndUncover(unsigned long window);

}  // namespace xtest
