// The scrolling body of the side bar's user list: one drawn row per person
// at the table (the seated players first, then the onlookers, then empty
// filler rows), a hover highlight, a per-user context menu (details, silver,
// score, level, the look-on permission, a call, copying the name) and the
// set of onlookers this player lets see his cards.  The user list bar owns
// it, gives it its columns, refills it on every refresh and scrolls it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"
#include "shell/hall_records.h"

class CCanvasObject;
class CGameAppBase;
class CPopupMenu;

// A column of the list: its kind (what its cells show), its width in
// pixels, the caption over it and three words kept with it.
// Kinds: 0 picture and nickname, 1 score, 2 silver, 3 level name, 4 wealth
// title, 5 the watched player (onlookers), 7 second name, 8 "美女"/"帅哥";
// any other kind stays empty.
struct UserListColumn {
  int32_t kind = 0;
  int32_t width = 0;
  std::string caption;
  int32_t words[3] = {};
};

// The block's own events: its input listeners and the menu's items send
// them to the block itself (p2 the mouse record where the engine raises one).
constexpr uint32_t USERLIST_EVENT_OPEN_CARD = 1052;   // left button down
constexpr uint32_t USERLIST_EVENT_OPEN_MENU = 1053;   // right button down
constexpr uint32_t USERLIST_EVENT_COPY_NAME = 1054;   // "复制玩家名"
constexpr uint32_t USERLIST_EVENT_DETAILS = 1056;     // "查看详细"
constexpr uint32_t USERLIST_EVENT_CALL = 1057;        // "呼叫玩家"
constexpr uint32_t USERLIST_EVENT_LEAVE = 1059;       // the mouse left the block
constexpr uint32_t USERLIST_EVENT_INFO = 1060;        // the menu's information lines
constexpr uint32_t USERLIST_EVENT_HOVER = 1061;       // the mouse moved over the block
constexpr uint32_t USERLIST_EVENT_LOOK_ON = 1062;     // "允许旁观看牌" / "禁止旁观看牌"

// The request that answers an onlooker, the call's sound and record.
constexpr uint32_t USERLIST_LOOK_ON_COLOUR = 2906200;
constexpr int32_t USERLIST_CALL_RECORD_WORDS = 10;

// The rows' picture; the rows and the bar's header write in 宋体 12.
inline constexpr const char* USERLIST_ROW_PICTURE = "UserListBlock";
inline constexpr const char* USERLIST_FONT_FACE = "宋体";
constexpr int32_t USERLIST_FONT_SIZE = 12;

// The menu: rows of 162 x 30 in 宋体 12 on light grey, well above the rows.
constexpr int32_t USERLIST_MENU_WIDTH = 162;
constexpr int32_t USERLIST_MENU_ROW_HEIGHT = 30;
constexpr int32_t USERLIST_MENU_FONT = 12;
constexpr uint32_t USERLIST_MENU_BACKGROUND = 0xF0F0F0;
constexpr double USERLIST_MENU_DEPTH = 100.0;
// The menu's rows by index (separators not counted).
enum UserListMenuItem : int32_t {
  USERLIST_ITEM_NAME = 0,
  USERLIST_ITEM_DETAILS = 1,
  USERLIST_ITEM_SILVER = 2,
  USERLIST_ITEM_SCORE = 3,
  USERLIST_ITEM_LEVEL = 4,
  USERLIST_ITEM_LOOK_ON = 5,
  USERLIST_ITEM_CALL = 6,
  USERLIST_ITEM_COPY = 7,
};

// The body follows the panel in everything (as the popup menu's does).
constexpr uint32_t USERLIST_BODY_LINK = 0x1BC0EB;

// One row: the user's whole record as it was when the row was added (all
// zero for a filler row), its stripe (1 at an even position, 2 at an odd
// one) and whether the pointer rests on it.
struct UserRowRecord {
  UserRecord user;
  int32_t stripe;
  int32_t hover;
  int32_t words[4];
};

class CUserListBlock : public CPanelObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override;
  using CPanelObject::Resize;

  // The application whose records, channel and table window the block uses.
  void SetApp(CGameAppBase* app) { app_ = app; }

  // 1. Sizes the panel, makes its keyed body canvas of that size and
  // registers the four input listeners; the block owns its input.
  virtual void Create(int32_t width, int32_t height);
  // 2. The context menu, once; no row selected.
  virtual void CreatePopup();
  // 3. Stores the selection and plays "SndSelectBlock".
  virtual void SelectRow(int32_t index);
  // 4. show 0 hides the menu; otherwise refreshes it for the selected row
  // and shows it at (x, y), or at the block's right edge when either is
  // negative, kept inside the side bar's rectangle.
  virtual void ShowPopup(int32_t show, int32_t x, int32_t y);
  // 5. No rows, no selection, no hover.
  virtual void ClearRows();
  // 6. The bar's column array, read at every draw.
  virtual void SetColumns(const std::vector<UserListColumn>* columns);
  // 7. Appends a copy; the new row count.
  virtual int32_t AddRow(const UserRowRecord* record);
  // 8. Clears the canvas and draws every row.
  virtual void RedrawAll();
  // 9. The row's band: its background frame and, for a user, its cells.
  virtual void DrawRow(int32_t index);
  // 10. The panel and its canvas (pixels and size).
  virtual void Resize(int32_t width, int32_t height);
  // 11. The row index under a view point, -1 outside the visible list or
  // the canvas (an index past the rows is possible: callers compare).
  virtual int32_t HitTestRow(int32_t x, int32_t y);
  // 12-17. A row's values; "" or 0 for an index outside the rows.
  virtual std::string GetRowName(int32_t index);
  virtual int32_t GetRowUserId(int32_t index);
  virtual int32_t GetRowCharacter(int32_t index);
  virtual int32_t GetRowSilver(int32_t index);
  virtual int32_t GetRowScore(int32_t index);
  virtual std::string GetRowLevelName(int32_t index);

  // What a cell of that column kind shows on the row ("" for a filler row
  // and for kinds without text; kind 0 gives the nickname beside the
  // picture).
  std::string GetCellText(int32_t kind, int32_t index);

  bool IsLookOnAllowed(int32_t user_id) const { return look_on_allowed_.count(user_id) != 0; }
  // Nothing for an id not in the set.
  void RemoveUser(int32_t user_id) { look_on_allowed_.erase(user_id); }
  void ClearLookOnSet() { look_on_allowed_.clear(); }

  // The frame height of "UserListBlock" (0 without the picture).
  int32_t GetRowHeight() const { return row_height_; }
  int32_t GetRowCount() const { return int32_t(rows_.size()); }
  const UserRowRecord* GetRow(int32_t index) const {
    return IsRow(index) ? &rows_[size_t(index)] : nullptr;
  }
  int32_t GetHoveredRow() const { return hovered_; }
  int32_t GetSelectedRow() const { return selected_; }
  CCanvasObject* GetCanvas() const { return canvas_; }
  // The last row drawn (its text format shows the weight it was drawn in).
  CCanvasObject* GetRowCanvas() const { return row_canvas_; }
  CPopupMenu* GetMenu() const { return menu_; }

 private:
  bool IsRow(int32_t index) const { return index >= 0 && size_t(index) < rows_.size(); }
  // A row with a positive user id: a person, not a filler.
  bool IsUserRow(int32_t index) const { return IsRow(index) && rows_[size_t(index)].user.userId > 0; }
  // The row under the event's mouse record, -1 for none.
  int32_t RowAt(const EngineEvent* event);
  // On the row canvas, whose top is the row's.
  void DrawCells(int32_t index);
  void DrawPicture(const UserRowRecord& row, int32_t x);
  void OnHover(const EngineEvent* event);
  void OnLeave();
  void OnOpenCard(const EngineEvent* event);
  void OnDetails();
  void OnOpenMenu(const EngineEvent* event);
  void OnToggleLookOn();
  void OnCall();
  void OnCopyName();
  void ShowUserInfo(int32_t user_id);
  void PlaceMenu(int32_t x, int32_t y);
  void RefreshMenu();
  // The character picture of size 1 (32 x 32), through the table window.
  ImageFrameRecord CharacterPicture(int32_t character);

  CGameAppBase* app_ = nullptr;
  CCanvasObject* canvas_ = nullptr;  // the body; the object module owns it
  CCanvasObject* row_canvas_ = nullptr;  // one row, drawn before it is copied in
  CPopupMenu* menu_ = nullptr;
  const std::vector<UserListColumn>* columns_ = nullptr;
  std::vector<UserRowRecord> rows_;
  int32_t hovered_ = -1;
  int32_t selected_ = -1;
  int32_t row_height_ = 0;
  std::unordered_set<int32_t> look_on_allowed_;
};
