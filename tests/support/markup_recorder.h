// A markup target that keeps what the reader hands it: every character with
// the format stamped on it and its link marks, every link and every object.
// Header-only, so that the fuzz target records the same way the tests do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets/rich_markup.h"

namespace test {

struct RecordedChar {
  std::string bytes;
  uint32_t colour = 0;
  uint32_t style = 0;
  int32_t size = 0;
  std::string face;
  uint32_t marks = 0;  // 0x400 first character of a link, 0x800 its last
  uint32_t link = 0;   // the region's link id on its first character
};

struct RecordedLink {
  std::string target;
  std::string hover;
};

struct RecordedLoad {
  std::string text;
  std::string target;
  int32_t flag = 0;
  std::string extra;
  bool has_extra = false;
};

class MarkupRecorder : public MarkupTarget {
 public:
  MarkupFormat format;
  uint32_t flags = 0;
  int32_t max_size = 1000;
  int32_t url_load_result = 0;
  std::set<std::string> resources;  // names that exist
  std::vector<RecordedChar> chars;
  std::vector<RecordedLink> links;
  std::vector<MarkupObjectTag> objects;
  std::vector<RecordedLoad> loads;
  int begins = 0;
  int finishes = 0;

  void BeginMarkup() override { ++begins; }
  MarkupFormat& Format() override { return format; }
  uint32_t ViewFlags() const override { return flags; }
  int32_t MaxFontSize() const override { return max_size; }
  void AppendTextRun(const char* bytes, int32_t length) override {
    RecordedChar c;
    c.bytes.assign(bytes, static_cast<size_t>(length));
    c.colour = format.colour;
    c.style = format.style;
    c.size = format.size;
    c.face = format.face;
    chars.push_back(c);
  }
  void FinishLayout() override { ++finishes; }
  uint32_t RegisterLink(std::string_view target, std::string_view hover) override {
    links.push_back({std::string(target), std::string(hover)});
    return static_cast<uint32_t>(links.size());
  }
  void MarkLinkFirst(uint32_t link_id) override {
    chars.back().marks |= 0x400;
    chars.back().link = link_id;
  }
  void MarkLinkLast() override { chars.back().marks |= 0x800; }
  int32_t OnUrlLoad(const char* text, const char* target, int32_t flag,
                    const char* extra) override {
    loads.push_back({text, target, flag, extra ? extra : "", extra != nullptr});
    return url_load_result;
  }
  bool ApplyObjectTag(std::string_view tag) override {
    MarkupObjectTag object;
    if (!ReadObjectTag(tag, flags, object)) return false;
    if (resources.count(object.name)) objects.push_back(object);
    return true;  // a missing resource takes the tag and inserts nothing
  }

  // The characters' bytes in a row.
  std::string Text() const {
    std::string text;
    for (const RecordedChar& c : chars) text += c.bytes;
    return text;
  }
};

// Runs of characters with one format: "text:colour:style:size[:face][:Mmarks]",
// joined by "|"; a marked character stands as a run of its own.
inline std::string FormatRuns(const MarkupRecorder& r) {
  std::string out;
  std::string last_key;
  for (const RecordedChar& c : r.chars) {
    char key[96];
    std::snprintf(key, sizeof key, ":%x:%x:%d", c.colour, c.style, c.size);
    std::string k = key;
    if (!c.face.empty()) k += ":" + c.face;
    if (c.marks) {
      std::snprintf(key, sizeof key, ":M%x", c.marks);
      k += key;
    }
    if (out.empty() || k != last_key || c.marks) {
      if (!out.empty()) out += last_key + "|";
      last_key = k;
    }
    out += c.bytes;
  }
  if (!out.empty()) out += last_key;
  return out;
}

}  // namespace test
