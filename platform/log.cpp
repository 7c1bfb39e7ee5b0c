#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace plat {
namespace {

std::mutex g_mutex;
LogSink& sink() {
  static LogSink s;
  return s;
}

}  // namespace

LogSink set_log_sink(LogSink next) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::exchange(sink(), std::move(next));
}

void log_line(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  std::string_view line(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
  // The sink is called under the lock so a sink being replaced is never
  // running; sinks must not log through the layer themselves.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (sink()) {
    sink()(line);
  } else {
    std::fprintf(stderr, "plat: %.*s\n", int(line.size()), line.data());
  }
}

}  // namespace plat
