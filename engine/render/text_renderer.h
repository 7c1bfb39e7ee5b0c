// The engine's text renderer: draws GBK text into a 32-bit pixel buffer (the
// SurfaceInfo layout) one character at a time, blending each glyph's coverage
// in the current colour.  Text may carry inline tags in angle brackets that
// change colour, size, font, weight, underline, italic, spacing and margins
// or break the line; lines wrap at the right margin and are laid out in two
// passes so that characters of different sizes share one baseline.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/glyph_source.h"

// Read and written whole by GetMetrics and RecreateFont.
struct TextStyle {
  char face[32];          // GBK face name, 31 bytes at most
  uint32_t colour;        // red bits 0-7, green 8-15, blue 16-23, a fourth byte 24-31
  int32_t size;           // character height in pixels, at most 300
  int32_t full_advance;   // advance of a double-byte character (= size)
  int32_t weight;         // 400 normal, 700 bold
  int32_t pitch;          // extra pixels before a single byte, twice before a double byte
  int32_t rowspace;       // extra pixels between lines
  int32_t left_margin;    // pen x at the start of every wrapped line
  int32_t right_margin;   // pixels kept free at the right of the target
  uint32_t wrap;          // 0: drawing stops at the right margin
  uint32_t underline;
  uint32_t italic;
  uint32_t alpha;  // text opacity; 255 draws the coverage unchanged
};

constexpr int32_t kTextMaxSize = 300;
// From this weight on a font is bold (as the glyphs are drawn).
constexpr int32_t kTextBoldWeight = 600;

// The advance of a single-byte character: half the size, rounded up, and one
// pixel more in bold, whose wider strokes would otherwise run into the next
// letter's.
inline int32_t SingleByteAdvance(int32_t size, int32_t weight) {
  return int32_t((int64_t(size) + 1) / 2) + (weight >= kTextBoldWeight ? 1 : 0);
}

class CTextRenderer {
 public:
  CTextRenderer();
  ~CTextRenderer();
  CTextRenderer(const CTextRenderer&) = delete;
  CTextRenderer& operator=(const CTextRenderer&) = delete;

  // (Re)initialises: a zeroed style with the default colour, a fresh glyph
  // buffer, an empty script list.
  void CreateGlyphBitmap();
  void Release();
  // Held around each text operation of a canvas.  Only the UI thread draws
  // text (engine objects are touched under the core lock; the wait dialog
  // of the communication thread draws through the platform's canvas), so
  // the lock is never contended: a mutex then takes and releases it in user
  // space, where a semaphore's release would call the kernel to wake a
  // waiter that is not there.
  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

  void SetFont(int32_t size, int32_t weight, const char* face, uint32_t italic,
               uint32_t underline);
  void SetSize(int32_t size) { SetFont(size, style_.weight, style_.face, 0, 0); }
  // Answers the colour's low byte.
  uint32_t SetColour(uint32_t colour);
  void GetMetrics(TextStyle* out) const { *out = style_; }
  void RecreateFont(const TextStyle* style);

  // Draws `text` with the pen starting at (x, y), the top of the first line.
  // `object_id` (the canvas's) is not used.
  void DrawText(uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                const char* text, uint32_t object_id = 0);
  // Lays the text out without drawing: the widest pen x (right margin
  // included) and the bottom of the last line.
  void MeasureTextSize(int32_t x, int32_t y, const char* text, int32_t* width, int32_t* height);
  // The bottom of the last line when `text` is laid out in `width`.
  int32_t MeasureText(int32_t width, const char* text);

  // The plain-text path: while set, DrawText and the measures read no tags and
  // break no lines; every byte below 0x20 shows as a blank.  Texts typed by
  // other people (names, reasons, chat) are drawn this way, so that nothing in
  // them can change the colour, size, face or layout around them.
  void SetPlainText(bool on) { plain_ = on; }
  bool IsPlainText() const { return plain_; }

  // A tag's body (the bytes between '<' and '>'): 1 when taken.
  int ParseTag(const char* body, int32_t length);
  // 1 when the name is known and applied.
  int ApplyTag(const char* name, const char* value);

  const std::deque<std::string>& scripts() const { return scripts_; }
  int32_t script_index() const { return script_index_; }
  bool HasGlyphBuffer() const { return glyph_ready_; }

  static constexpr size_t kMaxScripts = 64;

 private:
  enum class Layout { stopped, ended };
  Layout RunLayout(const char* text, size_t length);
  void DrawGlyph(const char* ch, int bytes);
  void EndLine();
  void Measure(int32_t x, int32_t y, int64_t width, const char* text);
  void BeginLayout(int32_t x, int32_t y);
  // A character that does not fit: false when layout must stop.
  bool Overflow();
  bool AtLineStart() const { return pen_x_ == line_start_x_; }
  void BlendCell(int64_t left, int64_t top, int64_t advance);

  int32_t half_advance_ = 0;
  TextStyle style_{};
  TextStyle saved_{};

  plat::GlyphCell cell_;
  plat::FontKey key_;
  bool glyph_ready_ = false;
  bool font_made_ = false;
  uint8_t colour_bytes_[4] = {};  // blue, green, red, fourth

  // Layout state; 64-bit so that margins, spacing and sizes from tags can
  // never overflow the pen arithmetic.
  uint8_t* pixels_ = nullptr;
  int64_t width_ = 0;
  int64_t height_ = 0;
  int64_t pen_x_ = 0;
  int64_t line_top_ = 0;
  int64_t line_height_ = 0;
  int64_t baseline_ = 0;
  size_t position_ = 0;
  size_t line_start_position_ = 0;
  int64_t line_start_x_ = 0;
  TextStyle line_start_style_{};
  bool drawing_pass_ = false;
  bool measure_only_ = false;
  bool plain_ = false;
  int64_t widest_ = 0;  // right margin included
  int64_t bottom_ = 0;

  std::mutex lock_;
  std::deque<std::string> scripts_;  // newest first
  int32_t script_index_ = -1;
};

struct TextOrigin {
  int32_t x = 0;
  int32_t y = 0;
};

// Picks the largest even size, the spacing and the start point that make
// `caption` (shortened in place with ".." when it cannot fit) fill a w x h
// box, and sets size, pitch, rowspace and left margin in `style`.  A pad or
// a fixed size of 0 is not given.
TextOrigin FitTextToBox(int32_t w, int32_t h, char* caption, TextStyle* style, int32_t pad_x,
                        int32_t pad_y, int32_t fixed_size);
