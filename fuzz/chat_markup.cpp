// Any bytes through the chat's markup reader, raw with links on or off and
// escaped as other players' text: every character is one byte or one GBK
// pair (a lone lead byte only at the very end), every size within the cap,
// no link without links on, link marks in pairs, the format back as it was;
// and the escaped form makes no link, object or load whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/markup_escape.h"
#include "tests/support/chat_markup_recorder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

test::ChatMarkupRecorder Make(uint32_t flags) {
  test::ChatMarkupRecorder r;
  r.flags = flags;
  r.max_size = 64;
  r.format.colour = 0x123456;
  r.format.size = 12;
  // An emoticon picture named by bytes, not by a literal's charset.
  r.resources = {"wzf\x81\x81\x81\x81", "pic", "anim", "btn"};
  return r;
}

void CheckRead(const test::ChatMarkupRecorder& r) {
  check(r.finishes == 1);
  check(r.format.colour == 0x123456 && r.format.style == 0 && r.format.size == 12);
  size_t emoticons = 0;
  for (size_t i = 0; i < r.chars.size(); ++i) {
    const test::RecordedChar& c = r.chars[i];
    check(c.size <= r.max_size);
    check(c.face.size() < MARKUP_FACE_NAME_SIZE);
    if (c.bytes.size() == 6 && c.bytes[0] == '{') {
      ++emoticons;
      continue;
    }
    const bool lead = static_cast<unsigned char>(c.bytes[0]) >= 0x81;
    if (lead && c.bytes.size() == 1) {
      check(i + 1 == r.chars.size());  // alone only as the last byte
      continue;
    }
    check(c.bytes.size() == (lead ? 2u : 1u));
    check(c.bytes.back() != '\0');
  }
  check(emoticons == static_cast<size_t>(r.faces));
  int open = 0;
  for (const test::RecordedChar& c : r.chars) {
    if (c.marks & 0x400) check(open++ == 0);
    if (c.marks & 0x800) check(--open == 0);
  }
  check(open == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t flags = (data[0] & 1) ? MARKUP_VIEW_LINKS : 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  test::ChatMarkupRecorder r = Make(flags);
  ParseMarkup(r, text.c_str());  // the reader stops at the first NUL
  CheckRead(r);
  if (!flags) {
    check(r.links.empty());
    for (const test::RecordedChar& c : r.chars) check(c.marks == 0 && !(c.style & MARKUP_STYLE_LINK));
  }
  check(r.loads.empty());

  const std::string escaped = EscapeMarkup(text, MarkupEscape::kChat);
  test::ChatMarkupRecorder e = Make(MARKUP_VIEW_LINKS | MARKUP_VIEW_URL_LOAD);
  e.url_load_result = 1;
  ParseMarkup(e, escaped.c_str());
  CheckRead(e);
  check(e.links.empty() && e.objects.empty() && e.loads.empty());
  for (const test::RecordedChar& c : e.chars) check(c.size == 12 && c.style == 0);
  return 0;
}
