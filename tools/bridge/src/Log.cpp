/*
 * Formats printf-style messages and sends them to the system log or to stderr, as the target and
 * verbosity set through SetLog decide. The public functions differ in priority, and details are
 * dropped before any formatting unless the log is verbose. Both settings are plain variables
 * shared by all callers, without a lock.
 */
#include "Log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <syslog.h>

namespace bridge {
namespace {

LogTarget currentTarget = LogTarget::Stderr;
bool verboseLog = false;

void Write(int priority, const char* format, va_list arguments)
{
    if (currentTarget == LogTarget::Syslog) {
        vsyslog(priority, format, arguments);
        return;
    }
    char line[1024];
    // A message over 1023 bytes is cut here, still terminated; the syslog path does not pass
    // through this buffer.
    std::vsnprintf(line, sizeof line, format, arguments);
    if (!verboseLog) {
        std::fprintf(stderr, "vorbix-bridge: %s\n", line);
        return;
    }
    // Verbose lines carry the time since the start, to see where time goes.
    static const auto start = std::chrono::steady_clock::now();
    // The count begins with the first verbose line written to stderr, when the static above is
    // initialised.
    const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "vorbix-bridge: [%10.3f] %s\n", since.count(), line);
}

}  // namespace

void SetLog(LogTarget target, bool verbose)
{
    currentTarget = target;
    verboseLog = verbose;
    if (target == LogTarget::Syslog)
        openlog("vorbix-bridge", LOG_PID, LOG_USER);
}

bool LogVerbose() { return verboseLog; }

void LogNote(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(LOG_NOTICE, format, arguments);
    va_end(arguments);
}

void LogError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(LOG_ERR, format, arguments);
    va_end(arguments);
}

void LogDetail(const char* format, ...)
{
    if (!verboseLog)
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(LOG_DEBUG, format, arguments);
    va_end(arguments);
}

}  // namespace bridge
