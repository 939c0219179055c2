// Conversion of GadTools labels into FLTK labels.
#include "display/fltk/labels.h"

#include <cctype>

namespace platform::display::fltk {

std::string ToolkitLabel(std::string_view label, char mark)
{
    std::string text;
    text.reserve(label.size() + 2);
    bool marked = false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        // Only the first mark with a character after it is replaced: "_Load" becomes "&Load".
        // Later marks and one at the very end are drawn as they are.
        if (mark && c == mark && !marked && i + 1 < label.size()) {
            char next = label[i + 1];
            // The next round doubles such a character, so a further '&' before it would upset the
            // pairing.
            if (next != '&' && next != '@')
                text += '&';
            marked = true;
            continue;
        }
        if (c == '&' || c == '@')
            text += c;
        text += c;
    }
    return text;
}

char ShortcutLetter(std::string_view label, char mark)
{
    if (!mark)
        return 0;
    std::size_t at = label.find(mark);
    if (at == std::string_view::npos || at + 1 >= label.size())
        return 0;
    // Lower case, because workGadgetByLetter compares it with a lower-cased key.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(label[at + 1])));
}

}  // namespace platform::display::fltk
