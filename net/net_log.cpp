#include "net/net_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"

namespace {

struct LogState {
  std::mutex lock;
  std::string name = kLogDefaultName;
  uint32_t flags = kLogDefaultFlags;
  LogCapture capture;
  char buffer[kLogFormatBytes];
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void LogInit(const char* name, uint32_t flags) {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (name != nullptr && name[0] != '\0') {
    const std::string_view given(name);
    s.name = given.substr(0, plat::gbk::cut(given, kLogNameBytes - 1));
  }
  if (flags != 0) s.flags = flags;
}

// The lock lives as long as the process, so lines logged after this (by a
// thread still ending) are written as before.
void LogTerm() {}

void LogPrintf(const char* format, ...) {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(s.buffer, sizeof s.buffer, format, args);
  va_end(args);
  if (length >= 0 && size_t(length) >= sizeof s.buffer) {
    // Too long for the buffer: keep what fits, without the first half of a
    // double-byte character that the limit would split.
    std::string full(size_t(length) + 1, '\0');
    std::vsnprintf(full.data(), full.size(), format, again);
    s.buffer[plat::gbk::cut(std::string_view(full.data(), size_t(length)),
                            sizeof s.buffer - 1)] = '\0';
  }
  va_end(again);
  if (length >= 0) LogWrite(s.buffer);
}

void LogWrite(const char* text) {
  LogState& s = State();
  const plat::LocalTime t = plat::Clock::local_time();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d  %02d:%02d:%02d  ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string line = stamp;
  line += text;
  if (s.flags & kLogFlagCrLf) line += "\r\n";

  if (s.capture) {
    s.capture(line);
    return;
  }
  if (!(s.flags & kLogFlagDailyFile)) return;
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", t.year, t.month, t.day);
  const std::string path = plat::folders().program + s.name + date + ".log";
  // A file that cannot be written loses the line: logging never fails its caller.
  plat::fs::append_file(path, plat::gbk::to_utf8(line));
}

LogCapture SetLogCapture(LogCapture capture) {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  LogCapture previous = std::move(s.capture);
  s.capture = std::move(capture);
  return previous;
}
