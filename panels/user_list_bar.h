// The side bar's user list: a column header over the row block, a
// horizontal and a vertical skinned scroll bar, and the two corner pieces
// (over the vertical bar beside the header, and between the two bars).  It
// turns wheel turns, scroll-button presses and scroll-bar drags into moves
// of the rows (the captions move sideways with them), and rebuilds the rows
// from the application's records when the application asks ("UserListBar"
// hears 80000055 to refresh, 80000056 to forget the look-on permissions).
// The bar host gives it its columns, its rectangle and then Create.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/panel_object.h"
#include "panels/user_list_block.h"

class CCanvasObject;
class CGameAppBase;
class CSkinScrollBar;
struct ScrollPositionRecord;

// The application's events on the bar.
constexpr uint32_t USERLIST_EVENT_REFRESH = 80000055;
constexpr uint32_t USERLIST_EVENT_CLEAR_LOOK_ON = 80000056;
// Sideways steps in pixels.
constexpr int32_t USERLIST_SIDE_STEP = 10;
// The parts' depths above the bar.
constexpr double USERLIST_PART_DEPTH = 0.005;
constexpr double USERLIST_CORNER_DEPTH = 0.001;
// The core's string settings naming the scroll bars' pictures: track,
// thumb, grip, first and second button.
constexpr int32_t USERLIST_HORZ_PICTURES = 27;
constexpr int32_t USERLIST_VERT_PICTURES = 22;

class CUserListBar : public CPanelObject {
 public:
  // The engine's creation hook names the bar.
  void OnCreate() override { Build(); }
  uint32_t OnEvent(EngineEvent* event) override;

  // The application whose records fill the rows.
  void SetApp(CGameAppBase* app) { app_ = app; }

  // Names the bar "UserListBar".
  virtual void Build();
  // 1. The block, header, scroll bars and corners; nothing (and an error
  // report to the engine) without "SystemUserListBar".
  virtual void Create();
  // 2. Sizes and places every part inside the bar's rectangle, then draws
  // the header and refreshes.
  virtual void LayoutRows();
  // 3, 4. A column at the end; the column count.
  virtual int32_t AddColumn(const UserListColumn* column);
  virtual int32_t AddColumn(int32_t kind, int32_t width, const char* caption, int32_t word0,
                            int32_t word1, int32_t word2);
  // Every column gone (the room's record asks for others).
  void ClearColumns();
  // 5. Refills the rows from the records and lays both scroll bars out at
  // their kept positions.
  virtual void Refresh();
  // 6. The captions, the header corner and the scroll corner.
  virtual void LoadHeader();
  // 7.
  virtual CUserListBlock* GetBlock() { return block_; }
  // 8. Taken chairs and onlookers, at least the chair count + 3.
  virtual int32_t CountRows();
  // 9-12. One step: 10 pixels sideways, one row up or down.
  virtual void ScrollLeft();
  virtual void ScrollRight();
  virtual void ScrollRowUp();
  virtual void ScrollRowDown();
  // 13. Moves the rows (and, sideways, the captions) to the position.
  virtual void OnScrollPosition(const ScrollPositionRecord* record, int32_t orientation);

  int32_t GetColumnCount() const { return column_count_; }
  int32_t GetTotalWidth() const { return total_width_; }
  const std::vector<UserListColumn>& GetColumns() const { return columns_; }
  CCanvasObject* GetHeader() const { return header_; }
  CCanvasObject* GetHeaderCorner() const { return header_corner_; }
  CCanvasObject* GetScrollCorner() const { return scroll_corner_; }
  CSkinScrollBar* GetHorzBar() const { return horz_bar_; }
  CSkinScrollBar* GetVertBar() const { return vert_bar_; }

 private:
  CSkinScrollBar* MakeScrollBar(int32_t orientation, int32_t pictures);
  // The header's height, the vertical bar's width, the horizontal bar's
  // height and the horizontal bar's length (the bar less the vertical bar).
  int32_t HeaderHeight();
  int32_t VertWidth();
  int32_t HorzHeight();
  int32_t HorzPage();
  int32_t SideStepPage();
  int32_t VertPage();
  void FillRows();
  // The block's clip to the list area and its top-left corner at the list's.
  void PlaceBlock();
  // A scroll bar laid out at its kept position with the page and total
  // given, telling the bar (which moves the rows).
  void LayoutBar(CSkinScrollBar* bar, double position, double page, double total);

  CGameAppBase* app_ = nullptr;
  // Parts, owned by the object module.
  CCanvasObject* header_ = nullptr;
  CCanvasObject* header_corner_ = nullptr;
  CCanvasObject* scroll_corner_ = nullptr;
  CSkinScrollBar* horz_bar_ = nullptr;
  CSkinScrollBar* vert_bar_ = nullptr;
  CUserListBlock* block_ = nullptr;
  std::vector<UserListColumn> columns_;
  int32_t column_count_ = 0;
  int32_t total_width_ = 0;
};
