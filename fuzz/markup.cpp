// Any bytes through the markup reader, with links and url_load on and off:
// every character is one or one GBK pair, every size within 1..maximum, no
// link without links on, the format back as it was; and the escaped form of
// the same bytes reads back as exactly its characters, with no tag, object or
// link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/widgets/rich_markup.h"
#include "net/markup_escape.h"
#include "tests/support/markup_recorder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

test::MarkupRecorder Make(uint32_t flags) {
  test::MarkupRecorder r;
  r.flags = flags;
  r.max_size = 64;
  r.format.colour = 0x123456;
  r.format.size = 12;
  r.resources = {"pic", "anim", "btn"};
  return r;
}

void CheckChars(const test::MarkupRecorder& r) {
  for (const test::RecordedChar& c : r.chars) {
    check(c.bytes.size() == 1 || c.bytes.size() == 2);
    check((c.bytes.size() == 2) == (static_cast<unsigned char>(c.bytes[0]) >= 0x81));
    check(c.bytes[0] != '\0' && c.bytes.back() != '\0');
    check(c.size >= 1 && c.size <= r.max_size);
    check(c.face.size() < MARKUP_FACE_NAME_SIZE);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint32_t flags = ((mode & 1) ? MARKUP_VIEW_LINKS : 0) | ((mode & 2) ? MARKUP_VIEW_URL_LOAD : 0);

  test::MarkupRecorder r = Make(flags);
  r.url_load_result = (mode & 4) ? 1 : 0;
  const MarkupFormat start = r.format;
  ParseMarkup(r, text.c_str());  // the reader stops at the first NUL
  CheckChars(r);
  check(r.finishes == 1);
  check(r.format.colour == start.colour && r.format.style == start.style && r.format.size == start.size);
  if (!(flags & MARKUP_VIEW_LINKS)) {
    check(r.links.empty());
    for (const test::RecordedChar& c : r.chars) check(c.marks == 0 && (c.style & MARKUP_STYLE_LINK) == 0);
    for (const MarkupObjectTag& o : r.objects) check(o.kind != MarkupObjectTag::kButton);
  }
  if (!(flags & MARKUP_VIEW_URL_LOAD)) check(r.loads.empty());
  // Link marks come in pairs, first before last.
  int open = 0;
  for (const test::RecordedChar& c : r.chars) {
    if (c.marks & 0x400) check(open++ == 0);
    if (c.marks & 0x800) check(--open == 0);
  }
  check(open == 0);

  // The escaped text: its characters exactly, in the start format.
  const std::string escaped = EscapeMarkup(text);
  test::MarkupRecorder e = Make(MARKUP_VIEW_LINKS | MARKUP_VIEW_URL_LOAD);
  e.url_load_result = 1;
  ParseMarkup(e, escaped.c_str());
  CheckChars(e);
  check(e.links.empty() && e.objects.empty() && e.loads.empty());
  std::string expected;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x81) {
      if (i + 1 >= text.size()) break;
      expected += text[i];
      const auto t = static_cast<unsigned char>(text[i + 1]);
      expected += t < 0x20 ? ' ' : text[i + 1];
      i += 2;
    } else {
      expected += b < 0x20 ? ' ' : text[i];
      i += 1;
    }
  }
  check(e.Text() == expected);
  for (const test::RecordedChar& c : e.chars) check(c.colour == 0x123456 && c.style == 0 && c.size == 12);
  return 0;
}
