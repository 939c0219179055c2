// The bridge's log: lines on stderr while it runs in the foreground, in the
// system log once it has detached. Details appear only with --verbose.
#pragma once

namespace bridge {

enum class LogTarget { Stderr, Syslog };

void SetLog(LogTarget target, bool verbose);
bool LogVerbose();

void LogNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bridge
