// The commands of vorbix-clip; each returns the exit status and writes its
// messages, naming the file or unit, to standard error.
#pragma once

#include "Options.h"

namespace clipcli {

int RunCommand(const Options& options);

int Copy(const Options& options);
int Paste(const Options& options);
int List(const Options& options);
int Clear(const Options& options);
int Info(const Options& options);
int Watch(const Options& options);
int Select(const Options& options);
int Keep(const Options& options);

// "vorbix-clip: " and the message, on standard error.
void Complain(const std::string& message);

}  // namespace clipcli
