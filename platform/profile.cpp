/*
 * Reads and edits ini text by splitting it into lines that remember their byte offsets, so a
 * change can be cut into the original text while the rest keeps its bytes. A read goes from
 * profile_value through read_profile to find; a write goes through read_profile, edit and an
 * atomic replacement. Both find their place with split_lines and then locate, so they agree on
 * which line counts. Lines hold views into the text, and a match holds pointers into the line
 * vector, so both must outlive their use. Writers share one mutex and a counter that lets callers
 * notice that a kept value may be stale.
 */
#include "platform/profile.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/path.h"

namespace plat {
namespace {

constexpr size_t kMaxProfileBytes = 1u << 20;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII letters fold; the trail byte of a GBK character never does (trail
// bytes 0x40..0x7E include letters).
bool same_name(std::string_view a, std::string_view b) {
  // Equal lengths are checked first, which lets the loop index b with a's positions. Only a is
  // measured for two-byte characters, since both bytes of such a pair must match b exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (gbk::char_size(a, i) == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

// Offset of `c` in `s` scanning by character, or npos.
size_t find_char(std::string_view s, char c) {
  // Stepping by character matters for ']' (0x5D), which can also be the trail byte of a GBK
  // character; a plain byte search could end a section name in the middle of one.
  for (size_t i = 0; i < s.size(); ++i) {
    if (gbk::char_size(s, i) == 2)
      ++i;
    else if (s[i] == c)
      return i;
  }
  return std::string_view::npos;
}

// One line of the text, with offsets counted from the start of the whole text, byte order mark
// included. The views point into that text and copy nothing.
struct Line {
  size_t begin = 0;  // offset of the content
  size_t end = 0;    // end of the content (before CR LF / LF)
  size_t next = 0;   // start of the following line
  enum Kind { blank, comment, section, entry, other } kind = other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // trimmed, quotes kept
  size_t value_begin = 0;  // where a replaced value starts
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  // A leading UTF-8 byte order mark is stepped over, otherwise a section header on the first line
  // would start with its bytes and not be recognised.
  size_t pos = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (pos < text.size()) {
    Line l;
    l.begin = pos;
    size_t lf = text.find('\n', pos);
    // A last line without LF ends at the text's end, so next is at least one past begin and the
    // loop moves on.
    l.next = lf == std::string_view::npos ? text.size() : lf + 1;
    l.end = lf == std::string_view::npos ? text.size() : lf;
    if (l.end > l.begin && text[l.end - 1] == '\r') --l.end;
    std::string_view content = text.substr(l.begin, l.end - l.begin);
    std::string_view body = trim(content);
    if (body.empty()) {
      l.kind = Line::blank;
    } else if (body.front() == ';') {
      l.kind = Line::comment;
    } else if (body.front() == '[') {
      l.kind = Line::section;
      body.remove_prefix(1);
      // With no closing bracket find_char gives npos, and the rest of the line becomes the section
      // name.
      l.name = trim(body.substr(0, find_char(body, ']')));
    } else if (size_t eq = find_char(content, '='); eq != std::string_view::npos) {
      l.kind = Line::entry;
      l.name = trim(content.substr(0, eq));
      size_t v = eq + 1;
      while (v < content.size() && is_blank(content[v])) ++v;
      // For "Name = old" the '=' is at 5 and v stops at 7, so a replacement starts at the 'o' and
      // the spacing around '=' survives. With nothing after '=', this equals the line's end and
      // the new value is simply inserted there.
      l.value_begin = l.begin + v;
      l.value = trim(content.substr(eq + 1));
    }
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

// Pointers into the vector given to locate, null where nothing matched. last_in_section is set
// whenever section is.
struct Match {
  const Line* key = nullptr;       // the first matching key line
  const Line* section = nullptr;   // the first matching section header
  const Line* last_in_section = nullptr;  // its last non-blank line
};

// Finds the key to read or change and the place where a new one would go. When a section name
// occurs twice, the key is looked for in each such section, but the insertion place stays in the
// first.
Match locate(const std::vector<Line>& lines, std::string_view sect, std::string_view key) {
  Match m;
  bool inside = false;
  bool in_first = false;
  for (const Line& l : lines) {
    if (l.kind == Line::section) {
      inside = same_name(l.name, sect);
      in_first = inside && !m.section;
      if (in_first) {
        m.section = &l;
        m.last_in_section = &l;
      }
      continue;
    }
    // Blank lines do not move the insertion place, so a new key lands before the empty lines that
    // separate this section from the next.
    if (in_first && l.kind != Line::blank) m.last_in_section = &l;
    if (inside && !m.key && l.kind == Line::entry && same_name(l.name, key)) m.key = &l;
  }
  return m;
}

// Removes one matching pair only: a value stored as ""a"" comes back as "a" with its inner quotes.
// A lone quote is shorter than two characters and stays.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A bare name is placed in the system folder; a name that path::is_refused rejects is passed on
// unchanged, so that callers can test it again and turn it down.
std::string file_path(std::string_view file) {
  if (path::last_separator(file) == std::string_view::npos && !path::is_refused(file))
    return system_folder() + std::string(file);
  return std::string(file);
}

std::mutex g_profile_log_mutex;
std::set<std::string> g_refused_logged;

void log_refused(const std::string& path) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(g_profile_log_mutex);
    // insert reports whether the path is new, so each path is logged once per process however
    // often its settings are read.
    first = g_refused_logged.insert(path).second;
  }
  // Logged outside the lock: the sink may read settings through this module.
  if (first)
    log_line("%s is larger than %zu bytes or unreadable; its settings are not used", path.c_str(),
             kMaxProfileBytes);
}

enum class Read { ok, missing, refused };

// Separates a file that is absent, which a write may create, from one that exists but cannot be
// read, which a write must leave alone.
Read read_profile(const std::string& path, std::string& text) {
  if (path::is_refused(path)) return Read::missing;
  auto bytes = fs::read_file(path, kMaxProfileBytes);
  if (bytes) {
    text.assign(bytes->begin(), bytes->end());
    return Read::ok;
  }
  if (!fs::exists(path)) return Read::missing;
  log_refused(path);
  return Read::refused;
}

// Read-modify-write of one file at a time within the process; between
// processes the atomic replacement makes the last writer win whole.
std::mutex g_write_mutex;
std::atomic<uint64_t> g_profile_writes{0};

}  // namespace

namespace profile_text {

// The result is a view into text, so it is valid only as long as the caller's text is.
std::optional<std::string_view> find(std::string_view text, std::string_view sect,
                                     std::string_view key) {
  std::vector<Line> lines = split_lines(text);
  Match m = locate(lines, sect, key);
  if (!m.key) return std::nullopt;
  return unquote(m.key->value);
}

// Returns the whole new text. Offsets found in text are valid in out because out starts as an
// exact copy and each path makes a single change before returning.
std::optional<std::string> edit(std::string_view text, std::string_view sect,
                                std::string_view key, const char* value) {
  std::string_view v = value ? std::string_view(value) : std::string_view();
  std::string_view s = trim(sect), k = trim(key);
  // Names and values that would read back as something else are refused
  // rather than written into lines of their own.
  if (s.empty() || k.empty() || has_line_break(s) || has_line_break(k) || has_line_break(v) ||
      find_char(s, ']') != std::string_view::npos || find_char(k, '=') != std::string_view::npos ||
      k.front() == ';' || k.front() == '[')
    return std::nullopt;

  std::vector<Line> lines = split_lines(text);
  Match m = locate(lines, s, k);
  std::string out(text);
  if (!value) {
    // Removes the line with its line ending. Deleting a key that is not there returns the text
    // unchanged; if the key occurs twice, the later one becomes the match.
    if (m.key) out.erase(m.key->begin, m.key->next - m.key->begin);
    return out;
  }
  if (m.key) {
    // The range runs to the line's end, so old quotes and trailing blanks go too, while the line
    // ending stays.
    out.replace(m.key->value_begin, m.key->end - m.key->value_begin, v);
    return out;
  }
  std::string entry = std::string(k) + "=" + std::string(v) + "\r\n";
  if (m.section) {
    const Line& last = *m.last_in_section;
    // Without this the new entry would be glued to the last line. After a lone CR only LF is
    // added, completing the pair instead of doubling the CR.
    if (text[last.next - 1] != '\n')  // the file's last line had no LF
      entry.insert(0, text[last.next - 1] == '\r' ? "\n" : "\r\n");
    out.insert(last.next, entry);
    return out;
  }
  // A text that is empty or only a byte order mark needs no line break before its first section.
  if (!out.empty() && out != kBom && out.back() != '\n') out += out.back() == '\r' ? "\n" : "\r\n";
  out += "[" + std::string(s) + "]\r\n" + entry;
  return out;
}

// Stops at the first character that is not a digit: "12abc" gives 12, "abc" gives 0.
int parse_int(std::string_view value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    // The cap is 2147483648, one above INT_MAX, so that "-2147483648" still comes out exactly;
    // without a minus sign it is brought down to INT_MAX below.
    if (n > 1LL + INT_MAX) n = 1LL + INT_MAX;  // saturates; keeps the product in range
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return int(n);
}

}  // namespace profile_text

std::optional<std::string> profile_value(std::string_view sect, std::string_view key,
                                         std::string_view file) {
  std::string text;
  if (read_profile(file_path(file), text) != Read::ok) return std::nullopt;
  auto v = profile_text::find(text, sect, key);
  if (!v) return std::nullopt;
  // Copied, because the view points into the local text.
  return std::string(*v);
}

int profile_int(std::string_view sect, std::string_view key, int def, std::string_view file) {
  auto v = profile_value(sect, key, file);
  if (!v || v->empty()) return def;
  return profile_text::parse_int(*v);
}

size_t profile_string(std::string_view sect, std::string_view key, std::string_view def,
                      char* out, size_t size, std::string_view file) {
  if (!out || size == 0) return 0;
  auto v = profile_value(sect, key, file);
  // A key that is present but empty yields an empty string here, not def; profile_int gives def
  // for the same line.
  std::string_view text = v ? std::string_view(*v) : def;
  size_t n = gbk::cut(text, size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

bool write_profile_string(std::string_view sect, std::string_view key, const char* value,
                          std::string_view file) {
  std::string path = file_path(file);
  if (path::is_refused(path)) return false;
  std::lock_guard<std::mutex> lock(g_write_mutex);
  // Counted before and after the change, so a reader never keeps a value
  // read while the file was being replaced.
  ++g_profile_writes;
  // Counts on every return path below. It is declared after the lock and so destroyed before it,
  // which puts the second count inside the mutex. One write thus moves the counter by two.
  struct CountEnd {
    ~CountEnd() { ++g_profile_writes; }
  } count_end;
  std::string text;
  switch (read_profile(path, text)) {
    case Read::refused:
      return false;  // never replace a file we could not read
    case Read::missing:
      if (!value) return true;  // nothing to delete
      if (path::last_separator(file) == std::string_view::npos)
        fs::create_directories(system_folder());
      break;
    case Read::ok:
      break;
  }
  auto edited = profile_text::edit(text, sect, key, value);
  if (!edited) {
    log_line("refused to write [%.*s] %.*s to %s", int(sect.size()), sect.data(),
             int(key.size()), key.data(), path.c_str());
    return false;
  }
  // An edit that changes nothing leaves the file on disk untouched and still counts as success.
  if (*edited == text && !text.empty()) return true;
  return fs::write_file_atomic(path, std::string_view(*edited));
}

uint64_t profile_writes() { return g_profile_writes.load(); }

}  // namespace plat
