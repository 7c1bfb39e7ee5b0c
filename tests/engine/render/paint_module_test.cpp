// The paint module in a game core on the headless platform: batches drawn
// over the background and presented to the host window's screen buffer at
// every screen depth, the dirty rectangles clamped, the frame counter on the
// manual clock, and the direct background draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/render/gdi_paint_module.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace paint_module_test {

constexpr int kW = 8, kH = 6;
constexpr uint32_t kGrey = 0xFF112233;  // ClearBackBuffer(0x332211): B 33, G 22, R 11

// A 32-bit picture owned by the test; pixel (x, y) of frame f is
// 0xFF000000 | f << 16 | y << 8 | x unless `fill` says otherwise.
struct Picture {
  Picture(int w, int h, int frames = 1) {
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frames = uint16_t(frames);
    image.size = uint32_t(w * h * frames * 4);
    image.pixels = new uint8_t[image.size];
    image.serial = 7;
    auto* p = reinterpret_cast<uint32_t*>(image.pixels);
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[(f * h + y) * w + x] = Pixel(f, x, y);
    Select(0);
  }
  ~Picture() { FreeImageRecord(&image); }
  static uint32_t Pixel(int f, int x, int y) { return 0xFF000000u | f << 16 | y << 8 | x; }
  void Select(int frame) {
    ImageFrameRecord r;
    r.serial = image.serial;
    r.image = &image;
    r.width = image.width;
    r.height = image.height;
    r.frame = frame;
    r.tint = ENGINE_EMPTY_COLOUR;
    holder.SetFrameRecord(&r);
  }
  ImageFrameRecord Frame() {
    ImageFrameRecord r;
    holder.GetFrameRecord(&r);
    return r;
  }
  ImageRecord image;
  CImageHolder holder;
};

// The paint module that notes every picture it draws.
struct NotingPaint : CGdiPaintModule {
  std::vector<CImageHolder*> drawn;
  void DrawRecord(::DrawRecord* record, CImageHolder* holder) override {
    drawn.push_back(holder);
    CGdiPaintModule::DrawRecord(record, holder);
  }
};

// The host window: its paint asks the paint module to show the picture.
struct Host : plat::WindowProc {
  GameCore* core = nullptr;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint && core) core->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
    return 0;
  }
};

class PaintModuleTest : public ::testing::Test {
 protected:
  void Start(int depth = 32) {
    ASSERT_TRUE(plat::set_screen_depth(depth));
    plat::WindowParams p;
    p.rect = {0, 0, kW, kH};
    p.visible = true;
    host_.core = &core_;
    window_ = plat::create_window(plat::WindowClass{"host"}, p, &host_);
    core_.AttachWindow(window_);
    plat::pump();  // the creation's paint, before any picture
    ASSERT_GT(core_.LoadModule(new test::RecordingModule(ORVALIS_MODULE_RESOURCE, &journal_), 1, 0), 0);
    sink_ = new test::RecordingModule(ORVALIS_MODULE_ERROR_SINK, &journal_);
    ASSERT_GT(core_.LoadModule(sink_, 1, 0), 0);
    paint_ = noting_ = new NotingPaint;
    ASSERT_GT(core_.LoadModule(paint_, 1, 1), 0);
    paint_->SetViewSize(kW, kH);
    paint_->ClearBackBuffer(0x332211);
    platform_.take_journal();
    journal_.events.clear();
  }

  // A batch as the object module sends it; the view centre is the view's.
  DrawBatch* Batch(std::vector<RECT> rects, std::vector<std::pair<ObjectInfo, CImageHolder*>> records) {
    auto* batch = new DrawBatch{kW / 2, kH / 2, &pool_, new RECT[rects.size() + 1], int32_t(rects.size()), nullptr};
    std::copy(rects.begin(), rects.end(), batch->rects);
    DrawRecord* last = nullptr;
    for (auto& [info, holder] : records) {
      auto* r = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord{info, holder, nullptr};
      (last ? last->next : batch->first) = r;
      last = r;
    }
    return batch;
  }
  static ObjectInfo At(double x, double y, double w, double h) {
    ObjectInfo info;
    info.x = x;
    info.y = y;
    info.width = w;
    info.height = h;
    return info;
  }
  void Send(DrawBatch* batch) {
    EXPECT_EQ(paint_->OnMessage(ORVALIS_MSG_DRAW_BATCH, reinterpret_cast<uintptr_t>(batch), 0), 0);
  }
  uint32_t PresentAt(int x, int y) { return paint_->PresentBuffer()[y * kW + x]; }
  std::vector<std::vector<int64_t>> Invalidated() {
    std::vector<std::vector<int64_t>> out;
    for (auto& e : plat::Journal::entries(plat::JournalKind::invalidate)) out.push_back(e.values);
    return out;
  }
  int BadDepthReports() {
    return int(std::count(journal_.events.begin(), journal_.events.end(), "1010 msg 1006 0 0"));
  }

  test::HeadlessPlatform platform_;
  test::ModuleJournal journal_;
  CMemPool pool_;
  GameCore core_;
  Host host_;
  plat::Hwnd window_ = 0;
  test::RecordingModule* sink_ = nullptr;
  CGdiPaintModule* paint_ = nullptr;
  NotingPaint* noting_ = nullptr;

  void SetUp() override { pool_.Init(sizeof(DrawRecord), 16); }
  void TearDown() override { core_.UnloadAllModules(); }
};

TEST_F(PaintModuleTest, InitNeedsTheResourceModuleAndMarksTheEngine) {
  auto* paint = new CGdiPaintModule;
  EXPECT_LE(core_.LoadModule(paint, 1, 1), 0);  // no resource module: refused
  EXPECT_EQ(core_.GetIntSetting(ENGINE_SETTING_PAINT_LOADED), 1);
  Start();
  EXPECT_EQ(paint_->GetID(), 1003u);
  EXPECT_STREQ(paint_->GetName(), "PaintModule");
  EXPECT_EQ(paint_->GetQueueLimit(), 999999u);
  EXPECT_NE(test::read_text(platform_.folders().program() + "GameRun.log").find("GDI PaintModule Load!"),
            std::string::npos);
}

TEST_F(PaintModuleTest, BatchIsDrawnOverTheBackgroundAndShownByTheNextPaint) {
  Start();
  Picture sprite(2, 2);
  // Centre (3, 2): the 2 x 2 picture covers columns 2-3, rows 1-2.
  Send(Batch({{1, 0, 5, 4}, {-3, 4, 2, 9}}, {{At(3, 2, 2, 2), &sprite.holder}}));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = 0;  // outside every dirty rectangle nothing is copied
      if ((x >= 1 && x < 5 && y < 4) || (x < 2 && y >= 4)) want = kGrey;
      if (x >= 2 && x < 4 && y >= 1 && y < 3) want = Picture::Pixel(0, x - 2, y - 1);
      ASSERT_EQ(PresentAt(x, y), want) << x << "," << y;
    }
  // The second rectangle reached the window clamped.
  EXPECT_EQ(Invalidated(), (std::vector<std::vector<int64_t>>{{1, 0, 5, 4}, {0, 4, 2, 6}}));

  plat::pump();
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(window_);
  ASSERT_TRUE(screen);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t shown;
      std::memcpy(&shown, &screen->bytes[(y * kW + x) * 4], 4);
      ASSERT_EQ(shown, PresentAt(x, y)) << x << "," << y;
    }
}

TEST_F(PaintModuleTest, RecordsAreDrawnAtTheirWindowPointWhereverTheViewIs) {
  Start();
  Picture sprite(2, 2);
  // The records come in window coordinates; the view centre only tells where
  // the scene's clip rectangles lie (view rect's corner = centre - half size).
  const struct {
    const char* name;
    int32_t view_x, view_y;
    RECT clip;  // scene coordinates: the sprite's left column
  } cases[] = {
      {"centred view", kW / 2, kH / 2, {2, 0, 3, kH}},
      {"moved view", kW / 2 + 20, kH / 2 - 7, {22, -7, 23, kH - 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectInfo info = At(3, 2, 2, 2);
    DrawBatch* batch = Batch({{0, 0, kW, kH}}, {{info, &sprite.holder}});
    batch->view_x = c.view_x;
    batch->view_y = c.view_y;
    Send(batch);
    EXPECT_EQ(PresentAt(2, 1), Picture::Pixel(0, 0, 0));
    EXPECT_EQ(PresentAt(3, 2), Picture::Pixel(0, 1, 1));
    EXPECT_EQ(PresentAt(1, 1), kGrey);

    info.flags |= OBJECT_FLAG_CLIP;
    info.clip = c.clip;
    batch = Batch({{0, 0, kW, kH}}, {{info, &sprite.holder}});
    batch->view_x = c.view_x;
    batch->view_y = c.view_y;
    Send(batch);
    EXPECT_EQ(PresentAt(2, 1), Picture::Pixel(0, 0, 0));
    EXPECT_EQ(PresentAt(3, 1), kGrey);
  }
}

// A batch over the whole view hands its work buffer over as the picture;
// what later batches draw and show is what copying it would have given, in
// the work buffer too (outside a partial batch's rectangles it keeps the
// pictures drawn before).
TEST_F(PaintModuleTest, WholeViewBatchesShowAndKeepWhatCopyingWould) {
  Start();
  Picture a(2, 2), b(2, 2, 2);
  b.Select(1);
  // Every pixel of the view: kGrey, with a (cols 4-5, rows 2-3) and b (cols
  // 2-3, rows 1-2) where `with_a`, `with_b` say; `b_cols` limits b.
  auto expect = [&](const uint32_t* pixels, bool with_a, bool with_b, int b_cols, const char* what) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t want = kGrey;
        if (with_a && x >= 4 && x < 6 && y >= 2 && y < 4) want = Picture::Pixel(0, x - 4, y - 2);
        if (with_b && x >= 2 && x < 2 + b_cols && y >= 1 && y < 3) want = Picture::Pixel(1, x - 2, y - 1);
        ASSERT_EQ(pixels[y * kW + x], want) << what << " " << x << "," << y;
      }
  };
  Send(Batch({{0, 0, kW, kH}}, {{At(5, 3, 2, 2), &a.holder}}));
  expect(paint_->PresentBuffer(), true, false, 0, "whole: picture");
  expect(paint_->WorkBuffer(), true, false, 0, "whole: work");
  // Columns 0-2 only; b is drawn cut to them, its right column nowhere.
  Send(Batch({{0, 0, 3, kH}}, {{At(3, 2, 2, 2), &b.holder}}));
  expect(paint_->PresentBuffer(), true, true, 1, "partial: picture");
  expect(paint_->WorkBuffer(), true, true, 1, "partial: work");
  Send(Batch({{0, 0, kW, kH}, {2, 2, 4, 4}}, {}));
  expect(paint_->PresentBuffer(), false, false, 0, "whole again: picture");
  expect(paint_->WorkBuffer(), false, false, 0, "whole again: work");
  Send(Batch({}, {{At(5, 3, 2, 2), &a.holder}}));  // drawn, nothing shown
  expect(paint_->PresentBuffer(), false, false, 0, "no rectangle: picture");
  expect(paint_->WorkBuffer(), true, false, 0, "no rectangle: work");
  plat::pump();
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(window_);
  ASSERT_TRUE(screen);
  EXPECT_EQ(0, std::memcmp(screen->bytes.data(), paint_->PresentBuffer(), size_t(kW) * kH * 4));
}

TEST_F(PaintModuleTest, RestoreRectClampsAndWritesBack) {
  Start();
  std::vector<uint32_t> source(kW * kH), target(kW * kH);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint32_t(i + 1);
  struct Case {
    const char* name;
    RECT in, out;
  } cases[] = {
      {"inside", {1, 1, 3, 4}, {1, 1, 3, 4}},
      {"over the top-left corner", {-2, -1, 2, 2}, {0, 0, 2, 2}},
      {"over the bottom-right corner", {6, 4, 20, 30}, {6, 4, 8, 6}},
      {"wholly right and below", {9, 7, 12, 9}, {8, 6, 8, 6}},
      {"wholly left and above", {-9, -7, -2, -1}, {0, 0, 0, 0}},
      {"inverted", {5, 4, 2, 1}, {2, 1, 2, 1}},
      {"empty", {3, 3, 3, 3}, {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    std::fill(target.begin(), target.end(), 0);
    RECT r = c.in;
    paint_->RestoreRect(&r, source.data(), target.data());
    EXPECT_EQ(r, c.out) << c.name;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(target[y * kW + x], PtInRect(c.out, x, y) ? source[y * kW + x] : 0u)
            << c.name << " " << x << "," << y;
  }
}

// A picture over the whole view, half faded, for a change in two
// overlapping rectangles: blended inside them alone, the overlap once (as a
// whole-view batch blends it).
TEST_F(PaintModuleTest, RecordsAreDrawnCutToEachRectangleAndAnOverlapOnce) {
  Start();
  Picture wide(kW, kH);
  ObjectInfo info = At(kW / 2, kH / 2, kW, kH);
  info.alpha = 0.5;
  Send(Batch({{0, 0, 4, 3}, {2, 0, 6, 3}}, {{info, &wide.holder}}));
  EXPECT_EQ(paint_->WorkBuffer()[5 * kW + 7], 0u);  // outside both: not drawn
  std::vector<uint32_t> parts;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) parts.push_back(PresentAt(x, y));
  EXPECT_NE(parts[0], kGrey);
  Send(Batch({{0, 0, kW, kH}}, {{info, &wide.holder}}));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(parts[size_t(y * 6 + x)], PresentAt(x, y)) << x << "," << y;
}

TEST_F(PaintModuleTest, EmptyDirtyListDrawsAndPresentsButCopiesAndInvalidatesNothing) {
  Start(8);  // at depth 8 every Present reports to the error sink
  Picture sprite(2, 2);
  Send(Batch({}, {{At(1, 1, 2, 2), &sprite.holder}}));
  EXPECT_EQ(paint_->WorkBuffer()[0], Picture::Pixel(0, 0, 0));  // drawn
  EXPECT_EQ(PresentAt(0, 0), 0u);                                // not copied
  EXPECT_EQ(BadDepthReports(), 1);                               // presented
  EXPECT_TRUE(Invalidated().empty());
}

TEST_F(PaintModuleTest, PresentConvertsToTheScreenDepth) {
  struct Case {
    int depth;
    std::vector<uint8_t> pixel;
  } cases[] = {{32, {0xFF, 0x80, 0x01, 0xFF}}, {24, {0xFF, 0x80, 0x01}}, {16, {0x1F, 0x04}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    TearDown();
    platform_.take_journal();
    Start(c.depth);
    paint_->ClearBackBuffer(0xFF8001);  // blue 0xFF, green 0x80, red 0x01
    Send(Batch({{0, 0, kW, kH}}, {}));
    const size_t n = c.pixel.size();
    for (int i = 0; i < kW * kH; ++i)
      ASSERT_EQ(0, std::memcmp(paint_->Presentation() + i * n, c.pixel.data(), n)) << i;
    plat::pump();
    std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(window_);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->depth, c.depth);
    ASSERT_EQ(screen->bytes.size(), kW * kH * n);
    EXPECT_EQ(0, std::memcmp(screen->bytes.data(), paint_->Presentation(), screen->bytes.size()));
    EXPECT_EQ(BadDepthReports(), 0);
  }
}

TEST_F(PaintModuleTest, UnsupportedDepthReportsEveryPresentAndKeepsTheLastPicture) {
  Start(8);
  Send(Batch({{0, 0, kW, kH}}, {}));
  Send(Batch({{0, 0, 2, 2}}, {}));
  EXPECT_EQ(BadDepthReports(), 2);
  std::vector<uint8_t> blank(kW * kH);
  EXPECT_EQ(0, std::memcmp(paint_->Presentation(), blank.data(), blank.size()));
  EXPECT_EQ(PresentAt(0, 0), kGrey);  // drawing goes on
}

TEST_F(PaintModuleTest, FramesAreReadOneImageHeightApart) {
  Start();
  Picture strip(2, 2, 3);
  strip.Select(2);
  Send(Batch({{0, 0, kW, kH}}, {{At(1, 1, 2, 2), &strip.holder}}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(PresentAt(x, y), Picture::Pixel(2, x, y));
}

TEST_F(PaintModuleTest, RecordsWithoutAUsableImageAreSkipped) {
  Start();
  Picture stale(2, 2), past_end(2, 2), short_pixels(2, 2, 2), fine(2, 2);
  stale.image.serial = 8;  // the holder still names serial 7
  past_end.Select(3);
  short_pixels.image.size = 2 * 2 * 4;  // claims two frames, holds one
  short_pixels.Select(1);
  CImageHolder empty;
  Send(Batch({{0, 0, kW, kH}}, {{At(1, 1, 2, 2), &stale.holder},
                                {At(3, 1, 2, 2), &past_end.holder},
                                {At(5, 1, 2, 2), &short_pixels.holder},
                                {At(7, 1, 2, 2), &empty},
                                {At(1, 4, 2, 2), nullptr},
                                {At(5, 4, 2, 2), &fine.holder}}));
  for (int x = 0; x < kW; ++x) EXPECT_EQ(PresentAt(x, 0), kGrey) << x;
  EXPECT_EQ(PresentAt(4, 3), Picture::Pixel(0, 0, 0));
}

// Under a picture that covers a rectangle opaquely, what lies below (the
// background, the pictures under it) is passed over; the rectangle comes out
// as drawn whole all the same.  Only a picture known to set every pixel
// whatever lies below it counts.
TEST_F(PaintModuleTest, PicturesWhollyUnderAnOpaqueOneAreNotDrawn) {
  const struct {
    const char* name;
    bool whole_first;  // a whole view drawn before: no pixel of the picture is transparent
    bool see_through;  // one pixel of the covering picture is transparent
    double alpha, x;   // the covering picture's
    bool skips;
  } cases[] = {
      {"opaque cover", true, false, 1.0, 4, true},
      {"no whole view drawn yet", false, false, 1.0, 4, false},
      {"a transparent pixel", true, true, 1.0, 4, false},
      {"faded", true, false, 0.5, 4, false},
      {"between two pixels", true, false, 1.0, 4.5, false},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New buffers: nothing known of the picture.
    paint_->SetViewSize(kW, kH + 1);
    paint_->SetViewSize(kW, kH);
    paint_->ClearBackBuffer(0x332211);
    auto alpha_picture = [](Picture& p, uint32_t alpha, uint32_t colour) {
      p.image.flags |= IMAGE_FLAG_ALPHA;
      auto* px = reinterpret_cast<uint32_t*>(p.image.pixels);
      for (size_t i = 0; i < p.image.size / 4; ++i) px[i] = alpha << 24 | (colour + uint32_t(i) * 0x010203);
    };
    Picture under(kW, kH), cover(4, 4), top(2, 2);
    alpha_picture(under, 0x80, 0x402010);
    alpha_picture(cover, 0xFF, 0x204060);
    if (c.see_through) reinterpret_cast<uint32_t*>(cover.image.pixels)[5] = 0;
    alpha_picture(top, 0x60, 0x608020);
    ObjectInfo over = At(c.x, 3, 4, 4);  // columns 2-5, rows 1-4
    over.alpha = c.alpha;
    const std::vector<std::pair<ObjectInfo, CImageHolder*>> records = {
        {At(4, 3, kW, kH), &under.holder}, {over, &cover.holder}, {At(4, 3, 2, 2), &top.holder}};
    if (c.whole_first) Send(Batch({{0, 0, kW, kH}}, records));
    alpha_picture(top, 0x90, 0x102030);  // the top picture changes
    noting_->drawn.clear();
    Send(Batch({{2, 1, 6, 5}}, records));
    const bool under_drawn = std::count(noting_->drawn.begin(), noting_->drawn.end(), &under.holder) > 0;
    EXPECT_EQ(under_drawn, !c.skips);
    const std::vector<uint32_t> part(paint_->PresentBuffer(), paint_->PresentBuffer() + kW * kH);
    Send(Batch({{0, 0, kW, kH}}, records));
    for (int y = 1; y < 5; ++y)
      for (int x = 2; x < 6; ++x) ASSERT_EQ(part[y * kW + x], PresentAt(x, y)) << x << "," << y;
  }
}

// An opaque picture blended over a pixel that is not clear loses a step of
// each colour byte, over a clear one it is copied: the blend is told it
// draws over no clear pixel only where the background and the picture hold
// none, so a transparent background pixel still takes the picture as it is.
TEST_F(PaintModuleTest, AnOpaquePictureTakesEachPixelByWhatLiesUnderIt) {
  Start();
  const struct {
    const char* name;
    bool hole;   // one background pixel handed out and made transparent
    bool whole;  // the batch's rectangle is the whole view
  } cases[] = {
      {"opaque background, a rectangle", false, false},
      {"opaque background, the whole view", false, true},
      {"a transparent pixel, a rectangle", true, false},
      {"a transparent pixel, the whole view", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    paint_->SetViewSize(kW, kH + 1);
    paint_->SetViewSize(kW, kH);
    paint_->ClearBackBuffer(0x332211);
    Picture band(kW, 2);  // a row of eight: the blend's widest step
    band.image.flags |= IMAGE_FLAG_ALPHA;
    auto* px = reinterpret_cast<uint32_t*>(band.image.pixels);
    for (int i = 0; i < kW * 2; ++i) px[i] = 0xFF000000u | uint32_t(0x405060 + i * 0x030201);
    const std::vector<std::pair<ObjectInfo, CImageHolder*>> records = {
        {At(kW / 2, 3, kW, 2), &band.holder}};
    Send(Batch({{0, 0, kW, kH}}, records));  // a whole picture first
    if (c.hole) {
      SurfaceInfo back;
      paint_->GetBackBuffer(&back);
      reinterpret_cast<uint32_t*>(back.pixels)[2 * kW + 3] = 0;
    }
    Send(Batch({c.whole ? RECT{0, 0, kW, kH} : RECT{0, 2, kW, 4}}, records));
    for (int y = 2; y < 4; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t source = px[(y - 2) * kW + x];
        const bool clear_under = c.hole && y == 2 && x == 3;
        EXPECT_EQ(PresentAt(x, y), clear_under ? source : source - 0x00010101u) << x << "," << y;
      }
  }
}

TEST_F(PaintModuleTest, DrawImagePutsTheTopLeftCornerAtXY) {
  Start();
  for (auto [w, h] : {std::pair{2, 2}, {3, 3}, {3, 2}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    paint_->ClearBackBuffer(0x332211);
    Picture p(w, h);
    ImageFrameRecord f = p.Frame();
    paint_->DrawImage(&f, 2, 1, w, h, 0.0);
    SurfaceInfo back;
    ASSERT_EQ(paint_->GetBackBuffer(&back), &back);
    EXPECT_EQ(back.pixel_size, 32u);
    auto* pixels = reinterpret_cast<const uint32_t*>(back.pixels);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        bool inside = x >= 2 && x < 2 + w && y >= 1 && y < 1 + h;
        ASSERT_EQ(pixels[y * kW + x], inside ? Picture::Pixel(0, x - 2, y - 1) : kGrey) << x << "," << y;
      }
  }
}

TEST_F(PaintModuleTest, FpsFollowsTheEngineClock) {
  Start();
  EXPECT_EQ(paint_->GetFps(), 0.0);  // before the first frame
  platform_.clock().advance(10);
  paint_->Frame();  // 10 ms after the engine started: 100 a second
  paint_->Frame();  // the same millisecond: 999.99
  EXPECT_DOUBLE_EQ(paint_->GetFps(), (100.0 + 999.99) / 2);
  for (int i = 2; i < 99; ++i) {
    platform_.clock().advance(10);
    paint_->Frame();
  }
  EXPECT_NEAR(paint_->GetFps(), 10799.99 / 99, 1e-9);
  // The hundredth frame (4 ms: 250 a second) takes a hundredth off the sum.
  platform_.clock().advance(4);
  paint_->Frame();
  EXPECT_NEAR(paint_->GetFps(), (10799.99 - 107.9999 + 250.0) / 100, 1e-9);
}

TEST_F(PaintModuleTest, ViewSizeKeepsItsContentsUnlessItChanges) {
  Start();
  paint_->SetViewSize(kW, kH);
  EXPECT_EQ(paint_->Background()[0], kGrey);
  paint_->SetViewSize(-1, 4);  // refused: the view stays
  EXPECT_EQ(paint_->GetViewWidth(), kW);
  EXPECT_EQ(paint_->Background()[kW * kH - 1], kGrey);
  paint_->SetViewSize(4, 3);
  EXPECT_EQ(paint_->GetViewWidth(), 4);
  EXPECT_EQ(paint_->GetViewHeight(), 3);
  EXPECT_EQ(paint_->Background()[0], 0u);
}

TEST_F(PaintModuleTest, FreeImageMessageFreesTheRecordAndAllItOwns) {
  Start();
  auto* record = new ImageRecord;
  record->pixels = new uint8_t[16];
  record->size = 16;
  record->palette = new uint8_t[6];
  record->flags = IMAGE_FLAG_PALETTE;
  EXPECT_EQ(paint_->OnMessage(ORVALIS_MSG_FREE_IMAGE, reinterpret_cast<uintptr_t>(record), 0), 0);
  EXPECT_EQ(paint_->OnMessage(ORVALIS_MSG_FREE_IMAGE, 0, 0), 0);
  EXPECT_EQ(paint_->RevalidateImage(nullptr), 0u);
}

}  // namespace paint_module_test
