#include "shell/hall_command_line.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "shell/game_app_base.h"
#include "shell/platform_helpers.h"

namespace {

// A leading decimal number, as the old runtime's conversion read it but
// saturated instead of overflowing: blanks, an optional sign, digits.
int32_t LeadingInt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return int32_t(value);
}

std::string WithoutQuotes(const char* text, size_t size) {
  std::string s = TextField(text, size);
  for (char& c : s)
    if (c == '"') c = ' ';
  return s;
}

}  // namespace

bool ParseHallCommandLine(std::string_view line, int default_port, HallCommandLine& out) {
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    if (!line.empty()) line.remove_suffix(1);
  }
  // SplitAtBar works in place on a NUL-ended text; an embedded NUL ends the
  // line as it did for the system's text.
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  char* fields[kHallLineMaxFields] = {};
  const int n = SplitAtBar(text.data(), fields, kHallLineMaxFields, nullptr);
  if (n < kHallLineMinFields) return false;

  HallCommandLine cmd{};
  auto number = [&](int i) { return i < n ? LeadingInt(fields[i]) : 0; };
  cmd.gameKind = number(0);
  CopyTextField(cmd.serverAddress, sizeof cmd.serverAddress, fields[1], SIZE_MAX);
  cmd.hallSideId = number(2);
  cmd.hallWnd = number(3);
  cmd.field4 = number(4);
  cmd.userId = number(5);
  cmd.tableNo = number(6);
  cmd.chair = number(7);
  cmd.looker = number(8);
  cmd.relaunched = number(9);
  if (n > 10) CopyTextField(cmd.title, sizeof cmd.title, fields[10], SIZE_MAX);
  cmd.port = number(11);
  cmd.roomFlags = number(12);
  cmd.roomOptions = number(13);
  cmd.extraFlags = number(14);
  if (cmd.port == 0) cmd.port = default_port;
  out = cmd;
  return true;
}

std::string BuildRelaunchLine(const HallCommandLine& c) {
  const std::string address = WithoutQuotes(c.serverAddress, sizeof c.serverAddress);
  const std::string title = WithoutQuotes(c.title, sizeof c.title);
  char line[512];
  std::snprintf(line, sizeof line, "\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d|%d|%d|%d\"",
                c.gameKind, address.c_str(), c.hallSideId, c.hallWnd, c.field4, c.userId,
                c.tableNo, c.chair, c.looker, c.relaunched, title.c_str(), c.port, c.roomFlags,
                c.roomOptions, c.extraFlags);
  return line;
}

std::string ReplayArgumentOf(std::string_view full_line, std::string_view own_path) {
  std::string line(full_line);
  for (char& c : line)
    if (c == '"') c = ' ';
  line.push_back('\0');
  std::string trimmed = TrimBlanks(line.data());
  if (own_path.empty()) return {};
  const size_t at = trimmed.find(own_path);
  if (at == std::string::npos) return {};
  // The text after the first as many characters as the path has.
  std::string rest = own_path.size() <= trimmed.size() ? trimmed.substr(own_path.size()) : "";
  rest.push_back('\0');
  return TrimBlanks(rest.data());
}

bool EndsWithReplayExtension(std::string_view full_line) {
  // The line as the replay parser sees it: quotes are blanks, blanks trimmed.
  while (!full_line.empty() && (full_line.back() == '"' || full_line.back() == ' '))
    full_line.remove_suffix(1);
  return full_line.size() >= 5 && full_line.substr(full_line.size() - 5) == "tvrep";
}
