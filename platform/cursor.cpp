/*
 * Keeps the process's cursor state and mirrors it to the installed backend; with none, the state
 * and the journal are all that changes. Pictures from files enter through add_file_cursor,
 * set_cursor puts a handle in force and notes the time, and step_cursor_animation later turns the
 * time elapsed since then into a frame. Setting and stepping change the state under the mutex,
 * then write the journal and call the backend after letting it go.
 */
#include "platform/cursor.h"

#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/cursor_backend.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"

namespace plat {
namespace {

// File handles count up from here, clear of the system shapes' 1 to 11.
constexpr Cursor kFirstFileCursor = 0x100;

struct Cursors {
  std::mutex mutex;
  Cursor current = 0;
  int show_count = 0;
  Point pos;  // headless
  std::map<Cursor, std::shared_ptr<const CursorPicture>> files;
  Cursor next_file = kFirstFileCursor;
  std::unique_ptr<detail::CursorBackend> backend;  // null: headless
  // The animation in force: when the cursor was set and the frame shown.
  uint32_t set_at = 0;
  uint32_t frame = 0;
};

Cursors& cursors() {
  static Cursors* c = new Cursors;  // outlives threads that end after main
  return *c;
}

void record(const char* what, std::initializer_list<int64_t> values) {
  JournalEntry entry;
  entry.kind = JournalKind::cursor;
  entry.text = what;
  entry.values = values;
  Journal::record(std::move(entry));
}

// The frame of an animation `elapsed` ms after it began, the steps repeating.
uint32_t frame_at(const CursorPicture& p, uint32_t elapsed) {
  if (p.steps.empty()) return 0;
  uint64_t period = 0;
  for (const CursorPicture::Step& s : p.steps) period += s.jiffies;
  // The period is above 0 because the file reader gives each step at least one jiffy. Three steps
  // of 10 repeat every 30: 700 ms is 42 jiffies, 42 % 30 is 12, and the first step takes 10 of
  // them, so the second step's frame shows.
  uint64_t t = (uint64_t(elapsed) * 60 / 1000) % period;
  for (const CursorPicture::Step& s : p.steps) {
    if (t < s.jiffies) return s.frame;
    t -= s.jiffies;
  }
  return p.steps.back().frame;
}

}  // namespace

Cursor system_cursor(SystemCursor which) { return static_cast<Cursor>(which); }

std::shared_ptr<const CursorPicture> cursor_picture(Cursor c) {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  auto it = cursors().files.find(c);
  return it == cursors().files.end() ? nullptr : it->second;
}

Cursor set_cursor(Cursor c) {
  Cursors& s = cursors();
  Cursor previous;
  std::shared_ptr<const CursorPicture> picture;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    previous = s.current;
    // Setting the cursor already in force changes nothing, so an animation that is set repeatedly
    // does not start over at frame 0.
    if (previous == c) return previous;
    s.current = c;
    s.set_at = Clock::tick_ms();
    s.frame = 0;
    // The shared pointer keeps the picture alive for apply once the lock is gone, even if the
    // registry is cleared meanwhile.
    if (auto it = s.files.find(c); it != s.files.end()) picture = it->second;
  }
  record("set", {c});
  if (s.backend) s.backend->apply(c, picture.get(), 0);
  return previous;
}

Cursor current_cursor() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  return cursors().current;
}

// Calls add up: after two hides it takes two shows to see the cursor again. The backend may be
// told a state it already has, as when hiding takes the counter from 1 to 0.
int show_cursor(bool show) {
  Cursors& s = cursors();
  int count;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    count = s.show_count += show ? 1 : -1;
  }
  record("show", {count});
  // The cursor shows or hides as the counter crosses 0.
  if (s.backend && (count == 0 || count == -1)) s.backend->set_visible(count >= 0);
  return count;
}

int cursor_show_count() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  return cursors().show_count;
}

Point cursor_pos() {
  if (cursors().backend) return cursors().backend->position();
  std::lock_guard<std::mutex> lock(cursors().mutex);
  return cursors().pos;
}

void set_cursor_pos(Point screen) {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  cursors().pos = screen;
}

namespace detail {

void install_cursor_backend(std::unique_ptr<CursorBackend> backend) {
  cursors().backend = std::move(backend);
}

void confine_cursor(const Rect* screen_rect) {
  if (cursors().backend) cursors().backend->confine(screen_rect);
}

Cursor add_file_cursor(CursorPicture picture) {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  const Cursor c = cursors().next_file++;
  cursors().files[c] = std::make_shared<const CursorPicture>(std::move(picture));
  return c;
}

void step_cursor_animation() {
  Cursors& s = cursors();
  std::shared_ptr<const CursorPicture> picture;
  uint32_t frame;
  Cursor c;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(s.current);
    if (it == s.files.end() || it->second->steps.empty()) return;
    picture = it->second;
    // The difference is taken modulo 2^32, so it stays right when the tick count wraps.
    frame = frame_at(*picture, Clock::tick_ms() - s.set_at);
    if (frame == s.frame) return;
    s.frame = frame;
    c = s.current;
  }
  record("frame", {c, frame});
  if (s.backend) s.backend->apply(c, picture.get(), frame);
}

bool cursor_animating() {
  Cursors& s = cursors();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.files.find(s.current);
  return it != s.files.end() && !it->second->steps.empty();
}

void reset_cursors() {
  std::lock_guard<std::mutex> lock(cursors().mutex);
  Cursors& s = cursors();
  s.current = 0;
  s.show_count = 0;
  s.pos = {};
  s.files.clear();
  s.next_file = kFirstFileCursor;
  s.frame = 0;
  s.backend.reset();  // before the window system closes the display
}

}  // namespace detail
}  // namespace plat
