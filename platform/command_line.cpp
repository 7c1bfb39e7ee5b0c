/*
 * Keeps the program's arguments as one GBK list, read from the process on first use unless set
 * beforehand, and converts between such lists and a single command line. The lock guards the
 * stored list; joining and splitting work only on what they are given.
 */
#include "platform/command_line.h"

#include <mutex>
#include <optional>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/layer_reset.h"

namespace plat {
namespace {

std::mutex g_command_line_mutex;
std::optional<std::vector<std::string>> g_arguments;

// Arguments come as UTF-8, each ended by a NUL. The first, the program's own name, is skipped;
// empty ones are kept. If the file cannot be opened the list is empty.
std::vector<std::string> read_own_arguments() {
  std::vector<std::string> out;
  std::string bytes;
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
  }
  size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (!first) out.push_back(gbk::from_utf8(std::string_view(bytes).substr(start, end - start)));
    first = false;
    start = end + 1;
  }
  return out;
}

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find(' ') != std::string_view::npos ||
         argument.find('\t') != std::string_view::npos;
}

}  // namespace

std::string join_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    // Comparing addresses finds the first element even when a later argument has the same text.
    if (&argument != &arguments.front()) line += ' ';
    if (needs_quotes(argument)) {
      line += '"';
      line += argument;
      line += '"';
    } else {
      line += argument;
    }
  }
  return line;
}

// Quote marks toggle anywhere in a word and are dropped: a "b c" d"e f" gives a, b c and de f. An
// unclosed quote runs to the line's end, and a bare pair gives an empty argument.
std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if ((c == ' ' || c == '\t') && !quoted) {
        break;
      } else {
        argument += c;
      }
    }
    out.push_back(std::move(argument));
  }
  return out;
}

const std::vector<std::string>& command_arguments() {
  std::lock_guard lock(g_command_line_mutex);
  if (!g_arguments) g_arguments = read_own_arguments();
  // The reference outlives the lock, so it must not be held across a set or reset.
  return *g_arguments;
}

void set_command_arguments(std::vector<std::string> arguments) {
  std::lock_guard lock(g_command_line_mutex);
  g_arguments = std::move(arguments);
}

namespace detail {
void reset_command_arguments() {
  std::lock_guard lock(g_command_line_mutex);
  g_arguments.reset();
}
}  // namespace detail

std::string command_tail() { return join_command_line(command_arguments()); }

std::string full_command_line() {
  // The path is quoted even without spaces, and its two parts are joined with nothing between
  // them.
  std::string line = "\"" + folders().program + folders().program_file + "\"";
  std::string tail = command_tail();
  if (!tail.empty()) line += ' ' + tail;
  return line;
}

}  // namespace plat
