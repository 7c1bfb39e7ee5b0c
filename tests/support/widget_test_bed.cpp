/*
 * Drives an engine in its host window step by step and reads back what it did. Time passes through
 * Tick, which lets 5 ms go by and pumps the message loop once; Frames, RunFor and the input calls
 * are built on it. Pictures and sounds are written as packs in memory and loaded through the root
 * view. Sounds and cursors are read from the platform's journal, with running counts that mark how
 * much of it earlier calls have returned.
 */
#include "tests/support/widget_test_bed.h"

#include <algorithm>
#include <utility>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "engine/render/gdi_paint_module.h"
#include "engine/render/music_module.h"
#include "platform/glyph_source.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/clock.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_writer.h"

namespace test {

namespace {

// A COLORREF has red in its low byte: 0x0000C0 gives {0xC0, 0, 0}.
plat::Rgb RgbOf(uint32_t colour) {
  return {uint8_t(colour & 0xFF), uint8_t(colour >> 8 & 0xFF), uint8_t(colour >> 16 & 0xFF)};
}

}  // namespace

WidgetEngine::WidgetEngine(int width, int height, CViewObject* root)
    : width_(width), height_(height) {
  host_.Create("widgets", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, width, height}, 0);
  resources_ = new CResourceModule;
  root_ = root ? root : new CViewObject;
  host_.StartEngine(root_, resources_);
  GameCore& core = *host_.GetCore();
  objects_ = dynamic_cast<CObjectModule*>(core.GetModule(ORVALIS_MODULE_OBJECT));
  paint_ = dynamic_cast<CGdiPaintModule*>(core.GetModule(ORVALIS_MODULE_PAINT));
  music_ = dynamic_cast<CMusicModule*>(core.GetModule(ORVALIS_MODULE_MUSIC));
  input_ = dynamic_cast<CInputModule*>(core.GetModule(ORVALIS_MODULE_INPUT));
  const RECT view{0, 0, width, height};
  root_->SetViewRect(&view);
  if (paint_) paint_->ClearBackBuffer(0x000000);
  plat::pump();
}

WidgetEngine::~WidgetEngine() = default;

// The journal is cleared after the engine has started, so entries from its start-up do not reach
// TakeSounds or TakeCursors.
WidgetTestBed::WidgetTestBed(int width, int height, CViewObject* root)
    : WidgetEngine(width, height, root) {
  plat::use_box_glyphs_for_test();
  plat::Journal::clear();
}

void WidgetEngine::AdvanceTime(uint32_t ms) { plat::Clock::sleep_ms(ms); }

void WidgetEngine::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    AdvanceTime(5);
    plat::pump();
  }
}

void WidgetEngine::Frames(int count) { Tick(3 * count); }

// Rounds up to whole ticks: 12 ms becomes 3 ticks, 15 ms, and 0 stays 0.
void WidgetEngine::RunFor(uint32_t ms) { Tick(int((ms + 4) / 5)); }

void WidgetEngine::LoadPack(std::vector<uint8_t> pack) {
  // A list does not move its elements when one is added, so the pointer given out below stays
  // valid as later packs load.
  packs_.push_back(std::move(pack));
  root_->LoadPackMemory(packs_.back().data(), uint32_t(packs_.back().size()));
}

std::string SolidGif(int width, int height, const std::vector<uint32_t>& colours) {
  // GIF colour maps hold a power of two of entries.
  std::vector<plat::Rgb> palette;
  for (uint32_t c : colours) palette.push_back(RgbOf(c));
  // Starts at 2, so one colour gives 2 entries and five give 8; the added ones are black.
  size_t size = 2;
  while (size < palette.size()) size *= 2;
  palette.resize(size, plat::Rgb{});
  std::vector<GifFrame> frames;
  for (size_t i = 0; i < colours.size(); ++i) {
    GifFrame frame;
    frame.picture.width = uint32_t(width);
    frame.picture.height = uint32_t(height);
    frame.picture.indexes.assign(size_t(width) * size_t(height), uint8_t(i));
    frame.delay = 10;
    frames.push_back(std::move(frame));
  }
  const Bytes gif = write_gif(uint32_t(width), uint32_t(height), palette, frames);
  return std::string(gif.begin(), gif.end());
}

void WidgetEngine::AddPicture(std::string_view name, int width, int height,
                               const std::vector<uint32_t>& colours) {
  LoadPack(PackWriter().add(std::string(name) + ".imge", ".gif", SolidGif(width, height, colours))
               .build());
}

void WidgetEngine::AddButtonPicture(std::string_view name, int width, int height) {
  AddPicture(name, width, height, {std::begin(kFrameColours), std::end(kFrameColours)});
}

void WidgetEngine::AddSound(std::string_view name) {
  const uint32_t ms = next_sound_ms_;
  next_sound_ms_ += 10;
  ToneSpec tone;
  tone.rate = 8000;
  // 8000 samples a second is 8 a millisecond: the first sound, 100 ms, has 800 and the next, 110
  // ms, has 880.
  tone.frames = ms * 8;
  const std::vector<uint8_t> wav = make_wav(tone);
  LoadPack(PackWriter()
               .add(std::string(name) + ".sound", ".wav", std::string(wav.begin(), wav.end()))
               .build());
  sound_lengths_.emplace_back(ms, std::string(name));
}

ImageFrameRecord WidgetEngine::Picture(const char* name, int32_t frame) {
  return root_->LoadResource(name, frame);
}

void WidgetEngine::AfterInput() { Frames(2); }

void WidgetEngine::Inject(plat::MouseAction action, int x, int y) {
  plat::inject_mouse(window(), action, plat::Point{x, y});
  AfterInput();
}

void WidgetEngine::MouseMove(int x, int y) { Inject(plat::MouseAction::move, x, y); }

void WidgetEngine::MouseDown(int x, int y) { Inject(plat::MouseAction::press, x, y); }

void WidgetEngine::MouseUp(int x, int y) { Inject(plat::MouseAction::release, x, y); }

// MouseDown runs two frames (30 ms) before it returns, so the release comes as a later, separate
// input.
void WidgetEngine::Click(int x, int y) {
  MouseDown(x, y);
  MouseUp(x, y);
}

void WidgetEngine::KeyDown(uint16_t usage) {
  plat::inject_key(window(), usage, true);
  AfterInput();
}

void WidgetEngine::KeyUp(uint16_t usage) {
  plat::inject_key(window(), usage, false);
  AfterInput();
}

// Replays the whole journal on each call: a "create" entry ties a stream's handle to a name by its
// length in ms, and a "play" entry looks the handle up. With five plays in the journal and three
// returned before, the last two come back.
std::vector<std::string> WidgetEngine::TakeSounds() {
  std::vector<std::pair<int64_t, std::string>> streams;  // handle, name
  std::vector<std::string> played;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::sound)) {
    if (e.text == "create" && e.values.size() == 2) {
      for (const auto& [ms, name] : sound_lengths_)
        if (int64_t(ms) == e.values[1]) streams.emplace_back(e.values[0], name);
    } else if (e.text == "play" && !e.values.empty()) {
      // The search runs to the end, so when a handle was used again the latest stream gives the
      // name.
      std::string name = "?";
      for (const auto& [handle, known] : streams)
        if (handle == e.values[0]) name = known;
      played.push_back(name);
    }
  }
  // The min keeps the start inside the list if the journal was cleared and now holds fewer plays.
  std::vector<std::string> fresh(played.begin() + std::min(played.size(), sounds_taken_),
                                 played.end());
  sounds_taken_ = played.size();
  return fresh;
}

std::vector<plat::Cursor> WidgetEngine::TakeCursors() {
  std::vector<plat::Cursor> set;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::cursor))
    if (e.text == "set" && !e.values.empty()) set.push_back(plat::Cursor(e.values[0]));
  std::vector<plat::Cursor> fresh(set.begin() + std::min(set.size(), cursors_taken_), set.end());
  cursors_taken_ = set.size();
  return fresh;
}

uint32_t WidgetEngine::CanvasPixel(CCanvasObject* canvas, int x, int y) {
  return canvas ? canvas->GetPixelColour(x, y) : 0;
}

uint8_t WidgetEngine::CanvasAlpha(CCanvasObject* canvas, int x, int y) {
  return canvas ? canvas->GetPixelAlpha(x, y) : 0;
}

// Points outside the view give 0, as does a missing picture, so 0 alone does not prove that black
// was drawn.
uint32_t WidgetEngine::ScreenPixel(int x, int y) const {
  const uint32_t* picture = paint_->PresentBuffer();
  if (!picture || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint32_t p = picture[size_t(y) * width_ + x];  // B, G, R, A in memory
  // Swaps red and blue and drops alpha: 0xFF112233 becomes 0x332211.
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

std::vector<uint32_t> WidgetEngine::ScreenRgb() const {
  std::vector<uint32_t> out;
  const uint32_t* picture = paint_->PresentBuffer();
  if (!picture) return out;
  out.reserve(size_t(width_) * height_);
  // Cutting the top byte already leaves 0xRRGGBB, so red and blue are not swapped as in
  // ScreenPixel.
  for (size_t i = 0; i < size_t(width_) * height_; ++i) out.push_back(picture[i] & 0xFFFFFF);
  return out;
}

}  // namespace test
