// The paint module's image services in a game core: pictures named by
// resource reach the screen, and a picture unloaded under a holder is found
// again on a later draw.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/resource_module.h"
#include "engine/render/gdi_paint_module.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"

namespace paint_module_images_test {

constexpr int kSide = 4;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;  // ClearBackBuffer(0)

class PaintModuleImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_.Init(sizeof(DrawRecord), 16);
    ASSERT_TRUE(plat::set_screen_depth(32));
    plat::WindowParams p;
    p.rect = {0, 0, kSide, kSide};
    window_ = plat::create_window(plat::WindowClass{"host"}, p, nullptr);
    core_.AttachWindow(window_);
    resources_ = new CResourceModule;
    ASSERT_GT(core_.LoadModule(resources_, 1, 0), 0);
    paint_ = new CGdiPaintModule;
    ASSERT_GT(core_.LoadModule(paint_, 1, 1), 0);
    paint_->SetViewSize(kSide, kSide);
    paint_->ClearBackBuffer(0);
  }
  void TearDown() override { core_.UnloadAllModules(); }

  // Draws the holder over the whole view; answers the centre pixel shown.
  uint32_t Draw(CImageHolder* holder) {
    auto* batch = new DrawBatch{kSide / 2, kSide / 2, &pool_, new RECT[1]{{0, 0, kSide, kSide}}, 1, nullptr};
    ObjectInfo info;
    info.x = kSide / 2, info.y = kSide / 2, info.width = kSide, info.height = kSide;
    batch->first = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord{info, holder, nullptr};
    paint_->OnMessage(ORVALIS_MSG_DRAW_BATCH, reinterpret_cast<uintptr_t>(batch), 0);
    return paint_->PresentBuffer()[(kSide / 2) * kSide + kSide / 2];
  }

  test::HeadlessPlatform platform_;
  CMemPool pool_;
  GameCore core_;
  plat::Hwnd window_ = 0;
  CResourceModule* resources_ = nullptr;
  CGdiPaintModule* paint_ = nullptr;
};

TEST_F(PaintModuleImagesTest, AnUnloadedPictureIsRetriedAfterASecondAndStaysShown) {
  test::Picture red{kSide, kSide};
  for (int i = 0; i < kSide * kSide; ++i) red.bgra.insert(red.bgra.end(), {0, 0, 255, 255});
  const test::Bytes bmp = test::write_bmp(red);
  NameKey key;
  resources_->AddEntry(&key, "red.bmp", bmp.data(), uint32_t(bmp.size()));

  ImageFrameRecord frame;
  paint_->LoadImage(&frame, "red", 0);
  ASSERT_NE(frame.image, nullptr);
  EXPECT_EQ(frame.serial, paint_->GetSerialCounter());
  CImageHolder holder;
  holder.SetFrameRecord(&frame);
  EXPECT_EQ(Draw(&holder), kRed);

  paint_->UnloadImage("red");
  paint_->ClearBackBuffer(0);
  EXPECT_EQ(Draw(&holder), kBlack);  // stale, and under a second since the last try
  platform_.clock().advance(999);
  EXPECT_EQ(Draw(&holder), kBlack);
  platform_.clock().advance(1);
  EXPECT_EQ(Draw(&holder), kRed);  // loaded again and drawn
  EXPECT_TRUE(holder.IsCurrent());
  EXPECT_EQ(Draw(&holder), kRed);  // and from then on as any current picture
  EXPECT_EQ(paint_->FindImage("red.imge"), holder.GetImageRecord());

  // The module's Uninit empties the cache (ASan sees every picture freed).
  EXPECT_EQ(paint_->PreloadImage("red.imge"), 1);
  core_.UnloadAllModules();
}

}  // namespace paint_module_images_test
