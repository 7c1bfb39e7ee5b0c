// The user list's rows: filling, drawing, hovering and hit-testing.  The
// menu and its commands are in user_list_block_menu.cpp.
#include "panels/user_list_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/canvas_sizing.h"
#include "panels/popup_menu.h"
#include "panels/user_list_text.h"
#include "shell/truncate_with_ellipsis.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/platform_helpers.h"

namespace {

constexpr const char* kLookOnPicture = "bit_LookOn";
// Cells: text at (cell x + 4, row top + 12); the nickname after the picture.
constexpr int32_t kCellTextLeft = 4;
constexpr int32_t kCellTextRight = 2;  // kept clear before the next column
constexpr int32_t kCellTextTop = 12;
constexpr int32_t kNameLeft = 34;
// The picture's box: 32 x 30 at (cell x + 1, row top + 1).
constexpr int32_t kPictureWidth = 32;
constexpr int32_t kPictureHeight = 30;
// Cuts of the shorter columns, in bytes.
constexpr int kShortCut = 10;
constexpr int kSecondNameCut = 12;

}  // namespace

// Negative sizes are clamped to 0. If the body canvas cannot be made, no listener is registered
// and row_height_ stays 0; most other methods test canvas_ first and then do nothing.
void CUserListBlock::Create(int32_t width, int32_t height) {
  if (canvas_) return;  // built once
  canvas_ = CreateCanvas(std::max(width, 0), std::max(height, 0), ENGINE_EMPTY_COLOUR);
  if (!canvas_) return;
  canvas_->SetColourKey(ENGINE_EMPTY_COLOUR);
  canvas_->Clear();
  SetBody(canvas_, USERLIST_BODY_LINK);
  // Height 0 for now: the row height comes from the picture loaded below, so DrawRow sizes this
  // canvas on first use.
  row_canvas_ = CreateCanvas(std::max(width, 0), 0, ENGINE_EMPTY_COLOUR);  // never shown
  if (row_canvas_) row_canvas_->SetColourKey(ENGINE_EMPTY_COLOUR);
  // Frame 0 sets the height of every row. Without the picture the height is 0, which DrawRow and
  // HitTestRow check before they copy or divide.
  const ImageFrameRecord row = LoadResource(USERLIST_ROW_PICTURE, 0);
  row_height_ = row.image ? row.height : 0;
  // Raised on the body, which the pointer finds; they come back here.
  const uint32_t self = GetId();
  AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, USERLIST_EVENT_OPEN_CARD, 0, 0);
  AddListener(ORVALIS_EVENT_RBUTTON_DOWN, self, USERLIST_EVENT_OPEN_MENU, 0, 0);
  AddListener(ORVALIS_EVENT_MOUSE_LEAVE, self, USERLIST_EVENT_LEAVE, 0, 0);
  AddListener(ORVALIS_EVENT_MOUSE_MOVE, self, USERLIST_EVENT_HOVER, 0, 0);
  SetInputOwner(true);
}

// Drops the data only; the old pixels stay until RedrawAll. The look-on permissions are kept, so
// they outlast a refill of the rows.
void CUserListBlock::ClearRows() {
  rows_.clear();
  // The menu's commands act on this index, so one chosen after the rows are cleared finds no row
  // and does nothing, rather than reaching whoever now has that place.
  selected_ = -1;
  hovered_ = -1;
}

// Only the pointer is kept: the array must outlive the block or be replaced here, and changed
// columns show at the next draw.
void CUserListBlock::SetColumns(const std::vector<UserListColumn>* columns) {
  columns_ = columns;
}

// Draws nothing, so rows can be added in a batch and shown by one RedrawAll. A null record adds
// nothing and still returns the count.
int32_t CUserListBlock::AddRow(const UserRowRecord* record) {
  if (record) rows_.push_back(*record);
  return int32_t(rows_.size());
}

void CUserListBlock::Resize(int32_t width, int32_t height) {
  if (!canvas_) return;
  SizeCanvas(this, canvas_, width, height);
  canvas_->Invalidate();
  Invalidate();
}

void CUserListBlock::RedrawAll() {
  if (!canvas_) return;
  // Clearing the whole canvas first also wipes the bands of rows that no longer exist after the
  // list has shrunk.
  canvas_->Clear();
  for (int32_t i = 0; i < int32_t(rows_.size()); ++i) DrawRow(i);
  canvas_->Invalidate();
}

// A row is drawn on the hidden row canvas and copied into its band: the
// canvas's picture drawing re-keys every pixel it holds, which over the
// whole list would cost a pass of the full canvas per picture.
void CUserListBlock::DrawRow(int32_t index) {
  if (!canvas_ || !IsRow(index)) return;
  const UserRowRecord& row = rows_[size_t(index)];
  const int32_t width = canvas_->GetPixelWidth(), height = canvas_->GetPixelHeight();
  // In 64 bits, so that a large index cannot overflow before the band is clamped to the canvas.
  const int64_t top = int64_t(index) * row_height_;
  canvas_->FillRect(0, int32_t(std::min<int64_t>(top, height)), width,
                    int32_t(std::min<int64_t>(top + row_height_, height)));  // the key: clear
  canvas_->Invalidate();
  if (!row_canvas_ || row_height_ < 1 || width < 1 || top >= height) return;
  // The copy below uses one width for both canvases, so the row canvas must match the body's width
  // exactly.
  if (row_canvas_->GetPixelWidth() != width || row_canvas_->GetPixelHeight() != row_height_)
    SizeCanvas(this, row_canvas_, width, row_height_);
  row_canvas_->Clear();
  // Hover wins over the stripe: frame 0 under the pointer, 2 for stripe 1, 1 for any other stripe.
  const int32_t frame = row.hover ? 0 : row.stripe == 1 ? 2 : 1;
  const ImageFrameRecord background = LoadResource(USERLIST_ROW_PICTURE, frame);
  if (background.image) row_canvas_->DrawImage(&background, 0, 0, width, row_height_, 0, 1.0);
  if (row.user.userId > 0) DrawCells(index);
  const uint8_t* from = row_canvas_->GetPixels();
  uint8_t* to = canvas_->GetPixels();
  if (!from || !to) return;
  // A row crossing the bottom edge is cut: at top 96 of a canvas 100 high only 4 lines are copied,
  // which keeps the write inside the body's pixels.
  const int64_t lines = std::min<int64_t>(row_height_, height - top);
  std::memcpy(to + size_t(top) * size_t(width) * 4, from, size_t(lines) * size_t(width) * 4);
}

// Gives an empty record without an application, a table window or a file name, so callers test its
// image before drawing.
ImageFrameRecord CUserListBlock::CharacterPicture(int32_t character) {
  auto* wnd = app_ ? dynamic_cast<CGameTableWnd*>(app_->GetAppTableWnd()) : nullptr;
  if (!wnd) return {};
  const std::string key = wnd->GetPictureFile(character, 1);
  return key.empty() ? ImageFrameRecord{} : LoadResource(key.c_str(), 0);
}

void CUserListBlock::DrawPicture(const UserRowRecord& row, int32_t x) {
  constexpr int32_t top = 0;
  if (row.user.looker) {
    // An onlooker's mark at its own size, centred in the picture's box.
    const ImageFrameRecord mark = LoadResource(kLookOnPicture, 0);
    if (mark.image && mark.width > 0 && mark.height > 0)
      row_canvas_->DrawImage(&mark, x + 1 + (kPictureWidth - mark.width) / 2,
                         top + 3 + (kPictureHeight - mark.height) / 2, mark.width, mark.height,
                         0, 1.0);
    return;
  }
  const ImageFrameRecord face = CharacterPicture(row.user.state);
  if (face.image)
    row_canvas_->DrawImage(&face, x + 1, top + 1, kPictureWidth, kPictureHeight, 0, 1.0);
}

std::string CUserListBlock::GetCellText(int32_t kind, int32_t index) {
  if (!IsUserRow(index)) return {};
  const UserRecord& u = rows_[size_t(index)].user;
  char text[32] = {};
  switch (kind) {
    case 0:
      return TextField(u.nickname);
    case 1:
      std::snprintf(text, sizeof text, "%d", int(u.score));
      return text;
    case 2:
      std::snprintf(text, sizeof text, "%d", int(u.silver));
      return text;
    case 3:
      return CutWithDots(TextField(u.levelName), kShortCut);
    case 4:
      GetWealthTitle(u.silver, text);
      return CutWithDots(text, kShortCut);
    case 5:
      // An onlooker shows the player on the chair he watches.
      if (u.looker && app_)
        if (const UserRecord* seat = app_->GetSeatUser(u.chair))
          return CutWithDots(TextField(seat->nickname), kShortCut);
      // Blank for a seated player, and for an onlooker whose chair has no user.
      return {};
    case 7:
      return CutWithDots(TextField(u.secondName), kSecondNameCut);
    case 8:
      return UserSex(u) == 1 ? "美女" : UserSex(u) == 0 ? "帅哥" : "";
    default:
      return {};
  }
}

// DrawRow has already checked the index and the row canvas; neither is tested again here.
void CUserListBlock::DrawCells(int32_t index) {
  if (!columns_) return;
  constexpr int32_t top = 0;  // on the row canvas
  const UserRowRecord& row = rows_[size_t(index)];
  const bool own = app_ && uint32_t(row.user.userId) == app_->GetUserId();
  row_canvas_->SetFont(USERLIST_FONT_SIZE, own ? 700 : 400, USERLIST_FONT_FACE);
  row_canvas_->SetTextColour(app_ ? app_->GetPlayerViewTextColor() : 0, 1.0);
  int32_t x = 0;
  for (const UserListColumn& column : *columns_) {
    if (column.kind == 0) DrawPicture(row, x);
    // A text longer than its cell ends in dots before the next column.
    // Names, level names and second names come from other players: plain.
    NameBox cell;
    // A nickname column 100 wide at x 0 has its text between 34 and 98; a next column of 60 has
    // its between 104 and 158.
    cell.left = x + (column.kind == 0 ? kNameLeft : kCellTextLeft);
    cell.right = x + column.width - kCellTextRight;
    cell.top = top + kCellTextTop;
    DrawName(*row_canvas_, GetCellText(column.kind, index), cell);
    // Advances for empty cells too, so later columns stay in line with their captions.
    x += column.width;
  }
}

// The clip is tested first because the canvas can reach beyond the visible list. The canvas's own
// position then accounts for scrolling: with its top at -64 and rows of 32, y 10 is 74 down the
// canvas, row 2.
int32_t CUserListBlock::HitTestRow(int32_t x, int32_t y) {
  if (!canvas_) return -1;
  RECT clip;
  GetClipRect(&clip);
  if (!PtInRect(clip, x, y)) return -1;
  const double dx = x - canvas_->GetLeft();
  const double dy = y - canvas_->GetTop();
  if (dx < 0 || dx > canvas_->GetWidth() || dy < 0 || dy > canvas_->GetHeight()) return -1;
  if (row_height_ < 1) return -1;
  return int32_t(dy) / row_height_;
}

int32_t CUserListBlock::RowAt(const EngineEvent* event) {
  const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
  return mouse ? HitTestRow(mouse->x, mouse->y) : -1;
}

void CUserListBlock::OnHover(const EngineEvent* event) {
  const int32_t index = RowAt(event);
  // Over a filler row or past the last row the old highlight stays until another user's row is
  // entered or the mouse leaves. Moves within one row redraw nothing.
  if (!IsUserRow(index) || index == hovered_) return;
  if (IsRow(hovered_)) {
    rows_[size_t(hovered_)].hover = 0;
    DrawRow(hovered_);
  }
  hovered_ = index;
  // Set before the draw, since DrawRow picks the background frame from this flag.
  rows_[size_t(index)].hover = 1;
  DrawRow(index);
}

void CUserListBlock::OnLeave() {
  if (IsRow(hovered_)) {
    rows_[size_t(hovered_)].hover = 0;
    DrawRow(hovered_);
  }
  hovered_ = -1;
}

std::string CUserListBlock::GetRowName(int32_t index) {
  return IsRow(index) ? TextField(rows_[size_t(index)].user.nickname) : std::string();
}

// A filler row also gives 0, so 0 means "no person here" rather than a bad index.
int32_t CUserListBlock::GetRowUserId(int32_t index) {
  return IsRow(index) ? rows_[size_t(index)].user.userId : 0;
}

int32_t CUserListBlock::GetRowCharacter(int32_t index) {
  return IsRow(index) ? rows_[size_t(index)].user.state : 0;
}

int32_t CUserListBlock::GetRowSilver(int32_t index) {
  return IsRow(index) ? rows_[size_t(index)].user.silver : 0;
}

int32_t CUserListBlock::GetRowScore(int32_t index) {
  return IsRow(index) ? rows_[size_t(index)].user.score : 0;
}

std::string CUserListBlock::GetRowLevelName(int32_t index) {
  return IsRow(index) ? TextField(rows_[size_t(index)].user.levelName) : std::string();
}

uint32_t CUserListBlock::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case USERLIST_EVENT_OPEN_CARD:
      OnOpenCard(event);
      return 1;
    case USERLIST_EVENT_OPEN_MENU:
      OnOpenMenu(event);
      return 1;
    case USERLIST_EVENT_COPY_NAME:
      OnCopyName();
      return 1;
    case USERLIST_EVENT_DETAILS:
      OnDetails();
      return 1;
    case USERLIST_EVENT_CALL:
      OnCall();
      return 1;
    case USERLIST_EVENT_LEAVE:
      OnLeave();
      return 1;
    case USERLIST_EVENT_INFO:
      // The name, silver, score and level lines share this event, so pressing any of them just
      // closes the menu. The -1 pair is ignored when hiding.
      if (menu_ && menu_->IsVisible()) ShowPopup(0, -1, -1);
      return 1;
    case USERLIST_EVENT_HOVER:
      OnHover(event);
      return 1;
    case USERLIST_EVENT_LOOK_ON:
      OnToggleLookOn();
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}
