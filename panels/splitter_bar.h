// The thin bar between the table and the side panels of the table window,
// with one arrow: a press collapses the side bar (the table takes its room)
// or brings it back at the width the table window computes at that moment,
// and the window lays its children out again.  The table window makes,
// sizes and places it; the bar draws its background and arrow.
#pragma once

#include <cstdint>

#include "engine/scene/panel_object.h"
#include "shell/game_table_wnd.h"

class CCanvasObject;

// Events the arrow raises on the bar.
constexpr uint32_t SPLITTER_EVENT_ENTER = 80000002;
constexpr uint32_t SPLITTER_EVENT_LEAVE = 80000003;
constexpr uint32_t SPLITTER_EVENT_PRESS = 80000004;

// The arrow's size when the skin has no "箭头右".
constexpr int32_t SPLITTER_ARROW_WIDTH = 6;
constexpr int32_t SPLITTER_ARROW_HEIGHT = 85;

class CSplitterBar : public CPanelObject, public CTableSplitter {
 public:
  // The engine's creation hook builds the bar.
  void OnCreate() override { Build(); }
  uint32_t OnEvent(EngineEvent* event) override;

  // Names the bar "SplitterBar" and makes its body and arrow canvases, the
  // arrow as wide and high as "箭头右".
  virtual void Build();
  // After the window sized and moved the bar: the body takes the bar's size
  // and place, the arrow is centred on it, and both are drawn.
  void Arrange() override;
  virtual void Layout();
  // Changes the flag only: the table window is not told.
  int32_t SetCollapsed(int32_t flag) override;
  bool IsCollapsed() override { return collapsed_ != 0; }
  bool IsExpanded() override { return collapsed_ == 0; }
  CEngineObject* GetSplitterObject() override { return this; }

  CCanvasObject* GetBodyCanvas() const { return body_canvas_; }
  CCanvasObject* GetArrow() const { return arrow_; }
  // "箭头右" while the side bar is shown, "箭头左" while it is collapsed.
  const char* ArrowPicture() const;

 private:
  // The table window, found by its engine name at each use.
  CGameTableWnd* TableWnd();
  void DrawArrow(int32_t frame);
  void Toggle();

  int32_t collapsed_ = 0;
  CCanvasObject* arrow_ = nullptr;
  CCanvasObject* body_canvas_ = nullptr;
};
