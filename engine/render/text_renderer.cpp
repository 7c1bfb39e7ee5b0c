#include "engine/render/text_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/engine_log.h"
#include "platform/gbk.h"

namespace {

constexpr uint32_t kDefaultColour = 0xFF7D327D;
constexpr size_t kGlyphBufferBytes = 300 * 300;
constexpr size_t kMaxTagBody = 255;
constexpr int64_t kMeasureWidth = 9999999;
constexpr int64_t kMeasureHeight = 999999;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A signed decimal: leading blanks skipped, reading stops at the first other
// character, 0 without a digit.  Saturates far outside 32 bits, so colours
// read as unsigned and sizes read as signed both keep their sense.
int64_t ReadNumber(const char* s) {
  while (IsBlank(*s)) ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = std::min<int64_t>(v * 10 + (*s - '0'), int64_t(1) << 40);
  return negative ? -v : v;
}

int32_t ReadInt(const char* s) {
  return int32_t(std::clamp<int64_t>(ReadNumber(s), INT32_MIN, INT32_MAX));
}

int32_t ClampToInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Copies a face name of at most 31 bytes, cut on a character boundary, with
// its terminator (the source need not be terminated within 32 bytes).
void CopyFace(char (&to)[32], const char* from) {
  char copy[32];
  const size_t n = plat::gbk::cut(std::string_view(from, strnlen(from, 31)), 31);
  std::memcpy(copy, from, n);
  copy[n] = 0;
  std::memcpy(to, copy, n + 1);
}

}  // namespace

CTextRenderer::CTextRenderer() { CreateGlyphBitmap(); }

CTextRenderer::~CTextRenderer() { Release(); }

void CTextRenderer::CreateGlyphBitmap() {
  style_ = TextStyle{};
  Release();
  try {
    cell_.coverage.reserve(kGlyphBufferBytes);  // the largest cell: never grows while drawing
    key_.face.reserve(sizeof(style_.face));
    glyph_ready_ = true;
  } catch (const std::bad_alloc&) {
    WriteGameLog("字体创建错误，m_hBitmap==NULL||m_data==NULL");
    ShowLastErrorBox("字体创建");
  }
  SetColour(kDefaultColour);
  style_.pitch = 0;
  style_.rowspace = 0;
  scripts_.clear();
  script_index_ = -1;
  line_start_style_ = TextStyle{};
}

void CTextRenderer::Release() {
  cell_.coverage = {};
  glyph_ready_ = false;
  font_made_ = false;
}

void CTextRenderer::SetFont(int32_t size, int32_t weight, const char* face, uint32_t italic,
                            uint32_t underline) {
  if (!face) face = "";
  if (font_made_ && size == style_.size && weight == style_.weight && italic == style_.italic &&
      underline == style_.underline && std::strncmp(face, style_.face, 31) == 0)
    return;
  size = std::min(size, kTextMaxSize);
  style_.size = size;
  style_.full_advance = size;
  style_.weight = weight;
  style_.italic = italic;
  style_.underline = underline;
  CopyFace(style_.face, face);
  half_advance_ = SingleByteAdvance(size, weight);
  key_.face = style_.face;
  key_.px = size;
  key_.weight = weight;
  key_.italic = italic != 0;
  key_.underline = underline != 0;
  font_made_ = true;
}

uint32_t CTextRenderer::SetColour(uint32_t colour) {
  style_.colour = colour;
  colour_bytes_[0] = uint8_t(colour >> 16);
  colour_bytes_[1] = uint8_t(colour >> 8);
  colour_bytes_[2] = uint8_t(colour);
  colour_bytes_[3] = uint8_t(colour >> 24);
  return colour & 0xFF;
}

void CTextRenderer::RecreateFont(const TextStyle* style) {
  const TextStyle copy = *style;  // `style` may be one of our own
  char face[32];
  CopyFace(face, copy.face);
  SetFont(copy.size, copy.weight, face, copy.italic, copy.underline);
  SetColour(copy.colour);
  const int32_t size = style_.size;
  style_ = copy;
  std::memcpy(style_.face, face, sizeof face);
  // The advance of a double-byte character follows the size: a record whose
  // size was changed by hand (or by FitTextToBox) would otherwise overlap or
  // spread its Chinese characters.
  style_.full_advance = size;
}

void CTextRenderer::DrawText(uint8_t* pixels, int32_t width, int32_t height, int32_t x,
                             int32_t y, const char* text, uint32_t /*object_id*/) {
  if (!text || style_.size >= kTextMaxSize) return;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  measure_only_ = false;
  const size_t length = std::strlen(text);
  widest_ = 0;
  bottom_ = 0;
  BeginLayout(x, y);
  if (RunLayout(text, length) == Layout::stopped) RecreateFont(&saved_);
  bottom_ = baseline_;
  pixels_ = nullptr;
}

// The layout state at the start of a text: the pen at (x, y), or at the left
// margin when that lies further right; the style saved for a stop.
void CTextRenderer::BeginLayout(int32_t x, int32_t y) {
  position_ = 0;
  pen_x_ = x;
  line_top_ = y;
  saved_ = style_;
  half_advance_ = SingleByteAdvance(style_.size, style_.weight);
  if (style_.left_margin >= 1 && pen_x_ < style_.left_margin) pen_x_ = style_.left_margin;
  line_start_x_ = pen_x_;
  line_height_ = 1;
  baseline_ = line_top_ + 1;
  line_start_position_ = 0;
  drawing_pass_ = false;
  line_start_style_ = style_;
}

void CTextRenderer::MeasureTextSize(int32_t x, int32_t y, const char* text, int32_t* width,
                                    int32_t* height) {
  Measure(x, y, kMeasureWidth, text);
  if (width) *width = ClampToInt(widest_);  // the right margin is already in it
  if (height) *height = ClampToInt(bottom_);
}

int32_t CTextRenderer::MeasureText(int32_t width, const char* text) {
  Measure(0, 0, width, text);
  return ClampToInt(bottom_);
}

void CTextRenderer::Measure(int32_t x, int32_t y, int64_t width, const char* text) {
  widest_ = 0;
  bottom_ = 0;
  if (!text || style_.size >= kTextMaxSize) return;
  pixels_ = nullptr;
  width_ = width;
  height_ = kMeasureHeight;
  measure_only_ = true;
  BeginLayout(x, y);
  if (RunLayout(text, std::strlen(text)) == Layout::stopped) RecreateFont(&saved_);
  bottom_ = baseline_;
  measure_only_ = false;
}

CTextRenderer::Layout CTextRenderer::RunLayout(const char* text, size_t length) {
  while (position_ < length) {
    const uint8_t c = uint8_t(text[position_]);
    if (c == '\n' && !plain_) {
      ++position_;
      EndLine();
      continue;
    }
    if (c == '<' && !plain_) {
      // The first '>' with 1 to 255 bytes between.
      const size_t stop = std::min(length, position_ + 2 + kMaxTagBody);
      size_t close = position_ + 1;
      while (close < stop && text[close] != '>') ++close;
      const size_t n = close - position_ - 1;
      if (close < stop && n >= 1 && ParseTag(text + position_ + 1, int32_t(n))) {
        position_ += n + 2;
        if (pen_x_ < width_ - style_.right_margin) {
          if (position_ >= length && !drawing_pass_ && !measure_only_) EndLine();
        } else {
          EndLine();
        }
        continue;
      }
      // not a tag: drawn as an ordinary character
    }
    // A lead byte at the end of the text is a character of its own.
    const int bytes = (c >= 129 && position_ + 1 < length) ? 2 : 1;
    const int64_t advance = bytes == 2 ? style_.full_advance : half_advance_;
    // No spacing before the first character of a line, in the test as in the drawing.
    const int64_t pitch = AtLineStart() ? 0 : int64_t(style_.pitch) * bytes;
    if (pen_x_ + advance + pitch > width_ - style_.right_margin) {
      if (!Overflow()) return Layout::stopped;
      continue;  // the same character again, on the next line or in the drawing pass
    }
    pen_x_ += pitch;
    DrawGlyph(plain_ && c < 0x20 ? " " : text + position_, bytes);
    position_ += bytes;
    widest_ = std::max(widest_, pen_x_ + style_.right_margin);
    if (position_ >= length && !drawing_pass_ && !measure_only_) EndLine();
  }
  return Layout::ended;
}

bool CTextRenderer::Overflow() {
  // A line being measured is drawn first, as far as it goes.
  if (!drawing_pass_ && !measure_only_) {
    EndLine();
    return true;
  }
  // At the line's start the character can never fit: stop rather than wrap
  // for ever.
  if (AtLineStart()) return false;
  if (!style_.wrap) return false;
  if (drawing_pass_ && line_top_ + style_.size + line_height_ + style_.rowspace > height_)
    return false;
  EndLine();
  return true;
}

void CTextRenderer::EndLine() {
  if (!measure_only_ && !drawing_pass_) {
    // The line is measured: draw it again with its final height and baseline.
    drawing_pass_ = true;
    position_ = line_start_position_;
    pen_x_ = line_start_x_;
    RecreateFont(&line_start_style_);
    return;
  }
  line_top_ += line_height_ + style_.rowspace;
  pen_x_ = style_.left_margin;
  line_start_x_ = pen_x_;
  line_height_ = measure_only_ ? 1 : style_.size;
  baseline_ = line_top_ + line_height_;
  line_start_position_ = position_;
  line_start_style_ = style_;
  drawing_pass_ = false;
}

void CTextRenderer::DrawGlyph(const char* ch, int bytes) {
  const int64_t advance = bytes == 2 ? style_.full_advance : half_advance_;
  if (style_.size > line_height_) {
    line_height_ = style_.size;
    baseline_ = line_top_ + style_.size;
  }
  const bool plain_space = bytes == 1 && ch[0] == ' ' && !style_.underline;
  if (drawing_pass_ && !plain_space && style_.size > 0 && glyph_ready_ && pixels_) {
    const uint16_t code = bytes == 2 ? uint16_t(uint8_t(ch[0]) << 8 | uint8_t(ch[1]))
                                     : uint16_t(uint8_t(ch[0]));
    if (plat::glyphs().render(key_, code, cell_)) BlendCell(pen_x_, baseline_ - style_.size, advance);
  }
  pen_x_ += advance;
}

void CTextRenderer::BlendCell(int64_t left, int64_t top, int64_t advance) {
  const int64_t cols = std::min<int64_t>(advance, cell_.width);
  const int64_t rows = std::min<int64_t>(style_.size, cell_.height);
  const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(cols, width_ - left);
  const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(rows, height_ - top);
  const uint32_t alpha = std::min<uint32_t>(style_.alpha, 255);
  const uint8_t* cb = colour_bytes_;
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* g = cell_.coverage.data() + r * cell_.width;
    uint8_t* d = pixels_ + ((top + r) * width_ + left) * 4;
    for (int64_t c = c0; c < c1; ++c) {
      uint32_t a = g[c];
      if (a == 0) continue;
      if (alpha != 255) a = (a * alpha) >> 8;
      uint8_t* p = d + c * 4;
      if (p[3] != 0) {
        p[0] = uint8_t((cb[0] * a + p[0] * (255 - a)) >> 8);
        p[1] = uint8_t((cb[1] * a + p[1] * (255 - a)) >> 8);
        p[2] = uint8_t((cb[2] * a + p[2] * (255 - a)) >> 8);
        p[3] = uint8_t(std::max<uint32_t>(p[3], a));
      } else {
        p[0] = cb[0];
        p[1] = cb[1];
        p[2] = cb[2];
        p[3] = uint8_t(a);
      }
    }
  }
}

int CTextRenderer::ParseTag(const char* body, int32_t length) {
  if (!body || length <= 0) return 0;
  const size_t len = std::min<size_t>(size_t(length), kMaxTagBody);
  char buf[kMaxTagBody + 1] = {};
  std::memcpy(buf, body, len);
  for (size_t i = 0; i < len;) {
    const uint8_t b = uint8_t(buf[i]);
    if (b >= 0x80) {
      i += 2;  // a trail byte may look like a capital letter
      continue;
    }
    if (b >= 'A' && b <= 'Z') buf[i] = char(b - 'A' + 'a');
    ++i;
  }

  size_t p = 0;
  while (p < len && IsBlank(buf[p])) ++p;
  size_t start = p;
  while (p < len && buf[p] != '>' && buf[p] != ':') ++p;
  const std::string_view token(buf + start, p - start);
  if (token == "script") {
    scripts_.emplace_front(buf, len);
    // Nothing reads the list; keep it from growing with every redraw.
    if (scripts_.size() > kMaxScripts) scripts_.resize(kMaxScripts);
    script_index_ = 0;
    return 1;
  }
  if (token.starts_with("//")) return 1;

  int answer = 0;
  p = 0;
  while (p < len) {
    const size_t before = p;
    while (p < len && (IsBlank(buf[p]) || buf[p] == ';')) ++p;
    start = p;
    while (p < len && buf[p] != '>' && buf[p] != '=' && buf[p] != ';') ++p;
    const std::string name(buf + start, p - start);
    if (p >= len) {
      if (!ApplyTag(name.c_str(), "")) return answer;
      answer = 1;
    }
    while (p < len && (IsBlank(buf[p]) || buf[p] == '=')) ++p;
    start = p;
    while (p < len && buf[p] != '>' && buf[p] != ';') ++p;
    const std::string value(buf + start, p - start);
    if (!ApplyTag(name.c_str(), value.c_str())) return answer;
    answer = 1;
    if (p == before || (p < len && buf[p] == '>')) break;
  }
  return answer;
}

int CTextRenderer::ApplyTag(const char* name_text, const char* value) {
  const std::string_view name(name_text ? name_text : "");
  if (!value) value = "";
  if (name == "color" || name == "c") {
    saved_.colour = style_.colour;
    SetColour(uint32_t(ReadNumber(value)));
  } else if (name == "rgb") {
    const char* second = std::strchr(value, ',');
    const char* third = second ? std::strchr(second + 1, ',') : nullptr;
    if (!third || std::strchr(third + 1, ',')) return 0;
    saved_.colour = style_.colour;
    SetColour(uint32_t(ReadNumber(value) & 0xFF) | uint32_t(ReadNumber(second + 1) & 0xFF) << 8 |
              uint32_t(ReadNumber(third + 1) & 0xFF) << 16);
  } else if (name == "/color") {
    SetColour(saved_.colour);
  } else if (name == "size") {
    SetSize(ReadInt(value));
  } else if (name == "/size") {
    SetSize(saved_.size);
  } else if (name == "fontname") {
    std::string_view face(value);
    const size_t first = face.find('"'), last = face.rfind('"');
    if (first != std::string_view::npos && last != first)
      face = face.substr(first + 1, last - first - 1);
    // Text from outside may name any face: cut it to the field's 31 bytes.
    char cut[32];
    const size_t n = plat::gbk::cut(face, 31);
    std::memcpy(cut, face.data(), n);
    cut[n] = 0;
    SetFont(style_.size, style_.weight, cut, 0, 0);
  } else if (name == "/fontname") {
    SetFont(style_.size, style_.weight, saved_.face, 0, 0);
  } else if (name == "bold") {
    SetFont(style_.size, *value ? ReadInt(value) : 700, style_.face, 0, 0);
  } else if (name == "/bold") {
    SetFont(style_.size, saved_.weight, style_.face, 0, 0);
  } else if (name == "underline" || name == "/underline") {
    SetFont(style_.size, style_.weight, style_.face, style_.italic, name == "underline");
  } else if (name == "italic" || name == "/italic") {
    SetFont(style_.size, style_.weight, style_.face, name == "italic", style_.underline);
  } else if (name == "rowspace") {
    style_.rowspace = ReadInt(value);
  } else if (name == "/rowspace") {
    style_.rowspace = saved_.rowspace;
  } else if (name == "pitch") {
    style_.pitch = ReadInt(value);
  } else if (name == "/pitch") {
    style_.pitch = saved_.pitch;
  } else if (name == "rightmargin") {
    style_.right_margin = ReadInt(value);
  } else if (name == "/rightmargin") {
    style_.right_margin = saved_.right_margin;
  } else if (name == "leftmargin") {
    style_.left_margin = ReadInt(value);
    if (line_start_x_ < style_.left_margin) line_start_x_ = style_.left_margin;
  } else if (name == "/leftmargin") {
    style_.left_margin = saved_.left_margin;
  } else if (name == "break") {
    pen_x_ = width_ - style_.right_margin;
  } else {
    return 0;
  }
  return 1;
}
