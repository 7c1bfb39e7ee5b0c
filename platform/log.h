// The platform layer's own diagnostics.  The layer never writes a log file
// itself: lines go to a sink the program installs (the net log, a test's
// capture); without one they go to standard error.
#pragma once

#include <functional>
#include <string_view>

namespace plat {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores the standard-error default.
// Returns the previous sink so a test can put it back.
LogSink set_log_sink(LogSink sink);

// printf-style; one call is one line (no trailing newline needed).
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
