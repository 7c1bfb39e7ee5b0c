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
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_writer.h"

namespace test {

namespace {

plat::Rgb RgbOf(uint32_t colour) {
  return {uint8_t(colour & 0xFF), uint8_t(colour >> 8 & 0xFF), uint8_t(colour >> 16 & 0xFF)};
}

}  // namespace

WidgetTestBed::WidgetTestBed(const BedOptions& options)
    : platform_(options.platform), width_(options.width), height_(options.height) {
  const int width = width_, height = height_;
  if (options.box_glyphs) plat::use_box_glyphs_for_test();
  core_.AttachWindow(0);
  resources_ = new CResourceModule;
  objects_ = new CObjectModule;
  paint_ = new CGdiPaintModule;
  music_ = new CMusicModule;
  input_ = new CInputModule;
  core_.LoadModule(resources_, 1, 0);
  core_.LoadModule(objects_, 1, 0);
  core_.LoadModule(paint_, 1, 0);
  core_.LoadModule(music_, 1, 0);
  core_.LoadModule(input_, 1, 0);
  // The view's top-left corner is the scene's origin, so view and scene
  // coordinates are one.
  objects_->MoveView(width / 2, height / 2);
  objects_->CenterView(width, height);
  paint_->SetViewSize(width, height);
  paint_->ClearBackBuffer(0x000000);
  root_ = new CViewObject;
  objects_->AddObject(root_, nullptr);
  const RECT view{0, 0, width, height};
  root_->SetViewRect(&view);
  plat::Journal::clear();
}

WidgetTestBed::~WidgetTestBed() { core_.UnloadAllModules(); }

void WidgetTestBed::Tick(int count) {
  for (int i = 0; i < count; ++i) {
    platform_.clock().advance(5);
    core_.Tick();
  }
}

void WidgetTestBed::Frames(int count) { Tick(3 * count); }

void WidgetTestBed::RunFor(uint32_t ms) { Tick(int((ms + 4) / 5)); }

void WidgetTestBed::LoadPack(std::vector<uint8_t> pack) {
  packs_.push_back(std::move(pack));
  root_->LoadPackMemory(packs_.back().data(), uint32_t(packs_.back().size()));
}

void WidgetTestBed::AddPicture(std::string_view name, int width, int height,
                               const std::vector<uint32_t>& colours) {
  // GIF colour maps hold a power of two of entries.
  std::vector<plat::Rgb> palette;
  for (uint32_t c : colours) palette.push_back(RgbOf(c));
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
  LoadPack(PackWriter()
               .add(std::string(name) + ".imge", ".gif", std::string(gif.begin(), gif.end()))
               .build());
}

void WidgetTestBed::AddButtonPicture(std::string_view name, int width, int height) {
  AddPicture(name, width, height, {std::begin(kFrameColours), std::end(kFrameColours)});
}

void WidgetTestBed::AddSound(std::string_view name) {
  const uint32_t ms = next_sound_ms_;
  next_sound_ms_ += 10;
  ToneSpec tone;
  tone.rate = 8000;
  tone.frames = ms * 8;
  const std::vector<uint8_t> wav = make_wav(tone);
  LoadPack(PackWriter()
               .add(std::string(name) + ".sound", ".wav", std::string(wav.begin(), wav.end()))
               .build());
  sound_lengths_.emplace_back(ms, std::string(name));
}

ImageFrameRecord WidgetTestBed::Picture(const char* name, int32_t frame) {
  return root_->LoadResource(name, frame);
}

void WidgetTestBed::AfterInput() { Frames(2); }

void WidgetTestBed::MouseMove(int x, int y) {
  input_->OnMouseMove(x, y, 0);
  AfterInput();
}

void WidgetTestBed::MouseDown(int x, int y) {
  input_->OnLButtonDown(x, y, 1);
  AfterInput();
}

void WidgetTestBed::MouseUp(int x, int y) {
  input_->OnLButtonUp(x, y, 0);
  AfterInput();
}

void WidgetTestBed::Click(int x, int y) {
  MouseDown(x, y);
  MouseUp(x, y);
}

void WidgetTestBed::KeyDown(uint32_t vk) {
  input_->OnKeyDown(vk, 1, 0);
  AfterInput();
}

void WidgetTestBed::KeyUp(uint32_t vk) {
  input_->OnKeyUp(vk, 1, 0xC0000000u);
  AfterInput();
}

std::vector<std::string> WidgetTestBed::TakeSounds() {
  std::vector<std::pair<int64_t, std::string>> streams;  // handle, name
  std::vector<std::string> played;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::sound)) {
    if (e.text == "create" && e.values.size() == 2) {
      for (const auto& [ms, name] : sound_lengths_)
        if (int64_t(ms) == e.values[1]) streams.emplace_back(e.values[0], name);
    } else if (e.text == "play" && !e.values.empty()) {
      std::string name = "?";
      for (const auto& [handle, known] : streams)
        if (handle == e.values[0]) name = known;
      played.push_back(name);
    }
  }
  std::vector<std::string> fresh(played.begin() + std::min(played.size(), sounds_taken_),
                                 played.end());
  sounds_taken_ = played.size();
  return fresh;
}

std::vector<plat::Cursor> WidgetTestBed::TakeCursors() {
  std::vector<plat::Cursor> set;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::cursor))
    if (e.text == "set" && !e.values.empty()) set.push_back(plat::Cursor(e.values[0]));
  std::vector<plat::Cursor> fresh(set.begin() + std::min(set.size(), cursors_taken_), set.end());
  cursors_taken_ = set.size();
  return fresh;
}

uint32_t WidgetTestBed::CanvasPixel(CCanvasObject* canvas, int x, int y) {
  return canvas ? canvas->GetPixelColour(x, y) : 0;
}

uint8_t WidgetTestBed::CanvasAlpha(CCanvasObject* canvas, int x, int y) {
  return canvas ? canvas->GetPixelAlpha(x, y) : 0;
}

uint32_t WidgetTestBed::ScreenPixel(int x, int y) const {
  const uint32_t* picture = paint_->PresentBuffer();
  if (!picture || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint32_t p = picture[size_t(y) * width_ + x];  // B, G, R, A in memory
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

std::vector<uint32_t> WidgetTestBed::ScreenRgb() const {
  std::vector<uint32_t> out;
  const uint32_t* picture = paint_->PresentBuffer();
  if (!picture) return out;
  out.reserve(size_t(width_) * height_);
  for (size_t i = 0; i < size_t(width_) * height_; ++i) out.push_back(picture[i] & 0xFFFFFF);
  return out;
}

}  // namespace test
