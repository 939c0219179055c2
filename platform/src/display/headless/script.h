// The input script of the headless display: one command a line (syntax in
// script.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::display::headless {

struct ScriptLine {
    int number = 0;
    std::string text;
    std::vector<std::string> words;  // quotes removed
    std::vector<bool> quoted;        // which words were quoted

    // The command word in lower case.
    std::string verb() const;
    // Whether word i is that keyword (unquoted, any case).
    bool isKeyword(std::size_t i, std::string_view keyword) const;
    // The words from i on, joined by single spaces.
    std::string rest(std::size_t i) const;
};

// Splits a line into words: blanks separate them, a double-quoted word may
// hold blanks, \" and \\ stand for a quote and a backslash inside one.
ScriptLine ParseScriptLine(std::string_view text, int number);

class Script {
public:
    void load(std::string_view text, std::string origin);
    // The next line that is neither blank nor a comment, or nullopt.
    std::optional<ScriptLine> next();
    const std::string& origin() const { return origin_; }

private:
    std::vector<ScriptLine> lines_;
    std::size_t position_ = 0;
    std::string origin_ = "no script (VORBIX_SCRIPT is not set)";
};

}  // namespace platform::display::headless
