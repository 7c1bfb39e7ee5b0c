// The paint module (1003): it owns the view's pixel buffers, draws each frame's
// draw batch over the static background, converts the picture to the screen's
// depth and hands it to the host window, keeps the frames-per-second figure
// and carries the engine's image services.  CPaintModule is the module
// plumbing, the frame counter and the image cache; CGdiPaintModule
// (gdi_paint_module.h) the buffers, drawing and presentation.
#pragma once

#include <cstdint>

#include "engine/core/draw_batch.h"
#include "engine/core/engine_module.h"
#include "engine/core/name_key.h"
#include "engine/render/image_cache.h"
#include "engine/render/image_record.h"

class CImageHolder;
class CResourceModule;

// To the error sink (1010), sent with wparam 0 and lparam 0: the screen's
// depth is one the paint module cannot convert to.
constexpr uint32_t ORVALIS_MSG_BAD_COLOR_DEPTH = 1006;
// To the paint module: wparam = the host's plat::PaintScope, or 0 for the
// module to open its own.
constexpr uint32_t ORVALIS_MSG_PAINT = 1034;
// To the paint module: wparam = a heap ImageRecord to free, record and all.
constexpr uint32_t ORVALIS_MSG_FREE_IMAGE = 1035;

// The integer setting the paint module's Init sets to 1.
constexpr int32_t ENGINE_SETTING_PAINT_LOADED = 18;

class CPaintModule : public CEngineModule {
 public:
  CPaintModule();
  ~CPaintModule() override;

  int Init() override;
  int Uninit() override;
  int Frame() override;
  bool IsResting() override { return GetRing().Size() == 0; }  // the frame only counts
  uint32_t GetID() override { return ORVALIS_MODULE_PAINT; }
  const char* GetName() override { return "PaintModule"; }
  // Answers 0 for every message, handled or not.
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetQueueLimit() override { return 999999; }

  // A decaying average over about the last 100 frames; 0 before the first.
  virtual double GetFps();
  virtual void SetViewSize(int32_t width, int32_t height) = 0;
  virtual void DrawBatch(::DrawBatch* batch) = 0;
  virtual void DrawBatchRecord(::DrawRecord* record, CImageHolder* holder) = 0;
  virtual void DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y, int32_t width,
                         int32_t height, double angle) = 0;
  virtual void ClearBackBuffer(uint32_t colour) = 0;
  virtual SurfaceInfo* GetBackBuffer(SurfaceInfo* out) = 0;
  virtual int32_t GetViewWidth() { return view_width_; }
  virtual int32_t GetViewHeight() { return view_height_; }

  // The image services (paint_module_images.cpp), over the image cache.
  virtual ImageFrameRecord* LoadImage(ImageFrameRecord* out, const char* name, int32_t frame);
  virtual ImageRecord* FindImage(const char* resource_name);
  virtual int PreloadImage(const char* text);
  virtual void AddImage(const ImageFrameRecord* frame, const char* name);
  virtual void UnloadImage(const char* name);
  virtual uint32_t RevalidateImage(CImageHolder* holder);
  virtual void CacheImage(const NameKey& key, ImageRecord* record);
  virtual int DecodeImage(const uint8_t* data, uint32_t size, uint32_t extension_hash,
                          ImageRecord* out);
  virtual uint32_t DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out);
  virtual void CopyImage(const ImageRecord* source, ImageRecord* target);
  virtual void FreeImage(ImageRecord* record);
  virtual uint32_t GetSerialCounter() { return images_.GetSerialCounter(); }
  CImageCache& GetImageCache() { return images_; }

  uint32_t GetScreenDepth() const { return screen_depth_; }

 protected:
  uint32_t screen_depth_ = 32;
  int32_t view_width_ = 0;
  int32_t view_height_ = 0;
  CEngineModule* resource_module_ = nullptr;
  uint32_t last_frame_time_ = 0;
  double fps_sum_ = 0.0;
  uint32_t frame_count_ = 0;
  int32_t view_x_ = 0;  // the view centre, from the latest batch
  int32_t view_y_ = 0;

  // Decoded pictures by name key, with their serials.
  CImageCache images_;
};
