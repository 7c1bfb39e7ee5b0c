// A paint module (id 1003) for tests that run before or without the real one:
// it keeps a copy of every draw batch that reaches it and frees the batch as
// the painter does, records back to their pool; pictures handed back to it
// (a destroyed canvas's) are freed as the painter frees them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/engine_module.h"
#include "engine/render/image_record.h"
#include "engine/render/paint_module.h"

namespace test {

struct CapturedBatch {
  int32_t view_x = 0;
  int32_t view_y = 0;
  std::vector<RECT> rects;
  std::vector<DrawRecord> records;  // drawing order; `next` cleared
};

class RecordingPaintModule : public CEngineModule {
 public:
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override {
    DispatchQueuedMessages();
    return 1;
  }
  uint32_t GetID() override { return ORVALIS_MODULE_PAINT; }
  const char* GetName() override { return "PaintModule"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    if (message == ORVALIS_MSG_FREE_IMAGE) {
      if (auto* record = reinterpret_cast<ImageRecord*>(wparam)) {
        FreeImageRecord(record);
        delete record;
        ++freed_images;
      }
      return 0;
    }
    if (message != ORVALIS_MSG_DRAW_BATCH) return 0;
    auto* batch = reinterpret_cast<DrawBatch*>(wparam);
    CapturedBatch copy{batch->view_x, batch->view_y, {}, {}};
    copy.rects.assign(batch->rects, batch->rects + batch->rect_count);
    for (DrawRecord* r = batch->first; r; r = r->next) {
      copy.records.push_back(*r);
      copy.records.back().next = nullptr;
    }
    batches.push_back(std::move(copy));
    FreeDrawBatch(batch);
    return ORVALIS_RETURN_SUCCESS;
  }
  uint32_t GetQueueLimit() override { return 1024; }

  std::vector<CapturedBatch> batches;
  int freed_images = 0;
};

}  // namespace test
