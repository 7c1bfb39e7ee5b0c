// The table as the X server shows it, read against the default skin's own
// pictures: the skin tool paints them again here, and the screen's pixels
// are looked up among their exact colours.  The felt, the six name plates
// at their seats, the own hand's card faces and the cards played.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/screen.h"

namespace test {

// 0xRRGGBB pixels, rows top-down.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The `width` x `height` area at (`left`, `top`) of the X screen of
// $DISPLAY, which is `screen_width` x `screen_height`; what lies off the
// screen, or all of it when the screen cannot be read, is black.
Screen ReadXArea(int screen_width, int screen_height, int left, int top, int width, int height);

// The window `w` as the headless backend holds it (its 32-bit screen
// buffer); an empty screen when it has none of that depth.
Screen HeadlessScreen(plat::Hwnd w);

// What `read` gives once two readings in a row agree (the X server shows
// what the client sent), or the last reading when `bound_ms` passed first:
// a bound that only ends a failing run.  `between`, when given, runs before
// every further reading (the client's pending messages, say); without it
// nothing of the client runs meanwhile.
Screen StillScreen(const std::function<Screen()>& read, uint32_t bound_ms,
                   const std::function<void()>& between = nullptr);

// Kept as screenshots/<name> under the working folder for a person to look
// at; the path written, or "" when it could not be.
std::string KeepScreenshot(const std::string& name, const Screen& screen);

// Right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  int cx() const { return (left + right) / 2; }
  int cy() const { return (top + bottom) / 2; }
};

// One frame of a skin picture: blue, green, red, alpha from the low byte.
struct SkinFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> bgra;
};

using Palette = std::unordered_set<uint32_t>;

// The default skin's colours, painted by the skin tool's own painter.
struct SkinColours {
  SkinColours();
  Palette felt;        // the table's tile
  Palette plate;       // the name plate, all its frames
  Palette face_only;   // card faces' colours that no back, plate or felt has
  Palette back_only;   // card backs' colours that no face, plate or felt has
  Palette paper;       // the faces' paper
  int plate_width = 0, plate_height = 0;
  int card_width = 0, card_height = 0;  // the smallest card
  std::vector<SkinFrame> start_buttons;  // frame 0 of each size of the start button
  std::vector<SkinFrame> return_buttons;  // every frame of the 还贡 button
  std::vector<SkinFrame> result_ok;       // every frame of the result board's OK button
  std::vector<SkinFrame> question_buttons;  // the yes and no of the 宣点, 革命 and 要头 boards
  std::vector<SkinFrame> clock_digits;    // the turn clock's digits, both sizes
  std::vector<SkinFrame> count_words;     // the 张 after a hand's card count
};

// Where `frame` shows pixel for pixel (its opaque pixels), searched from the
// top; nullopt when nowhere.
std::optional<Box> FindFrame(const Screen& screen, const SkinFrame& frame);
// Every place within `area` where `frame` shows (places may overlap).
std::vector<Box> FindFrames(const Screen& screen, const SkinFrame& frame, const Box& area);
// Where any of `frames` shows within `area`; nullopt when none does.
std::optional<Box> FindAnyFrame(const Screen& screen, const std::vector<SkinFrame>& frames,
                                const Box& area);
// The turn clock's digits within `area`: the digits that no 张 follows (the
// hands' card counts share the clock's glyphs).
std::vector<Box> FindClockDigits(const Screen& screen, const SkinColours& skin, const Box& area);

// What one screenshot shows of the table.
struct TableReading {
  std::vector<Box> plates;  // plate-sized areas of the plate's colours
  bool seats = false;       // six plates: top and bottom centred, two on each side
  Box table;                // between the plates
  double felt_share = 0;    // of the table's pixels in the felt's colours
  int hand_faces = 0;       // face colours in the own hand's band, above the bottom plate
  int hand_backs = 0;
  int played_cards = 0;     // whole card faces elsewhere on the table
  std::string Describe() const;
};
TableReading ReadTable(const Screen& screen, const SkinColours& skin);

}  // namespace test
