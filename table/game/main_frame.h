// The program's main window: the shell's frame with this game's dialog bar
// (a record the card table never addresses or draws) and a switch that stops
// the window from painting the engine's picture once a robot drives the
// client.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/game_frame_wnd.h"

// The top dialog bar as the frame creates it: template 141 with one button.
struct DialogBarRecord {
  static constexpr uint32_t kTemplate = 141;
  static constexpr uint32_t kStyle = 0x2830;  // aligned top, bottom border, fly-by, tool tips
  static constexpr uint32_t kControlId = 141;
  static constexpr uint32_t kTopButton = 1046;  // IDC_TOP
  uint32_t templateId = 0;
  uint32_t style = 0;
  uint32_t controlId = 0;
  uint32_t buttonId = 0;
  bool created = false;
};

class CMainFrame : public CGameFrameWnd {
 public:
  explicit CMainFrame(CFrameAppServices* app) : CGameFrameWnd(app) {}

  // The frame's factory, as the application creates it.
  static std::unique_ptr<CMainFrame> CreateObject(CFrameAppServices* app) {
    return std::make_unique<CMainFrame>(app);
  }

  // The dialog bar; false (the window's creation then fails) when it could
  // not be made.
  virtual bool CreateDialogBar();
  virtual DialogBarRecord* GetDialogBar() { return dialogBar.created ? &dialogBar : nullptr; }

  // Once set the window no longer shows the engine's picture (the engine
  // keeps running and the window keeps its input); nothing clears it.
  void SetDrawingOff() { drawingOff = 1; }
  bool IsDrawingOff() const { return drawingOff != 0; }

  DialogBarRecord dialogBar;
  uint8_t drawingOff = 0;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  void OnPaint() override;
};
