// A line of text read back from the tests' box glyphs: every character but
// a blank is a box of its colour inset by a pixel in its cell (a double-byte
// character's cell as wide as the font's size, a single-byte one's half of
// it, rounded up), so along the text's middle each character is one run of
// pixels and two pixels part neighbours.  What a name shows (whole, or cut
// and ended with "..") is read from the run lengths.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct GlyphRun {
  int start = 0, length = 0;
  int end() const { return start + length; }
};

// The runs of inked places from `from` up to `to` (exclusive), in order.
inline std::vector<GlyphRun> GlyphRuns(int from, int to, const std::function<bool(int)>& inked) {
  std::vector<GlyphRun> runs;
  for (int at = from; at < to; ++at) {
    if (!inked(at)) continue;
    if (!runs.empty() && runs.back().end() == at)
      ++runs.back().length;
    else
      runs.push_back({at, 1});
  }
  return runs;
}

// The first runs that follow one another as a text's characters do (two
// pixels apart): one text's characters, the rest of the line left out.
inline std::vector<GlyphRun> FirstText(const std::vector<GlyphRun>& runs) {
  std::vector<GlyphRun> text;
  for (const GlyphRun& r : runs) {
    if (!text.empty() && r.start - text.back().end() != 2) break;
    text.push_back(r);
  }
  return text;
}

// The run lengths a text gives at a font size: its characters as the text
// renderer walks them (a byte of 0x81 or more starts a double-byte one).
inline std::vector<int> RunLengths(std::string_view text, int size) {
  std::vector<int> lengths;
  for (size_t i = 0; i < text.size();) {
    const bool wide = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
    lengths.push_back((wide ? size : (size + 1) / 2) - 2);
    i += wide ? 2 : 1;
  }
  return lengths;
}

// The characters of a text, as the renderer walks them.
inline std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// What the runs show of `name` at a font size: the name itself when they
// are its characters' runs, its first characters and ".." when they are a
// shorter start's then two dots; "" when they are neither.
inline std::string ShownName(const std::vector<GlyphRun>& runs, std::string_view name,
                             int size) {
  std::vector<int> got;
  for (const GlyphRun& r : runs) got.push_back(r.length);
  if (got == RunLengths(name, size)) return std::string(name);
  const std::vector<std::string> chars = Characters(name);
  if (got.size() < 2 || got.size() - 2 >= chars.size()) return {};
  std::string shown;
  for (size_t i = 0; i + 2 < got.size(); ++i) shown += chars[i];
  shown += "..";
  return got == RunLengths(shown, size) ? shown : std::string();
}

}  // namespace test
