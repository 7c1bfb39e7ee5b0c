// The reader of the rich-text markup: GBK text with tags in angle brackets
// and '#' codes that change the colour, size, face and style of the following
// characters, make links and place pictures, animations and link buttons.
// The reader owns no items: it drives a MarkupTarget (the rich-text view)
// through the view's own operations, so that any view, or a test's recorder,
// can take the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/widgets/rich_item.h"

constexpr int32_t MARKUP_FACE_NAME_SIZE = RICH_FACE_NAME_SIZE;  // 31 bytes and a NUL

// Style bits of the format state.
constexpr uint32_t MARKUP_STYLE_ITALIC = 0x10;
constexpr uint32_t MARKUP_STYLE_UNDERLINE = 0x20;
constexpr uint32_t MARKUP_STYLE_BOLD = 0x80;
constexpr uint32_t MARKUP_STYLE_LINK = 0x2000;

// View flags the reader looks at.
constexpr uint32_t MARKUP_VIEW_LINKS = 0x400;     // links and link buttons on
constexpr uint32_t MARKUP_VIEW_URL_LOAD = 0x800;  // "url_load=" goes to OnUrlLoad

constexpr uint32_t MARKUP_LINK_COLOUR = 0xFF0000;  // COLORREF blue

// The format the next character takes: the view's own format state.
using MarkupFormat = FormatState;

// One object tag, read but not yet placed.
struct MarkupObjectTag {
  enum Kind { kPicture, kAnimation, kButton } kind = kPicture;
  std::string name;  // the picture or animation; the button's image
  std::string url;   // the button's address
  int32_t frame = 0;
  int32_t width = 0;  // 0 and 0 unless exactly four fields were given
  int32_t height = 0;
};

// What the reader needs of a view.
class MarkupTarget {
 public:
  virtual ~MarkupTarget() = default;
  // The scan position, pending run and last-item pointer start afresh.
  virtual void BeginMarkup() = 0;
  virtual MarkupFormat& Format() = 0;
  virtual uint32_t ViewFlags() const = 0;
  virtual int32_t MaxFontSize() const = 0;
  // One character (one byte, or a lead byte and its trail byte) in the
  // current format.
  virtual void AppendTextRun(const char* bytes, int32_t length) = 0;
  virtual void FinishLayout() = 0;
  // A link object for the target and hover picture, owned by the view; its
  // id, 0 when none could be made.
  virtual uint32_t RegisterLink(std::string_view target, std::string_view hover) = 0;
  // The last item appended is the link's first character: flag it and record
  // the link's region from it.
  virtual void MarkLinkFirst(uint32_t link_id) = 0;
  // The last item appended is the link's last character.
  virtual void MarkLinkLast() = 0;
  // "url_load=": the shown text, the target, the flag field (0 when absent)
  // and the fourth field (null when absent).  Its result is the tag's.
  virtual int32_t OnUrlLoad(const char* text, const char* target, int32_t flag,
                            const char* extra) = 0;
  // The format-tag handler; the base reading is the free ApplyFormatTag.
  // True when the tag is taken.
  virtual bool ApplyFormatTag(std::string_view tag);
  // Where the scan goes on after a taken bracketed tag: right after its
  // '>', unless the tag's reader consumed text beyond it.
  virtual const char* ScanResume(const char* after_tag) { return after_tag; }
  // A lead byte as the text's last byte has no trail byte: dropped here.
  virtual void AppendLoneLeadByte(const char*) {}
  // The object-tag handler; the base reading is ReadObjectTag.  True when
  // the tag is taken.
  virtual bool ApplyObjectTag(std::string_view tag) = 0;
};

// Reads a NUL-terminated text into the target, offering every tag to the
// target's ApplyFormatTag and then its ApplyObjectTag.  Format changes never outlive
// one call: the end of the text, and every "<>", restore the format the call
// began with.
void ParseMarkup(MarkupTarget& target, const char* text);
// The format keys of one tag (the text between the brackets, or a '#' code).
bool ApplyFormatTag(MarkupTarget& target, std::string_view tag);

// The format reader's steps, in the base reader's order; a reader with more
// keys (the chat's) runs its own between them.
// "e=b", "e=u", "e=i", "c=", "color=" and a '#' colour letter.
bool ApplyStyleKeys(MarkupTarget& target, std::string_view tag);
// "size=", at most the target's maximum.
bool ApplySizeKey(MarkupTarget& target, std::string_view tag);
// "face=", cut to the face field on a character boundary.
bool ApplyFaceKey(MarkupTarget& target, std::string_view tag);
// "url=" and "url_text=" set `taken`; a "url_load=" that reaches the
// target's handler replaces it with the handler's answer.
void ApplyLinkKeys(MarkupTarget& target, std::string_view tag, bool& taken);
// Shows `shown` as a link to `address` (blue, underlined, marked first and
// last) with links on, and as plain text without; either way the colour and
// style after it are those before it.
void AppendMarkupLink(MarkupTarget& target, std::string_view address, std::string_view shown,
                      std::string_view hover);
// Reads the object key of a tag: false when the tag is refused (no key, no
// field, or a link button without MARKUP_VIEW_LINKS or with one field).
bool ReadObjectTag(std::string_view tag, uint32_t view_flags, MarkupObjectTag& out);

// The reader's number: leading blanks skipped, an optional sign, digits up to
// the first other character; no digits read 0.  Saturates instead of
// overflowing.
int32_t ReadMarkupNumber(std::string_view text);
// The same in 64 bits.
int64_t ReadMarkupNumber64(std::string_view text);
