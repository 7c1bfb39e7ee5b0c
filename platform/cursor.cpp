#include "platform/cursor.h"

#include <mutex>

#include "platform/journal.h"
#include "platform/layer_reset.h"

namespace plat {
namespace {

// Headless backend: the shape, the counter and the position are records.
std::mutex g_mutex;
Cursor g_cursor = 0;
int g_show_count = 0;
Point g_pos;

void record(const char* what, std::initializer_list<int64_t> values) {
  JournalEntry entry;
  entry.kind = JournalKind::cursor;
  entry.text = what;
  entry.values = values;
  Journal::record(std::move(entry));
}

}  // namespace

Cursor system_cursor(SystemCursor which) { return static_cast<Cursor>(which); }

Cursor set_cursor(Cursor c) {
  Cursor previous;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    previous = g_cursor;
    g_cursor = c;
  }
  if (previous != c) record("set", {c});
  return previous;
}

Cursor current_cursor() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_cursor;
}

int show_cursor(bool show) {
  int count;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    count = g_show_count += show ? 1 : -1;
  }
  record("show", {count});
  return count;
}

int cursor_show_count() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_show_count;
}

Point cursor_pos() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_pos;
}

void set_cursor_pos(Point screen) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_pos = screen;
}

namespace detail {
void reset_cursors() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cursor = 0;
  g_show_count = 0;
  g_pos = {};
}
}  // namespace detail

}  // namespace plat
