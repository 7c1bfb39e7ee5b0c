#include "platform/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/gbk.h"

namespace plat {
namespace {

std::mutex g_log_mutex;
thread_local bool in_sink = false;
LogSink& sink() {
  static LogSink s;
  return s;
}

}  // namespace

LogSink set_log_sink(LogSink next) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  return std::exchange(sink(), std::move(next));
}

void log_line(const char* format, ...) {
  // One byte more than a line keeps, so a cut sees whether the last kept
  // byte leads a character whose trail would be dropped.
  constexpr size_t kMaxLine = 1023;
  char buffer[kMaxLine + 2];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  std::string_view formatted(buffer, std::min(size_t(n), sizeof buffer - 1));
  std::string_view line = formatted.substr(0, gbk::cut(formatted, kMaxLine));
  // The sink is called under the lock so a sink being replaced is never
  // running.  A line logged by the sink's own work (its file write through
  // the layer) goes to standard error instead of waiting for itself.
  if (!in_sink) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (sink()) {
      struct Inside {
        Inside() { in_sink = true; }
        ~Inside() { in_sink = false; }
      } inside;
      sink()(line);
      return;
    }
  }
  std::fprintf(stderr, "plat: %.*s\n", int(line.size()), line.data());
}

}  // namespace plat
