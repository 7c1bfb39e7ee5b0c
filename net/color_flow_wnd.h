// The wait dialog's colour strip: six bands shaded from a base colour
// towards a second one, turning one place every tick of its timer so the
// pattern flows while the main thread waits.
#pragma once

#include <array>
#include <cstdint>

#include "platform/canvas.h"
#include "platform/window.h"

class CColorFlowWnd : public plat::WindowProc {
 public:
  static constexpr uint32_t kFlowTimer = 1;
  static constexpr int kBandCount = 6;
  static constexpr int kBaseBand = 3;

  CColorFlowWnd();
  ~CColorFlowWnd() override;

  // The strip as a child of `parent` at `rect` (the parent's client
  // coordinates); the parent paints it through Paint.
  bool Create(plat::Hwnd parent, plat::Rect rect);
  void Destroy();

  // Colours are 0x00BBGGRR.  Recomputes the bands.
  void SetColors(uint32_t base, uint32_t second);
  // Kills the flow timer and sets it again with `ms`.
  void StartTimer(uint32_t ms);
  void StopTimer();
  // One tick: the six colours turn one place and the strip is repainted.
  void Rotate();
  // Fills the strip's rectangle of the parent's surface.
  void Paint(plat::Canvas& canvas) const;

  void SetLayout(int across) { layout_ = across; }        // 1: bands across the width
  void SetDirection(int forward) { direction_ = forward; }  // 1: towards the last band

  const std::array<uint32_t, kBandCount>& Bands() const { return bands_; }
  uint32_t SecondColor() const { return second_; }
  bool TimerRunning() const { return timer_running_; }
  plat::Hwnd GetHwnd() const { return hwnd_; }
  plat::Rect GetRect() const { return rect_; }

  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override;

 private:
  std::array<uint32_t, kBandCount> bands_{};
  uint32_t base_ = 0;
  uint32_t second_ = 0xFFFFFF;
  int layout_ = 1;
  int direction_ = 1;
  int steps_[3] = {};
  plat::Hwnd hwnd_ = 0;
  plat::Hwnd parent_ = 0;
  plat::Rect rect_;
  bool timer_running_ = false;
};
