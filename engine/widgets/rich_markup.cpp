#include "engine/widgets/rich_markup.h"

#include <cstring>
#include <vector>

#include "engine/core/text_field.h"

namespace {

bool IsLead(unsigned char b) { return b >= 0x81; }

bool Contains(std::string_view tag, std::string_view key) {
  return tag.find(key) != std::string_view::npos;
}

// The value of a key: from after the key to the first ';' after it, or to the
// end of the tag.  Empty when the key is missing.
std::string_view ValueOf(std::string_view tag, size_t key_at, size_t key_length) {
  std::string_view rest = tag.substr(key_at + key_length);
  return rest.substr(0, rest.find(';'));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // any other character, or a missing one, counts as 0
}

bool ColourLetter(char c, uint32_t& colour) {
  switch (c) {
    case 'w': case 'W': colour = 0xFFFFFF; return true;
    case 'b': case 'B': colour = 0xFF0000; return true;
    case 'k': case 'K': colour = 0x000000; return true;
    case 'r': case 'R': colour = 0x0000FF; return true;
    case 'g': case 'G': colour = 0x00FF00; return true;
    case 'y': case 'Y': colour = 0x00FFFF; return true;
    default: return false;
  }
}

// Appends the text character by character, never as markup.  A lead byte
// without its trail byte is dropped.  Answers how many characters went in.
int AppendPlain(MarkupTarget& target, std::string_view text, uint32_t link_id) {
  int count = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = IsLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + length > text.size()) break;
    target.AppendTextRun(text.data() + i, static_cast<int32_t>(length));
    if (count++ == 0 && link_id != 0) target.MarkLinkFirst(link_id);
    i += length;
  }
  return count;
}

// Copies a face name into the fixed field, cut at a character boundary.
void SetFace(MarkupFormat& format, std::string_view name) {
  size_t length = 0;
  while (length < name.size()) {
    const size_t step = IsLead(static_cast<unsigned char>(name[length])) ? 2 : 1;
    if (length + step > name.size() || length + step > MARKUP_FACE_NAME_SIZE - 1) break;
    length += step;
  }
  std::memcpy(format.face, name.data(), length);
  format.face[length] = '\0';
}

}  // namespace

// A link shows its text in blue, underlined and marked as a link when the
// view has links on, and as plain text otherwise; either way the colour and
// style after it are those before it.
void AppendMarkupLink(MarkupTarget& target, std::string_view address, std::string_view shown,
                      std::string_view hover) {
  MarkupFormat& format = target.Format();
  const uint32_t saved_colour = format.colour;
  const uint32_t saved_style = format.style;
  // An empty shown text makes no link: a link with no character would mark
  // an older, unrelated item as its end.
  // So does a shown text without one whole character (a lone lead byte).
  const bool whole = !shown.empty() && (!IsLead(static_cast<unsigned char>(shown[0])) ||
                                        shown.size() >= 2);
  if ((target.ViewFlags() & MARKUP_VIEW_LINKS) != 0 && whole) {
    format.colour = MARKUP_LINK_COLOUR;
    format.style |= MARKUP_STYLE_LINK | MARKUP_STYLE_UNDERLINE;
    const uint32_t link_id = target.RegisterLink(address, hover);
    if (AppendPlain(target, shown, link_id) > 0 && link_id != 0) target.MarkLinkLast();
  } else {
    AppendPlain(target, shown, 0);
  }
  format.colour = saved_colour;
  format.style = saved_style;
}

bool MarkupTarget::ApplyFormatTag(std::string_view tag) { return ::ApplyFormatTag(*this, tag); }

int64_t ReadMarkupNumber64(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  constexpr uint64_t kLimit = uint64_t{INT64_MAX} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(text[i] - '0');
    value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
  }
  if (negative) return value == kLimit ? INT64_MIN : -static_cast<int64_t>(value);
  return value == kLimit ? INT64_MAX : static_cast<int64_t>(value);
}

int32_t ReadMarkupNumber(std::string_view text) {
  const int64_t value = ReadMarkupNumber64(text);
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// Every key is a substring found anywhere in the tag, case-sensitive, and
// every key present applies, in this order.  Known consequences, kept because
// writers' texts rely on the plain substring rule: "e=b" inside a value
// ("face=bold", "type=b") makes bold, a '#' anywhere picks a colour by the
// letter after it, and a "c=" inside an address applies before the link.
bool ApplyFormatTag(MarkupTarget& target, std::string_view tag) {
  // A notice mark for other readers: swallowed whole.
  if (Contains(tag, "notify")) return true;
  bool taken = ApplyStyleKeys(target, tag);
  taken |= ApplySizeKey(target, tag);
  taken |= ApplyFaceKey(target, tag);
  ApplyLinkKeys(target, tag, taken);
  return taken;
}

bool ApplyStyleKeys(MarkupTarget& target, std::string_view tag) {
  MarkupFormat& format = target.Format();
  bool taken = false;
  if (Contains(tag, "e=b")) { format.style |= MARKUP_STYLE_BOLD; taken = true; }
  if (Contains(tag, "e=u")) { format.style |= MARKUP_STYLE_UNDERLINE; taken = true; }
  if (Contains(tag, "e=i")) { format.style |= MARKUP_STYLE_ITALIC; taken = true; }
  if (size_t at = tag.find("c="); at != std::string_view::npos) {
    format.colour = static_cast<uint32_t>(ReadMarkupNumber(tag.substr(at + 2)));
    taken = true;
  }
  if (size_t at = tag.find("color="); at != std::string_view::npos) {
    const std::string_view hex = tag.substr(at + 6);
    auto pair = [&](size_t i) {
      const int high = i < hex.size() ? HexDigit(hex[i]) : 0;
      const int low = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : 0;
      return static_cast<uint32_t>(high * 16 + low);
    };
    format.colour = pair(0) | pair(2) << 8 | pair(4) << 16;
    taken = true;
  }
  if (size_t at = tag.find('#'); at != std::string_view::npos && at + 1 < tag.size()) {
    if (ColourLetter(tag[at + 1], format.colour)) taken = true;
  }
  return taken;
}

bool ApplySizeKey(MarkupTarget& target, std::string_view tag) {
  const size_t at = tag.find("size=");
  if (at == std::string_view::npos) return false;
  int32_t size = ReadMarkupNumber(tag.substr(at + 5));
  if (size > target.MaxFontSize()) size = target.MaxFontSize();
  // 0 or below is stored as it is; the view gives such characters its
  // smallest size when it makes their items.
  target.Format().size = size;
  return true;
}

bool ApplyFaceKey(MarkupTarget& target, std::string_view tag) {
  const size_t at = tag.find("face=");
  if (at == std::string_view::npos) return false;
  SetFace(target.Format(), ValueOf(tag, at, 5));
  return true;
}

void ApplyLinkKeys(MarkupTarget& target, std::string_view tag, bool& taken) {
  if (size_t at = tag.find("url="); at != std::string_view::npos) {
    const std::string_view value = ValueOf(tag, at, 4);
    AppendMarkupLink(target, value, value, {});
    taken = true;
  }
  if (size_t at = tag.find("url_text="); at != std::string_view::npos) {
    std::vector<TextField> fields;
    SplitByComma(ValueOf(tag, at, 9), fields);
    if (fields.size() >= 2) {
      AppendMarkupLink(target, fields[0].text, fields[1].text,
                       fields.size() > 2 ? std::string_view(fields[2].text) : std::string_view());
      taken = true;
    }
  }
  if (size_t at = tag.find("url_load="); at != std::string_view::npos &&
                                         (target.ViewFlags() & MARKUP_VIEW_URL_LOAD) != 0) {
    std::vector<TextField> fields;
    SplitByComma(ValueOf(tag, at, 9), fields);
    if (fields.size() >= 2) {
      const int32_t flag = fields.size() > 2 ? TagValueToBool(fields[2]) : 0;
      const char* extra = fields.size() > 3 ? fields[3].text.c_str() : nullptr;
      taken = target.OnUrlLoad(fields[1].text.c_str(), fields[0].text.c_str(), flag, extra) != 0;
    }
  }
}

// The first key found, in the order z=, m=, url_btn=, decides; the others
// are not looked at (so an "m=" inside a button's address makes an
// animation).  A '#' code is no object here.
bool ReadObjectTag(std::string_view tag, uint32_t view_flags, MarkupObjectTag& out) {
  if (!tag.empty() && tag[0] == '#') return false;
  struct Key {
    std::string_view text;
    MarkupObjectTag::Kind kind;
  };
  constexpr Key kKeys[] = {{"z=", MarkupObjectTag::kPicture},
                           {"m=", MarkupObjectTag::kAnimation},
                           {"url_btn=", MarkupObjectTag::kButton}};
  for (const Key& key : kKeys) {
    const size_t at = tag.find(key.text);
    if (at == std::string_view::npos) continue;
    std::vector<TextField> fields;
    SplitByComma(ValueOf(tag, at, key.text.size()), fields);
    out = MarkupObjectTag{};
    out.kind = key.kind;
    if (fields.size() == 4) {
      out.width = TagValueToInt(fields[2]);
      out.height = TagValueToInt(fields[3]);
    }
    switch (key.kind) {
      case MarkupObjectTag::kPicture:
        if (fields.empty()) return false;
        out.name = fields[0].text;
        if (fields.size() > 1) out.frame = TagValueToInt(fields[1]);
        return true;
      case MarkupObjectTag::kAnimation:
        if (fields.empty()) return false;
        out.name = fields[0].text;
        return true;
      case MarkupObjectTag::kButton:
        if ((view_flags & MARKUP_VIEW_LINKS) == 0 || fields.size() < 2) return false;
        out.url = fields[0].text;
        out.name = fields[1].text;
        return true;
    }
  }
  return false;
}

void ParseMarkup(MarkupTarget& target, const char* text) {
  target.BeginMarkup();
  const MarkupFormat start = target.Format();
  const char* next_close = nullptr;  // the '>' closing the '<' last looked at
  bool no_close = false;             // no '>' after the '<' last looked at
  auto append_one = [&](const char* at) {
    // A lead byte takes the next byte whatever it is; one before the NUL is
    // the target's to keep or drop, so that nothing past the end is read.
    if (IsLead(static_cast<unsigned char>(at[0]))) {
      if (at[1] == '\0') {
        target.AppendLoneLeadByte(at);
        return size_t{1};
      }
      target.AppendTextRun(at, 2);
      return size_t{2};
    }
    target.AppendTextRun(at, 1);
    return size_t{1};
  };
  const char* p = text;
  for (;;) {
    const char c = *p;
    if (c == '\0') break;
    if (c == '#') {
      const char next = p[1];
      if (next == '#' || next == '<' || next == '>' || next == '/') {
        target.AppendTextRun(p + 1, 1);
        p += 2;
        continue;
      }
      if (next >= '0' && next <= '9' && p[2] >= '0' && p[2] <= '9') {
        p += append_one(p);  // the '#'; the digits follow as text
        continue;
      }
      if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
        if (target.ApplyFormatTag(std::string_view(p, 2))) {
          p += 2;
        } else {
          p += append_one(p);
        }
        continue;
      }
      if (next != '\0' && p[2] != '\0' && p[3] != '\0' && p[4] != '\0' &&
          target.ApplyObjectTag(std::string_view(p, 5))) {
        p += 5;
        continue;
      }
      p += append_one(p);
      continue;
    }
    if (c == '<') {
      // The first '>' after a '<' stays the first after every later '<' before
      // it, and none after one means none after any later: each byte is
      // searched once, however many '<' the text holds.
      if (!no_close && (next_close == nullptr || next_close <= p)) {
        next_close = std::strchr(p + 1, '>');
        no_close = next_close == nullptr;
      }
      const char* close = no_close ? nullptr : next_close;
      if (close == nullptr) {
        p += append_one(p);
        continue;
      }
      if (close == p + 1) {
        target.Format() = start;
        p += 2;
        continue;
      }
      const std::string_view tag(p + 1, static_cast<size_t>(close - p - 1));
      if (target.ApplyFormatTag(tag) || target.ApplyObjectTag(tag)) {
        p = target.ScanResume(close + 1);
        if (p != close + 1) {  // the target moved the scan: search afresh
          next_close = nullptr;
          no_close = false;
        }
      } else {
        p += append_one(p);
      }
      continue;
    }
    if (c == '\r') {
      ++p;
      continue;
    }
    p += append_one(p);
  }
  target.FinishLayout();
  target.Format() = start;
}
