/*
 * Keeps six colours, turns them by one place and fills them as bands on a canvas the caller
 * supplies. SetColors builds the bands from two colours; each flow timer message makes Rotate
 * shift them and invalidate the parent, because the strip is drawn on the parent's surface through
 * Paint. rect_ is in the parent's coordinates, so Rotate and Paint both use it unchanged.
 * StartTimer does nothing until Create has made the window.
 */
#include "net/color_flow_wnd.h"

#include "platform/messages.h"
#include "platform/timer.h"

namespace {

int Channel(uint32_t colour, int k) { return int((colour >> (8 * k)) & 0xFF); }

// One step of `value` towards `target`, never past it.
int StepTowards(int value, int step, int target) {
  // The step is base minus second, so subtracting it moves towards the second colour whichever of
  // the two is larger.
  const int next = value - step;
  if (step < 0 && next > target) return target;
  if (step > 0 && next < target) return target;
  return next;
}

}  // namespace

CColorFlowWnd::CColorFlowWnd() { SetColors(0, 0xFFFFFF); }

CColorFlowWnd::~CColorFlowWnd() { Destroy(); }

bool CColorFlowWnd::Create(plat::Hwnd parent, plat::Rect rect) {
  plat::WindowParams p;
  p.kind = plat::WindowKind::child;
  p.parent = parent;
  p.rect = rect;
  p.visible = true;
  hwnd_ = plat::create_window(plat::WindowClass{"CColorFlowWnd"}, p, this);
  parent_ = parent;
  rect_ = rect;
  return hwnd_ != 0;
}

void CColorFlowWnd::Destroy() {
  if (hwnd_ == 0) return;
  const plat::Hwnd w = hwnd_;
  // Cleared before the window goes, so a Destroy reached from within destroy_window returns at
  // once.
  hwnd_ = 0;
  timer_running_ = false;
  plat::destroy_window(w);
}

// Band 3 holds the base, and the colours fade from it to both sides, channel by channel. With base
// 46 and second 115 the step is -23: bands 3 down to 0 become 46, 69, 92, 115, and bands 4 and 5
// become 69 and 92. Any turning done by Rotate is undone.
void CColorFlowWnd::SetColors(uint32_t base, uint32_t second) {
  base_ = base & 0xFFFFFF;
  second_ = second & 0xFFFFFF;
  // Truncated towards zero, as the integer division does.
  for (int k = 0; k < 3; ++k) steps_[k] = (Channel(base_, k) - Channel(second_, k)) / 3;
  bands_[kBaseBand] = base_;
  auto next = [&](uint32_t from) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k)
      c |= uint32_t(StepTowards(Channel(from, k), steps_[k], Channel(second_, k))) << (8 * k);
    return c;
  };
  for (int i = kBaseBand - 1; i >= 0; --i) bands_[i] = next(bands_[i + 1]);
  for (int i = kBaseBand + 1; i < kBandCount; ++i) bands_[i] = next(bands_[i - 1]);
}

void CColorFlowWnd::StartTimer(uint32_t ms) {
  if (hwnd_ == 0) return;
  plat::kill_timer(hwnd_, kFlowTimer);
  timer_running_ = plat::set_timer(hwnd_, kFlowTimer, ms);
}

void CColorFlowWnd::StopTimer() {
  if (hwnd_ != 0) plat::kill_timer(hwnd_, kFlowTimer);
  timer_running_ = false;
}

void CColorFlowWnd::Rotate() {
  std::array<uint32_t, kBandCount> turned;
  // Adding kBandCount - 1 rather than subtracting 1 keeps the index from going negative: at k = 0
  // it picks band 5.
  for (int k = 0; k < kBandCount; ++k)
    turned[k] = direction_ ? bands_[(k + kBandCount - 1) % kBandCount]
                           : bands_[(k + 1) % kBandCount];
  bands_ = turned;
  if (parent_ != 0) plat::invalidate(parent_, &rect_);
}

void CColorFlowWnd::Paint(plat::Canvas& canvas) const {
  canvas.fill_rect(rect_, second_);
  const int length = layout_ ? rect_.width() : rect_.height();
  // The last band takes what the division leaves over: a length of 100 gives parts of 16, and band
  // 5 runs from 80 to 100.
  const int part = length / kBandCount;
  for (int k = 0; k < kBandCount; ++k) {
    const int from = k * part;
    const int to = k == kBandCount - 1 ? length : from + part;
    const plat::Rect band = layout_ ? plat::Rect{rect_.left + from, rect_.top, rect_.left + to, rect_.bottom}
                                    : plat::Rect{rect_.left, rect_.top + from, rect_.right, rect_.top + to};
    canvas.fill_rect(band, bands_[k]);
  }
}

intptr_t CColorFlowWnd::on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t) {
  if (id == plat::msg::timer && w == kFlowTimer) Rotate();
  return 0;
}
