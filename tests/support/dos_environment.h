// RAII guards for dos tests: a scratch directory, an environment variable
// set for one test, and a whole scratch home with its own XDG directories.
#pragma once

#include "platform/testing/dos.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace dostest {

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorbix-dos-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryDirectory()
    {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::string path;
};

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, std::optional<std::string> value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        Set(value);
    }
    ~EnvironmentVariable() { Set(previous); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::string name;
    std::optional<std::string> previous;
};

// A home of its own: HOME and the XDG directories inside a scratch
// directory, the runtime directory private, dos hooks reset before and after.
class ScratchHome {
public:
    ScratchHome()
        : home("HOME", root.path + "/home"), data("XDG_DATA_HOME", root.path + "/home/.local/share"),
          config("XDG_CONFIG_HOME", root.path + "/home/.config"), cache("XDG_CACHE_HOME", root.path + "/home/.cache"),
          runtime("XDG_RUNTIME_DIR", root.path + "/run")
    {
        std::filesystem::create_directories(root.path + "/home");
        std::filesystem::create_directories(root.path + "/run");
        std::filesystem::permissions(root.path + "/run", std::filesystem::perms::owner_all);
        Testing_ResetDos();
    }
    ~ScratchHome() { Testing_ResetDos(); }

    std::string Path(const std::string& relative) const { return root.path + "/" + relative; }
    void WriteFile(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << text;
    }

private:
    TemporaryDirectory root;
    EnvironmentVariable home, data, config, cache, runtime;
};

}  // namespace dostest
