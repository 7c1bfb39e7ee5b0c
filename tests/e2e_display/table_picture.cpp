/*
 * Turns pixels of a card table on the screen into facts a test can check, judging them by the skin
 * painter's own output. SkinColours paints the skin's rows once and keeps palettes and picture
 * frames; ReadTable takes a captured Screen with these, finds the plates and, only if they sit as
 * four seats should, measures felt, hand and played cards between them. The frame searches look
 * for whole pictures instead of colours. Both ways allow for the same slight darkening on screen:
 * palettes are widened beforehand, frames are compared with a tolerance. Palette look-ups compare
 * whole values, so Screen pixels need a clear top byte.
 */
#include "tests/e2e_display/table_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "platform/deadline.h"
#include "tests/display/x_screen.h"
#include "tests/support/headless_platform.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/table_skin/skin_manifest.h"
#include "tools/table_skin/skin_painter.h"

namespace test {

// The result always has the size asked for. Places outside the screen stay 0: with left = -10,
// columns 0 to 9 are black. A whole-screen read of unexpected size also gives an all-black area,
// so black alone doesn't tell the two cases apart.
Screen ReadXArea(int screen_width, int screen_height, int left, int top, int width, int height) {
  Screen out{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
  const std::vector<uint32_t> all = ReadXScreen(screen_width, screen_height);
  if (all.size() != size_t(screen_width) * size_t(screen_height)) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx >= 0 && sy >= 0 && sx < screen_width && sy < screen_height)
        out.rgb[size_t(y) * size_t(width) + size_t(x)] =
            all[size_t(sy) * size_t(screen_width) + size_t(sx)];
    }
  return out;
}

Screen HeadlessScreen(plat::Hwnd w) {
  Screen out;
  const std::optional<plat::ScreenBuffer> buffer = plat::screen_buffer(w);
  // With no buffer, or one that isn't 32 bits deep, the caller gets a Screen without pixels.
  if (!buffer || buffer->depth != 32) return out;
  out.width = buffer->width;
  out.height = buffer->height;
  out.rgb.resize(size_t(out.width) * size_t(out.height));
  for (size_t i = 0; i < out.rgb.size(); ++i) {
    uint32_t p;
    // Pixel i is taken from byte i * 4, so rows must follow each other without padding. Copying
    // the bytes avoids reading them through a pointer of another type.
    std::memcpy(&p, &buffer->bytes[i * 4], 4);
    // The top byte is dropped because palette entries have none; with it set, no look-up would
    // match.
    out.rgb[i] = p & 0xFFFFFF;
  }
  return out;
}

// Two reads in a row with equal pixels count as still. If the bound passes first, the last read
// comes back just the same, so a result is no proof that the screen settled. The bound starts
// after the first read, and `between` may be empty.
Screen StillScreen(const std::function<Screen()>& read, uint32_t bound_ms,
                   const std::function<void()>& between) {
  Screen last = read();
  const plat::Deadline deadline(bound_ms);
  while (!deadline.passed()) {
    if (between) between();
    Screen again = read();
    if (again.rgb == last.rgb) return again;
    last = std::move(again);
  }
  return last;
}

std::string KeepScreenshot(const std::string& name, const Screen& screen) {
  std::vector<uint32_t> bgra;
  bgra.reserve(screen.rgb.size());
  // Screen pixels carry no alpha, so it is set to opaque here.
  for (uint32_t p : screen.rgb) bgra.push_back(0xFF000000u | p);
  const std::string path = "screenshots/" + name;
  write_text(path, "");  // makes the folder
  return WritePng(path, reinterpret_cast<const uint8_t*>(bgra.data()), screen.width,
                  screen.height)
             ? path
             : "";
}

namespace {

// Gives null for an unknown name, which callers must check. Otherwise the pointer refers to an
// element of the SkinPictures() list and is good only as long as that list lives.
const SkinRow* Row(std::string_view name) {
  for (const SkinRow& row : SkinPictures())
    if (name == row.name) return &row;
  return nullptr;
}

// The engine puts an opaque pixel of a picture with per-pixel alpha down at
// 254/256 of its weight, so each channel may show up to two steps darker.
constexpr int kBlendLoss = 2;

// The tolerance goes one way only: a painted channel of 200 accepts 198 to 200 on the screen, but
// neither 197 nor 201. The top byte of both values is ignored.
bool Shows(uint32_t screen, uint32_t painted) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int s = int((screen >> shift) & 0xFF), p = int((painted >> shift) & 0xFF);
    if (s > p || s + kBlendLoss < p) return false;
  }
  return true;
}

// The colours of every opaque pixel of every frame of `bitmap`, as the
// engine may show them.
void AddColours(const SkinBitmap& bitmap, Palette& palette) {
  // Distinct colours are gathered first, as each one then adds up to 27 entries (three steps in
  // each of three channels).
  Palette painted;
  for (uint32_t p : bitmap.pixels)
    if ((p >> 24) == 0xFF) painted.insert(p & 0xFFFFFF);
  for (uint32_t p : painted) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    // Stopping at the channel's own value keeps it from going below zero, which would spill into
    // the other channels. A red of 1 adds only 1 and 0.
    for (int dr = 0; dr <= std::min(r, kBlendLoss); ++dr)
      for (int dg = 0; dg <= std::min(g, kBlendLoss); ++dg)
        for (int db = 0; db <= std::min(b, kBlendLoss); ++db)
          palette.insert(uint32_t(r - dr) << 16 | uint32_t(g - dg) << 8 | uint32_t(b - db));
  }
}

// Works on palettes that are already widened, so a shade drops out even if only its darkened form
// occurs in one of the others. What remains points to `from` alone.
Palette Without(const Palette& from, std::initializer_list<const Palette*> others) {
  Palette out;
  for (uint32_t c : from)
    if (std::none_of(others.begin(), others.end(), [c](const Palette* p) { return p->count(c); }))
      out.insert(c);
  return out;
}

// The box is cut to the screen, with right and bottom exclusive; a box wholly outside counts 0.
int Count(const Screen& screen, const Box& box, const Palette& palette) {
  int n = 0;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, screen.height); ++y)
    for (int x = std::max(box.left, 0); x < std::min(box.right, screen.width); ++x)
      n += palette.count(screen.at(x, y)) != 0;
  return n;
}

// Areas of `palette`'s colours inside `region`, joined by their edges.
struct Area {
  // Right and bottom are exclusive: a lone pixel at (5,7) has the box {5,7,6,8}.
  Box box;
  int pixels = 0;
};
// A flood fill from each unclaimed matching pixel, in row order. The region is a hard border: an
// area that reaches across it is measured by its inner part only.
std::vector<Area> FindAreas(const Screen& screen, const Box& region, const Palette& palette) {
  const Box r{std::max(region.left, 0), std::max(region.top, 0),
              std::min(region.right, screen.width), std::min(region.bottom, screen.height)};
  std::vector<Area> out;
  if (r.width() <= 0 || r.height() <= 0) return out;
  std::vector<uint8_t> seen(size_t(r.width()) * size_t(r.height()), 0);
  // This test also claims: a pixel for which it returns true is marked and gives false from then
  // on. So each pixel goes on the stack once at most and is counted once. The bounds must be
  // checked before `seen` is indexed.
  const auto in = [&](int x, int y) {
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return false;
    uint8_t& s = seen[size_t(y - r.top) * size_t(r.width()) + size_t(x - r.left)];
    if (s || !palette.count(screen.at(x, y))) return false;
    s = 1;
    return true;
  };
  // An explicit stack, as an area can cover the whole screen and recursion could go as deep as its
  // pixel count.
  std::vector<std::pair<int, int>> stack;
  for (int y0 = r.top; y0 < r.bottom; ++y0)
    for (int x0 = r.left; x0 < r.right; ++x0) {
      if (!in(x0, y0)) continue;
      // The count starts at 0 because the first pixel is counted when it is popped, like the
      // others.
      Area a{Box{x0, y0, x0 + 1, y0 + 1}, 0};
      stack.assign(1, {x0, y0});
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++a.pixels;
        a.box = Box{std::min(a.box.left, x), std::min(a.box.top, y),
                    std::max(a.box.right, x + 1), std::max(a.box.bottom, y + 1)};
        if (in(x - 1, y)) stack.push_back({x - 1, y});
        if (in(x + 1, y)) stack.push_back({x + 1, y});
        if (in(x, y - 1)) stack.push_back({x, y - 1});
        if (in(x, y + 1)) stack.push_back({x, y + 1});
      }
      out.push_back(a);
    }
  return out;
}

// Areas of the plate's colours whose bounds have a plate's size lying or
// standing (the captions inside are not its colours, the rim around them
// is).  Two plates end to end are one area of twice the length.
std::vector<Box> FindPlates(const Screen& screen, const Palette& plate, int w, int h) {
  const auto fits = [](int got, int want) { return got >= want - 4 && got <= want + 4; };
  std::vector<Box> out;
  for (const Area& a : FindAreas(screen, Box{0, 0, screen.width, screen.height}, plate)) {
    const Box& box = a.box;
    // For a plate of 100x30, an area of 203x31 at left 10 fits n = 2 (196 to 204) and is cut into
    // 10..111 and 111..213. Multiplying before dividing makes the halves meet without losing the
    // odd pixel.
    for (int n = 1; n <= 2; ++n) {
      if (fits(box.width(), n * w) && fits(box.height(), h)) {
        for (int i = 0; i < n; ++i)
          out.push_back(Box{box.left + i * box.width() / n, box.top,
                            box.left + (i + 1) * box.width() / n, box.bottom});
      } else if (fits(box.width(), h) && fits(box.height(), n * w)) {
        for (int i = 0; i < n; ++i)
          out.push_back(Box{box.left, box.top + i * box.height() / n, box.right,
                            box.top + (i + 1) * box.height() / n});
      }
    }
  }
  return out;
}

// Whole card faces: areas of the faces' paper at least the smallest card's
// size, mostly paper, with a face's ink inside and no back's colour (the
// edges of a stack of backs show paper too; a card under another shows only
// a strip).
int CountCardFaces(const Screen& screen, const Box& region, const SkinColours& skin) {
  // The cheap size tests come first, so the two palette counts run only for areas big enough to be
  // a card. Faces whose paper touches form one area and count as one.
  int n = 0;
  for (const Area& a : FindAreas(screen, region, skin.paper))
    n += a.box.width() >= skin.card_width && a.box.height() >= skin.card_height &&
         a.pixels * 2 >= a.box.width() * a.box.height() &&
         Count(screen, a.box, skin.face_only) >= 50 && Count(screen, a.box, skin.back_only) == 0;
  return n;
}

}  // namespace

SkinColours::SkinColours() {
  HeadlessPlatform platform;  // the painter's captions need the platform's fonts
  // Declared after the platform, so it is destroyed before it.
  SkinPainter painter;
  Palette faces, backs;
  for (const SkinRow& row : SkinPictures()) {
    const std::string_view name = row.name;
    // rfind with position 0 is a prefix test; other rows of this kind are passed over.
    if (row.kind == SkinKind::card_faces && name.rfind("牌正面", 0) == 0) {
      const SkinBitmap bitmap = painter.Paint(row);
      AddColours(bitmap, faces);
      // The paper: each row's most common colour (the face's plate is a
      // vertical gradient, the same on every face; ink covers less of a row
      // than the paper).
      for (size_t y = 0; y < size_t(bitmap.height); ++y) {
        // Counts full values including alpha, in the first frame only.
        std::map<uint32_t, int> counts;
        for (size_t x = 0; x < size_t(bitmap.width); ++x)
          ++counts[bitmap.pixels[y * size_t(bitmap.width) + x]];
        const auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
          return a.second < b.second;
        });
        // Wrapped as a one-pixel bitmap to get the same widening as the other colours. If the most
        // common value isn't fully opaque, AddColours skips it and this row adds no paper.
        AddColours(SkinBitmap{1, 1, 1, {most->first}}, paper);
      }
      // A width of 0 means no card yet. The height comes from the same row as the smallest width;
      // it isn't a minimum of its own.
      if (card_width == 0 || row.width < card_width) {
        card_width = row.width;
        card_height = row.height;
      }
    }
    if (row.kind == SkinKind::card_back) AddColours(painter.Paint(row), backs);
  }
  if (const SkinRow* row = Row("TablePatten")) AddColours(painter.Paint(*row), felt);
  if (const SkinRow* row = Row("PlayerBoardSmall")) {
    AddColours(painter.Paint(*row), plate);
    plate_width = row->width;
    plate_height = row->height;
  }
  // These differences need all four palettes complete, so they come after the loop and after felt
  // and plate.
  face_only = Without(faces, {&backs, &plate, &felt});
  back_only = Without(backs, {&faces, &plate, &felt});
  for (const char* name : {"btn_StartGame", "放大版_开始按钮"}) {
    const SkinRow* row = Row(name);
    if (!row) continue;
    const SkinBitmap bitmap = painter.Paint(*row);
    SkinFrame frame{bitmap.width, bitmap.height, {}};
    // Takes only the first frame of each start button, while add_frames below takes every frame.
    frame.bgra.assign(bitmap.pixels.begin(),
                      bitmap.pixels.begin() + ptrdiff_t(bitmap.width) * bitmap.height);
    start_buttons.push_back(std::move(frame));
  }
  // Frames lie one after another in the pixels: at 10x20 a frame has 200 pixels, and frame 2 is
  // 400 up to 600. A missing row adds nothing.
  const auto add_frames = [&painter](const char* name, std::vector<SkinFrame>& out) {
    const SkinRow* row = Row(name);
    if (!row) return;
    const SkinBitmap bitmap = painter.Paint(*row);
    const ptrdiff_t size = ptrdiff_t(bitmap.width) * bitmap.height;
    for (int i = 0; i < bitmap.frames; ++i) {
      SkinFrame frame{bitmap.width, bitmap.height, {}};
      frame.bgra.assign(bitmap.pixels.begin() + size * i, bitmap.pixels.begin() + size * (i + 1));
      out.push_back(std::move(frame));
    }
  };
  add_frames("btn_还贡小", return_buttons);
  add_frames("结果框确定", result_ok);
  add_frames("选择_是", question_buttons);
  add_frames("选择_否", question_buttons);
  add_frames("digiti_Clock", clock_digits);
  add_frames("放大版_时钟数字", clock_digits);
  add_frames("放大版_word_zhang", count_words);
  add_frames("word_zhang", count_words);
}

namespace {

// The frame's opaque pixels as {offset on the screen, colour}, the middle
// one first (it rules out most places at once).
std::vector<std::pair<int, uint32_t>> OpaquePixels(const Screen& screen, const SkinFrame& frame) {
  // Offsets are built with the screen's width, so the list fits only screens of that width: at 800
  // wide, pixel (3,2) is 1603.
  std::vector<std::pair<int, uint32_t>> opaque;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.bgra[size_t(y) * size_t(frame.width) + size_t(x)];
      if ((p >> 24) == 0xFF) opaque.push_back({y * screen.width + x, p & 0xFFFFFF});
    }
  if (!opaque.empty()) std::swap(opaque[0], opaque[opaque.size() / 2]);
  return opaque;
}

}  // namespace

std::vector<Box> FindFrames(const Screen& screen, const SkinFrame& frame, const Box& area) {
  std::vector<Box> found;
  const auto opaque = OpaquePixels(screen, frame);
  // Without this, all_of over an empty list would be true and a frame with no opaque pixel would
  // match everywhere.
  if (opaque.empty()) return found;
  const int top = std::max(area.top, 0), left = std::max(area.left, 0);
  const int bottom = std::min(area.bottom, screen.height), right = std::min(area.right, screen.width);
  // The whole frame must fit inside the clipped area, which also keeps every offset from `at`
  // within the screen.
  for (int y = top; y + frame.height <= bottom; ++y)
    for (int x = left; x + frame.width <= right; ++x) {
      const uint32_t* at = &screen.rgb[size_t(y) * size_t(screen.width) + size_t(x)];
      if (std::all_of(opaque.begin(), opaque.end(),
                      [at](const auto& o) { return Shows(at[o.first], o.second); }))
        found.push_back(Box{x, y, x + frame.width, y + frame.height});
    }
  return found;
}

// The order of `frames` decides: the first frame found anywhere wins, even if a later one matches
// higher up. Within a frame it is the topmost place, then the leftmost.
std::optional<Box> FindAnyFrame(const Screen& screen, const std::vector<SkinFrame>& frames,
                                const Box& area) {
  for (const SkinFrame& frame : frames) {
    const std::vector<Box> found = FindFrames(screen, frame, area);
    if (!found.empty()) return found.front();
  }
  return std::nullopt;
}

// Digits come out grouped by frame, not from left to right.
std::vector<Box> FindClockDigits(const Screen& screen, const SkinColours& skin, const Box& area) {
  std::vector<Box> digits;
  for (const SkinFrame& frame : skin.clock_digits)
    for (const Box& b : FindFrames(screen, frame, area)) {
      // A count's 张 stands right after its (one or two) digits.
      const Box after{b.right, b.top - 8, b.right + 2 * b.width() + 40, b.bottom + 8};
      if (!FindAnyFrame(screen, skin.count_words, after)) digits.push_back(b);
    }
  return digits;
}

// Searches the whole screen and stops at the first match in row order, where FindFrames collects
// them all.
std::optional<Box> FindFrame(const Screen& screen, const SkinFrame& frame) {
  std::vector<std::pair<int, uint32_t>> opaque;  // offset in the frame, colour
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.bgra[size_t(y) * size_t(frame.width) + size_t(x)];
      if ((p >> 24) == 0xFF) opaque.push_back({y * screen.width + x, p & 0xFFFFFF});
    }
  if (opaque.empty()) return std::nullopt;
  // The middle pixel first: it rules out most places at once.
  std::swap(opaque[0], opaque[opaque.size() / 2]);
  for (int y = 0; y + frame.height <= screen.height; ++y)
    for (int x = 0; x + frame.width <= screen.width; ++x) {
      const uint32_t* at = &screen.rgb[size_t(y) * size_t(screen.width) + size_t(x)];
      if (std::all_of(opaque.begin(), opaque.end(),
                      [at](const auto& o) { return Shows(at[o.first], o.second); }))
        return Box{x, y, x + frame.width, y + frame.height};
    }
  return std::nullopt;
}

TableReading ReadTable(const Screen& screen, const SkinColours& skin) {
  TableReading r;
  r.plates = FindPlates(screen, skin.plate, skin.plate_width, skin.plate_height);
  std::vector<Box> lying, standing;
  for (const Box& b : r.plates) (b.width() > b.height() ? lying : standing).push_back(b);
  // On this early return only `plates` is filled; the other fields keep their initial values.
  if (lying.size() != 2 || standing.size() != 4) return r;
  std::sort(lying.begin(), lying.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
  // After sorting, 0 and 1 are meant as the left pair and 2 and 3 as the right, each from top to
  // bottom; the seat test below relies on these indexes.
  std::sort(standing.begin(), standing.end(),
            [](const Box& a, const Box& b) { return a.left != b.left ? a.left < b.left : a.top < b.top; });
  const Box& top = lying[0];
  const Box& bottom = lying[1];
  const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
  r.seats = near(top.cx(), bottom.cx()) && bottom.top > top.bottom &&
            // two on the left and two on the right, each pair one above the other
            standing[1].right <= top.left && standing[2].left >= top.right &&
            near(standing[0].cx(), standing[1].cx()) && near(standing[2].cx(), standing[3].cx()) &&
            standing[0].bottom <= standing[1].top && standing[2].bottom <= standing[3].top;
  if (!r.seats) return r;

  // The space between the inner edges of the plates, so no plate's own pixels count towards the
  // felt share.
  r.table = Box{std::max(standing[0].right, standing[1].right), top.bottom,
                std::min(standing[2].left, standing[3].left), bottom.top};
  const int area = r.table.width() * r.table.height();
  r.felt_share = area > 0 ? double(Count(screen, r.table, skin.felt)) / area : 0;
  // The other hands lie along their plates.
  constexpr int kHandDepth = 60;
  // The own hand stands on the bottom plate, clear of the side hands (which
  // reach this low in a low window); the cards played lie above it.
  constexpr int kSideHandDepth = 100;
  // With a table from x = 50 to 750 and the bottom plate at y = 500, the hand is looked for in
  // 150..650 by 370..500. Its top is also the lower edge of `played`, so the own hand isn't taken
  // for played cards.
  const Box hand{r.table.left + kSideHandDepth, bottom.top - 130, r.table.right - kSideHandDepth,
                 bottom.top};
  const Box played{r.table.left + kHandDepth, r.table.top + kHandDepth,
                   r.table.right - kHandDepth, hand.top};
  // The exclusive palettes keep felt, plate and the other side of the cards out of both counts.
  r.hand_faces = Count(screen, hand, skin.face_only);
  r.hand_backs = Count(screen, hand, skin.back_only);
  r.played_cards = CountCardFaces(screen, played, skin);
  return r;
}

// When the seats are wrong, the figures after them were not measured and are just the initial
// values.
std::string TableReading::Describe() const {
  std::string out = std::to_string(plates.size()) + " plates:";
  for (const Box& b : plates) {
    // Four ints of up to 11 characters and nine fixed ones make 53, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, " %dx%d at (%d,%d)", b.width(), b.height(), b.left, b.top);
    out += text;
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "; seats %s; table (%d,%d)-(%d,%d), felt %.2f; own hand: %d face and %d back "
                "pixels; %d whole card faces played",
                seats ? "right" : "wrong", table.left, table.top, table.right, table.bottom,
                felt_share, hand_faces, hand_backs, played_cards);
  return out + text;
}

}  // namespace test
