// The headless backend's record of every outward effect, in the order the
// effects happened.  Tests read it (and clear it) instead of looking at a
// screen, a speaker or another process.  The interactive backend records
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class JournalKind : uint16_t {
  sleep,        // values: {ms}
  message_box,  // owner; text; detail = caption; values: {buttons, icon, default, answer}
  invalidate,   // owner; values: {left, top, right, bottom} as added
  cursor,
  sound,
  spawn,
  open_url,
  clipboard,
  web_view,
  bus,
  window,       // owner; text: create, destroy, show, hide, minimise, move, focus; values: the rect
  present,      // owner; values: {depth, then left, top, right, bottom of each rectangle}
  ime_spot,     // owner; values: {x, y} in client coordinates
  file_chooser, // owner; text: the folder; detail: the answer ("" for cancel)
};

struct JournalEntry {
  JournalKind kind = JournalKind::sleep;
  uint32_t tick = 0;        // Clock::tick_ms() when recorded
  uintptr_t owner = 0;      // the window concerned, or 0
  std::string text;         // GBK
  std::string detail;       // GBK
  std::vector<int64_t> values;
};

class Journal {
 public:
  static void record(JournalEntry entry);  // stamps the tick; any thread
  static std::vector<JournalEntry> entries();
  static std::vector<JournalEntry> entries(JournalKind kind);
  static std::vector<JournalEntry> take();  // read and clear
  static void clear();
};

}  // namespace plat
