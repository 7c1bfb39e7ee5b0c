/*
 * Turns printf-style calls into time-stamped lines ending in CR LF, converts them from GBK to
 * UTF-8 and appends them to a file under the program folder's path. WriteGameLog works out its
 * file name from today's date on each call, while WriteRunLog keeps adding to one fixed file.
 * StartRunLog replaces that file, so it has to run before any run-log line that should survive. No
 * file stays open between calls, and the results of the writes are not examined.
 */
#include "engine/core/engine_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/message_box.h"

namespace {

std::string FormatMessage(const char* format, va_list args) {
  // The arguments are read twice, and a va_list is spent once vsnprintf has used it, so the
  // measuring pass gets a copy.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // The extra byte takes the terminator: "abc" measures 3, is printed into 4 bytes and is trimmed
  // back to 3.
  std::string text(size_t(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(size_t(n));
  // Cut the whole text, so the character that straddles the limit is seen
  // whole and dropped.
  text.resize(plat::gbk::cut(text, kEngineLogMessageMax));
  return text;
}

std::string FormatLine(std::string_view message, const char* gap) {
  const plat::LocalTime t = plat::Clock::local_time();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d     %02d:%02d:%02d%s", t.year, t.month,
                t.day, t.hour, t.minute, t.second, gap);
  std::string line(stamp);
  line.append(message);
  line.append("\r\n");
  return line;
}

std::string RunLogPath() { return plat::folders().program + "GameRun.log"; }

}  // namespace

std::string FormatGameLogLine(std::string_view message) { return FormatLine(message, "      "); }

std::string FormatRunLogLine(std::string_view message) { return FormatLine(message, "     "); }

std::string GameLogFileName() {
  const plat::LocalTime t = plat::Clock::local_time();
  char name[40];
  std::snprintf(name, sizeof name, "Game%d%02d%02d.log", t.year, t.month, t.day);
  return name;
}

void WriteGameLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatMessage(format, args);
  va_end(args);
  // A log that cannot be written loses the line; the program goes on.
  plat::fs::append_file(plat::folders().program + GameLogFileName(),
                        plat::gbk::to_utf8(FormatGameLogLine(message)));
}

void StartRunLog() {
  plat::fs::write_file_atomic(RunLogPath(),
                              plat::gbk::to_utf8(FormatRunLogLine("GameCore Start")));
}

void WriteRunLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatMessage(format, args);
  va_end(args);
  plat::fs::append_file(RunLogPath(), plat::gbk::to_utf8(FormatRunLogLine(message)));
}

void ShowLastErrorBox(std::string_view operation) {
  // Read first, because the conversions and allocations below may themselves change errno.
  const int error = errno;
  const std::string reason = plat::gbk::from_utf8(std::generic_category().message(error));
  std::string text(operation);
  text += " 由于以下错误而失败: ";
  text += reason;
  plat::message_box(0, text, "错误", plat::Buttons::ok, plat::Icon::stop);
}

void ShowEngineMessageBox(plat::Hwnd owner, std::string_view text) {
  plat::message_box(owner, text, "", plat::Buttons::ok, plat::Icon::none);
}
