/*
 * Turns the text form of a table into a TableDescription and back, and looks users up in it.
 * Parsing cuts the text into lines, drops comments, takes the first word as the kind of entry and
 * reads the numbers behind it within set ranges. It works on a copy of the caller's description,
 * so entries lie over what is already there and a failed parse leaves that description as it was.
 * A caller therefore fills the description first, for example with the default table, and then
 * loads a file over it.
 */
#include "tools/game_server/table_description.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "platform/file_system.h"
#include "platform/gbk.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

// Accepts decimal or 0x hex with one optional minus in front, so "-0x10" gives -16. The whole word
// must be used up: "12a", "+5", "-" and "0x" fail, and `v` is written only on success.
bool ToInt(std::string_view w, int64_t& v) {
  bool negative = false;
  if (!w.empty() && w.front() == '-') {
    negative = true;
    w.remove_prefix(1);
  }
  int base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  }
  if (w.empty()) return false;
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), u, base);
  // The 32-bit limit on the magnitude keeps the negation below well inside int64_t; NextInt then
  // applies the narrower range of the entry.
  if (ec != std::errc() || end != w.data() + w.size() || u > 0xFFFFFFFFu) return false;
  v = negative ? -int64_t(u) : int64_t(u);
  return true;
}

// The word is taken off `s` even when it is refused. A missing number arrives as an empty word,
// which ToInt rejects.
bool NextInt(std::string_view& s, int64_t lo, int64_t hi, int64_t& v) {
  return ToInt(NextWord(s), v) && v >= lo && v <= hi;
}

// A comment starts at a '#' that opens the line or follows a blank: a '#'
// inside a name ("看#<客") is the name's.
std::string_view WithoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

}  // namespace

int TableDescription::ChairOfUser(int32_t userId) const {
  for (int c = 0; c < kTableChairs; ++c)
    if (seats[size_t(c)].userId == userId) return c;
  return -1;
}

// The pointer leads into `lookers`, so it holds only until that vector changes.
const TableLooker* TableDescription::FindLooker(int32_t userId) const {
  for (const TableLooker& l : lookers)
    if (l.userId == userId) return &l;
  return nullptr;
}

TableDescription DefaultTableDescription() {
  TableDescription d;
  d.roomId = 1001;
  d.tableNo = 1;
  for (int c = 0; c < kTableChairs; ++c) {
    TableSeat& s = d.seats[size_t(c)];
    s.userId = 10001 + c;
    s.silver = 10000;
    s.score = 0;
    // In C++20 a u8 literal is char8_t text, which std::string does not take without the cast.
    s.name = reinterpret_cast<const char*>(u8"玩家") + std::to_string(c + 1);
  }
  return d;
}

bool ParseTableDescription(std::string_view text, TableDescription& out, std::string& error) {
  TableDescription d = out;
  int lineNo = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++lineNo;
    line = WithoutComment(line);
    line = Trim(line);
    if (line.empty()) continue;
    const auto fail = [&](const char* what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    const std::string_view word = NextWord(line);
    int64_t a = 0, b = 0, c = 0, e = 0;
    if (word == "room") {
      // Text left behind the number is an error: "room 5 6" is refused, not read as 5.
      if (!NextInt(line, 0, INT32_MAX, a) || !Trim(line).empty()) return fail("bad room id");
      d.roomId = int32_t(a);
    } else if (word == "table") {
      if (!NextInt(line, 0, INT32_MAX, a) || !Trim(line).empty()) return fail("bad table number");
      d.tableNo = int32_t(a);
    } else if (word == "flags") {
      if (!NextInt(line, 0, 0xFFFFFFFFll, a) || !Trim(line).empty()) return fail("bad room flags");
      d.roomFlags = uint32_t(a);
    } else if (word == "options") {
      if (!NextInt(line, 0, 0xFFFFFFFFll, a) || !Trim(line).empty())
        return fail("bad room options");
      d.roomOptions = uint32_t(a);
    } else if (word == "seat") {
      if (!NextInt(line, 0, kTableChairs - 1, a)) return fail("bad chair");
      if (!NextInt(line, 1, INT32_MAX, b)) return fail("bad user id");
      if (!NextInt(line, INT32_MIN, INT32_MAX, c)) return fail("bad silver");
      if (!NextInt(line, INT32_MIN, INT32_MAX, e)) return fail("bad score");
      const std::string_view name = Trim(line);
      if (name.empty()) return fail("missing name");
      TableSeat& s = d.seats[size_t(a)];
      // The whole seat is replaced, so the last line for a chair wins.
      s = TableSeat{int32_t(b), int32_t(c), int32_t(e), std::string(name)};
    } else if (word == "looker") {
      if (!NextInt(line, 1, INT32_MAX, a)) return fail("bad user id");
      if (!NextInt(line, 0, kTableChairs - 1, b)) return fail("bad chair");
      const std::string_view name = Trim(line);
      if (name.empty()) return fail("missing name");
      // Onlookers already in the caller's description count towards the limit as well.
      if (d.lookers.size() >= kMaxLookers) return fail("too many onlookers");
      d.lookers.push_back(TableLooker{int32_t(a), int(b), std::string(name)});
    } else {
      return fail("unknown entry");
    }
  }
  // Ids are compared only after the last line, because a later seat line may still replace a user.
  // Over the default table, "seat 2 10001 0 0 A" alone fails: chair 0 still holds 10001.
  std::set<int32_t> ids;
  for (const TableSeat& s : d.seats)
    if (!ids.insert(s.userId).second) {
      error = "user id " + std::to_string(s.userId) + " is used twice";
      return false;
    }
  for (const TableLooker& l : d.lookers)
    if (!ids.insert(l.userId).second) {
      error = "user id " + std::to_string(l.userId) + " is used twice";
      return false;
    }
  out = std::move(d);
  return true;
}

bool LoadTableDescription(const std::string& path, TableDescription& out, std::string& error) {
  const auto bytes = plat::fs::read_file(path, 1u << 20);
  if (!bytes) {
    error = "cannot read " + path;
    return false;
  }
  return ParseTableDescription(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), out, error);
}

std::string FormatTableDescription(const TableDescription& d) {
  char head[128];
  // The longest head is 71 characters, with two 11-character numbers and two 10-character hex
  // values, so the buffer holds it.
  std::snprintf(head, sizeof head, "room %d\ntable %d\nflags 0x%X\noptions 0x%X\n", d.roomId,
                d.tableNo, d.roomFlags, d.roomOptions);
  std::string s = head;
  for (int c = 0; c < kTableChairs; ++c) {
    const TableSeat& seat = d.seats[size_t(c)];
    s += "seat " + std::to_string(c) + " " + std::to_string(seat.userId) + " " +
         std::to_string(seat.silver) + " " + std::to_string(seat.score) + " " + seat.name + "\n";
  }
  for (const TableLooker& l : d.lookers)
    s += "looker " + std::to_string(l.userId) + " " + std::to_string(l.chair) + " " + l.name + "\n";
  return s;
}

// The limit counts GBK bytes, so the cut comes after the conversion. Sixteen Chinese characters
// take 32 bytes; at the default limit of 31, fifteen of them (30 bytes) remain.
std::string NameGbk(const std::string& utf8, size_t max_bytes) {
  const std::string gbk = plat::gbk::from_utf8(utf8);
  return gbk.substr(0, plat::gbk::cut(gbk, max_bytes));
}

}  // namespace game_server
