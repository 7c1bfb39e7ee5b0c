/*
 * Draws GBK characters into coverage cells, either as plain boxes or through FreeType. A FreeType
 * request goes from face name to family index, then to the cache, and on a miss to the rasteriser,
 * whose result is kept even when there is no glyph. One mutex covers the library, the open faces
 * and the cache, because rendering changes the size and glyph slot held inside a face. glyphs()
 * chooses the source through an atomic pointer, where null means the FreeType source, built on
 * first use.
 */
#include "platform/glyph_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/font_table.h"
#include "platform/gbk.h"
#include "platform/layer_reset.h"
#include "platform/log.h"

// Libraries that keep a one-time allocation for the life of the process;
// only those allocations are left out of the leak report:
// - fontconfig: its configuration and font lists;
// - libdbus: with a display, SDL opens a session-bus connection whose
//   1032-byte buffer libdbus keeps until exit.
#define TAVREL_LSAN_SUPPRESSIONS "leak:libfontconfig.so\nleak:libdbus-1.so\n"
#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer finds this hook by its unmangled name, hence extern "C". GCC announces the
// sanitizer with a macro, Clang through __has_feature, so one definition is compiled at most.
extern "C" const char* __lsan_default_suppressions() { return TAVREL_LSAN_SUPPRESSIONS; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __lsan_default_suppressions() { return TAVREL_LSAN_SUPPRESSIONS; }
#endif
#endif
#undef TAVREL_LSAN_SUPPRESSIONS

namespace plat {
namespace {

// Counts coverage plus kEntryOverhead for each entry: a 16 px double-byte cell costs 256 + 96 =
// 352 bytes, so about 23,800 of them fit.
constexpr size_t kCacheBytes = 8u << 20;
constexpr size_t kEntryOverhead = 96;  // list node, map node, vector header

// Runs before a render can fail, so that a false result still leaves a blank cell of the right
// size. A px of 0 or less gives a 0 x 0 cell.
void size_cell(int px, uint16_t code, GlyphCell& out) {
  out.width = glyph_cell_width(px, code);
  out.height = px > 0 ? px : 0;
  out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
}

// ---------------------------------------------------------------------------
// Box glyphs: exact, font-independent pixels for tests.

class BoxGlyphSource final : public GlyphSource {
 public:
  bool render(const FontKey& font, uint16_t code, GlyphCell& out) override {
    const int px = std::min(font.px, kMaxGlyphPx);
    size_cell(px, code, out);
    // U+FFFD is Unicode's replacement character; such a code gets neither a box nor an underline.
    if (px <= 0 || gbk::decode(code) == 0xFFFD) return false;
    if (code != ' ')
      for (int y = 1; y < out.height - 1; ++y)
        for (int x = 1; x < out.width - 1; ++x) out.coverage[size_t(y) * out.width + x] = 255;
    // A space is underlined too. The row exists because px is at least 1 here.
    if (font.underline)
      std::fill_n(out.coverage.begin() + size_t(out.height - 1) * out.width, out.width, 255);
    return true;
  }
  FontMetrics metrics(const FontKey& font) override {
    const int px = std::clamp(font.px, 0, kMaxGlyphPx);
    // The descent is the remainder, so rounding never breaks ascent + descent = px: 16 px gives
    // 12, 4 and an average width of 8.
    return {px, px * 4 / 5, px - px * 4 / 5, (px + 1) / 2};
  }
};

// ---------------------------------------------------------------------------
// FreeType over the face table, with one cache.

struct Family {
  bool usable = false;
  // The three pointers are borrowed from faces_, which owns the faces, and may be equal when
  // members share a file.
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;    // a real bold member, else null (emboldened)
  FT_Face italic = nullptr;  // a real italic member, else null (sheared)
};

// Holds all that changes the pixels. It uses the family index, not the face name, so names that
// resolve to one family share entries.
struct CacheKey {
  int family;
  int px;
  bool bold, italic, underline;
  uint16_t code;
  bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
  size_t operator()(const CacheKey& k) const {
    // The code takes bits 0-15, the styles 16-18, px starts at 24 and the family at 40. With px at
    // most 300 the fields do not overlap; the steps below then mix the high bits into the low
    // ones.
    uint64_t v = uint64_t(uint32_t(k.family)) << 40 ^ uint64_t(uint32_t(k.px)) << 24 ^
                 uint64_t(k.bold) << 18 ^ uint64_t(k.italic) << 17 ^ uint64_t(k.underline) << 16 ^
                 k.code;
    v ^= v >> 29;
    v *= 0xBF58476D1CE4E5B9ull;
    return size_t(v ^ (v >> 32));
  }
};

struct CacheEntry {
  CacheKey key;
  bool has_glyph;
  std::vector<uint8_t> coverage;
};

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  ~FreeTypeGlyphSource() override {
    // Faces go first: FT_Done_FreeType also destroys the library's faces, so releasing them
    // afterwards would touch freed memory.
    for (auto& [file, face] : faces_) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
  }

  bool render(const FontKey& font, uint16_t code, GlyphCell& out) override {
    const int px = std::min(font.px, kMaxGlyphPx);
    size_cell(px, code, out);
    if (px <= 0) return false;
    std::lock_guard lock(mutex_);
    const int family = family_of(font.face);
    if (family < 0) return false;
    // Built from the capped px, so requests for 400 and 300 px share one entry.
    const CacheKey key{family, px, font.weight >= 600, font.italic, font.underline, code};
    if (auto it = index_.find(key); it != index_.end()) {
      // splice moves the node without invalidating its iterator, so index_ needs no update.
      lru_.splice(lru_.begin(), lru_, it->second);
      out.coverage.assign(it->second->coverage.begin(), it->second->coverage.end());
      return it->second->has_glyph;
    }
    const bool has_glyph = rasterise(families_[family], key, out);
    remember(key, has_glyph, out.coverage);
    return has_glyph;
  }

  FontMetrics metrics(const FontKey& font) override {
    const int px = std::clamp(font.px, 0, kMaxGlyphPx);
    FontMetrics m{px, px * 4 / 5, px - px * 4 / 5, (px + 1) / 2};
    if (px == 0) return m;
    std::lock_guard lock(mutex_);
    const int family = family_of(font.face);
    if (family < 0) return m;
    // Same function and same regular face as in rasterise, so the reported ascent is the row the
    // glyphs really stand on, bold and italic included.
    m.ascent = baseline_row(families_[family].regular, px);
    m.descent = px - m.ascent;
    return m;
  }

 private:
  // Index into families_, or -1 when no installed file draws the face (said
  // once per face).
  int family_of(const std::string& face) {
    // A stored -1 counts as an answer too, which keeps a missing face from being searched for and
    // logged again.
    if (auto it = face_index_.find(face); it != face_index_.end()) return it->second;
    int index = -1;
    if (library_ || FT_Init_FreeType(&library_) == 0) {
      FontChoice choice = find_font(face);
      // With only a bold file, both members become the same face, and a bold request draws it
      // without emboldening it further.
      if (choice.regular.path.empty()) choice.regular = choice.bold;
      if (auto it = family_index_.find(choice.family); it != family_index_.end()) {
        index = it->second;
      } else {
        Family f;
        f.regular = open(choice.regular);
        f.bold = open(choice.bold);
        f.italic = open(choice.italic);
        f.usable = f.regular != nullptr;
        if (f.usable) {
          index = int(families_.size());
          families_.push_back(f);
          family_index_[choice.family] = index;
        }
      }
    }
    if (index < 0)
      log_line("fonts: no installed font file draws the face \"%s\"", gbk::to_utf8(face).c_str());
    face_index_[face] = index;
    return index;
  }

  FT_Face open(const FontFile& file) {
    if (file.path.empty()) return nullptr;
    const auto key = std::make_pair(file.path, file.index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0) return nullptr;
    // Lookups pass Unicode code points from gbk::decode, so the Unicode charmap has to be the
    // active one.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces_[key] = face;
    return face;
  }

  // The baseline's row in a cell of px rows: the face's ascent share.  The
  // typographic ascent and descent span the em in these Chinese faces, so
  // ideographs drawn at an em of px fill the cell; the line metrics (hhea)
  // are taller and would push them out of its top.
  static int baseline_row(FT_Face face, int px) {
    long asc = face->ascender, desc = -long(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets version 0xFFFF when the font has no OS/2 table.
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0 &&
        os2->sTypoAscender - os2->sTypoDescender > 0) {
      asc = os2->sTypoAscender;
      desc = -long(os2->sTypoDescender);
    }
    if (asc <= 0 || asc + desc <= 0) return px * 4 / 5;
    // Rounds px * asc / (asc + desc) to the nearest row: asc 880, desc 120 and px 20 give 36200 /
    // 2000, so row 18 for 17.6.
    return int((2 * px * asc + (asc + desc)) / (2 * (asc + desc)));
  }

  // Expects the lock held, px above 0 and a zeroed cell of the key's size. Each false return comes
  // before the first write, so the cell is then still blank.
  bool rasterise(const Family& family, const CacheKey& key, GlyphCell& out) {
    const char32_t ch = gbk::decode(key.code);
    if (ch == 0xFFFD) return false;
    FT_Face face = family.regular;
    bool embolden = false, shear = false;
    // Bold takes precedence: bold italic uses the bold face, or the emboldened regular one, and
    // shears it, even if an italic member exists.
    if (key.bold) {
      if (family.bold) face = family.bold;
      else embolden = true;
    }
    if (key.italic) {
      if (family.italic && !key.bold) face = family.italic;
      else shear = true;
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(key.px)) != 0) return false;
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    // Index 0 is the font's missing-glyph shape, which must not be drawn as the character.
    if (index == 0) return false;
    // Embedded bitmap strikes only for upright regular text.
    const FT_Int32 flags = (embolden || shear) ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT;
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // The strength is in 1/64 pixel: 24 px gives 64, one full pixel. Outline changes must
      // precede FT_Render_Glyph, which replaces the outline with a bitmap.
      if (embolden) FT_Outline_Embolden(&slot->outline, FT_Pos(key.px) * 64 / 24);
      if (shear) {
        FT_Matrix m{0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y
        FT_Outline_Transform(&slot->outline, &m);
      }
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
      return false;

    const int baseline = baseline_row(family.regular, key.px);
    const FT_Bitmap& bm = slot->bitmap;
    // bitmap_top counts upwards from the baseline: baseline 18 and bitmap_top 15 put the first
    // bitmap row at cell row 3. Ink outside the cell is cut off below.
    const int top = baseline - slot->bitmap_top, left = slot->bitmap_left;
    for (int r = 0; r < int(bm.rows); ++r) {
      const int y = top + r;
      if (y < 0 || y >= out.height) continue;
      // A negative pitch means the rows are stored bottom up, so the top row is the last in the
      // buffer.
      const uint8_t* row = bm.pitch >= 0 ? bm.buffer + size_t(r) * bm.pitch
                                         : bm.buffer + (int(bm.rows) - 1 - r) * -bm.pitch;
      for (int c = 0; c < int(bm.width); ++c) {
        const int x = left + c;
        if (x < 0 || x >= out.width) continue;
        uint8_t v = 0;
        // Grey levels other than 256 are stretched to 0..255: level 8 of 17 becomes 8 * 255 / 16 =
        // 127. Mono rows hold the leftmost pixel in the highest bit, so column 10 is bit 5 of byte
        // 1.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          v = bm.num_grays > 1 && bm.num_grays != 256 ? uint8_t(row[c] * 255 / (bm.num_grays - 1))
                                                       : row[c];
        else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          v = (row[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
        out.coverage[size_t(y) * out.width + x] = v;
      }
    }
    if (key.underline) draw_underline(family.regular, key.px, baseline, out);
    return true;
  }

  // The face's underline, at least 1 px thick, across the whole cell.
  static void draw_underline(FT_Face face, int px, int baseline, GlyphCell& out) {
    double position = -0.1 * px, thickness = px / 20.0;
    if (face->units_per_EM > 0 && face->underline_thickness > 0) {
      const double scale = double(px) / face->units_per_EM;
      position = face->underline_position * scale;
      thickness = face->underline_thickness * scale;
    }
    const int rows = std::clamp(int(std::lround(thickness)), 1, out.height);
    // The position is the stroke's centre, negative below the baseline. With the fallback values
    // at 20 px and baseline 18, the result is 19.5, rounded to 20, and the clamp moves it to 19,
    // the last row.
    int first = int(std::lround(baseline - position - rows / 2.0));
    first = std::clamp(first, 0, out.height - rows);
    std::fill(out.coverage.begin() + size_t(first) * out.width,
              out.coverage.begin() + size_t(first + rows) * out.width, uint8_t(255));
  }

  void remember(const CacheKey& key, bool has_glyph, const std::vector<uint8_t>& coverage) {
    // Only for a key not in index_, as after a miss under the same lock; a duplicate would leave a
    // node that index_ no longer points to.
    lru_.push_front(CacheEntry{key, has_glyph, coverage});
    index_[key] = lru_.begin();
    bytes_ += coverage.size() + kEntryOverhead;
    while (bytes_ > kCacheBytes && lru_.size() > 1) {
      const CacheEntry& last = lru_.back();
      bytes_ -= last.coverage.size() + kEntryOverhead;
      // The key is read from the node itself, so the erase must come before pop_back.
      index_.erase(last.key);
      lru_.pop_back();
    }
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  // Only grows: face_index_, family_index_ and the cache keys hold positions in it.
  std::vector<Family> families_;
  std::unordered_map<std::string, int> family_index_;  // by fontconfig family
  std::unordered_map<std::string, int> face_index_;    // by the face asked
  std::list<CacheEntry> lru_;                          // most recently used first
  std::unordered_map<CacheKey, std::list<CacheEntry>::iterator, CacheKeyHash> index_;
  size_t bytes_ = 0;
};

FreeTypeGlyphSource& real_source() {
  static FreeTypeGlyphSource source;
  return source;
}

BoxGlyphSource g_box_source;
std::atomic<GlyphSource*> g_source{nullptr};

}  // namespace

GlyphSource& glyphs() {
  GlyphSource* s = g_source.load(std::memory_order_acquire);
  return s ? *s : real_source();
}

void use_box_glyphs_for_test() { g_source.store(&g_box_source, std::memory_order_release); }

bool box_glyphs_for_test() { return g_source.load(std::memory_order_acquire) == &g_box_source; }

namespace detail {
// Only the choice is reset; the FreeType source keeps its faces and cache.
void reset_glyphs() { g_source.store(nullptr, std::memory_order_release); }
}  // namespace detail

}  // namespace plat
