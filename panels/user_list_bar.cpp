/*
 * Builds and runs a scrolling table of the people at a game table: a header canvas with captions,
 * a block of rows below it, two scroll bars and two corner pieces. Columns come first, because
 * their summed width sizes the header and the block when the parts are created. Layout places the
 * parts and ends in a refresh, which refills the rows from the application and sizes the block to
 * them. Scrolling takes one path: a step lays out a scroll bar at a new position, the bar notifies
 * this object, and the event handler moves the rows and, for sideways scrolling, the header.
 */
#include "panels/user_list_bar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/module_message.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/button_control.h"
#include "panels/skin_scroll_bar.h"
#include "panels/whole_pixels.h"
#include "shell/game_app_base.h"

namespace {

constexpr const char* kHeaderPicture = "SystemUserListBar";
constexpr const char* kDividePicture = "SystemDivide";
constexpr const char* kCornerPicture = "滚动角";
// The scroll bar's thumb before the first layout.
constexpr int32_t kThumbLength = 100;
// The parts show and hide with the bar and hear its listeners.
constexpr uint32_t kListPartLink = LINK_OWNED | LINK_SHOW | LINK_HIDE | LINK_LISTENERS;
// The scroll bars show and hide with the rows, but stay where they are put.
constexpr uint32_t kListScrollBarLink = LINK_OWNED | LINK_SHOW | LINK_HIDE;

// Cuts all four edges to whole numbers, as RECT holds integers while object positions are doubles.
RECT Rect(double left, double top, double right, double bottom) {
  return {Truncated(left), Truncated(top), Truncated(right), Truncated(bottom)};
}

// Objects are placed by their centre.
void PlaceTopLeft(CEngineObject* object, double left, double top) {
  // For example, an object 40 wide whose left edge should be at 10 is moved to x = 30.
  object->MoveTo(left + object->GetWidth() / 2, top + object->GetHeight() / 2);
}

}  // namespace

void CUserListBar::Build() { SetName("UserListBar"); }

// Keeps the count and the total width in step with the list: columns of 80 and 120 give 2 and 200.
// A null column changes nothing and returns the present count.
int32_t CUserListBar::AddColumn(const UserListColumn* column) {
  if (!column) return column_count_;
  columns_.push_back(*column);
  ++column_count_;
  total_width_ += column->width;
  return column_count_;
}

void CUserListBar::ClearColumns() {
  columns_.clear();
  column_count_ = 0;
  total_width_ = 0;
}

int32_t CUserListBar::AddColumn(int32_t kind, int32_t width, const char* caption, int32_t word0,
                                int32_t word1, int32_t word2) {
  UserListColumn column;
  column.kind = kind;
  column.width = width;
  // A null caption becomes an empty one, since a string cannot be built from null.
  column.caption = caption ? caption : "";
  column.words[0] = word0;
  column.words[1] = word1;
  column.words[2] = word2;
  return AddColumn(&column);
}

// Makes one scroll bar, horizontal for orientation 0 and vertical otherwise. The rows' block must
// exist by now, because the bar is linked to it as a child. Returns null when the bar could not be
// attached, and the layout then counts its thickness as 0.
CSkinScrollBar* CUserListBar::MakeScrollBar(int32_t orientation, int32_t pictures) {
  auto* bar = new CSkinScrollBar;
  AddObject(bar);
  if (!bar->IsAttached()) {
    delete bar;
    return nullptr;
  }
  ImageFrameRecord picture[5];
  // The argument is the first of five consecutive string settings that name the pictures, in this
  // order: track, thumb, pattern, the left or up button, the right or down button.
  for (int32_t i = 0; i < 5; ++i) picture[i] = LoadResource(GetStringSetting(pictures + i), 0);
  // As thick as the track's picture, the thumb 100 long.
  if (orientation == 0)
    bar->Create(GetId(), kThumbLength, picture[0].height, 0, 0);
  else
    bar->Create(GetId(), picture[0].width, kThumbLength, 1, 0);
  bar->SetTrack(&picture[0]);
  bar->SetThumb(&picture[1]);
  bar->SetPattern(&picture[2]);
  if (orientation == 0) {
    bar->CreateLeftButton(&picture[3]);
    bar->CreateRightButton(&picture[4]);
  } else {
    bar->CreateUpButton(&picture[3]);
    bar->CreateDownButton(&picture[4]);
  }
  bar->SetZ(GetZ() + USERLIST_PART_DEPTH);
  bar->Show();
  block_->AddChild(bar, kListScrollBarLink);
  return bar;
}

// Builds the parts in order of need: the block before the scroll bars that become its children,
// and the bars before the corners that take their size from them. The columns should be in place
// already, as their total width is used here. A missing header picture ends the build before the
// block is set, so a later call can try again.
void CUserListBar::Create() {
  if (block_) return;  // built once
  const ImageFrameRecord header = LoadResource(kHeaderPicture, 0);
  const ImageFrameRecord row = LoadResource(USERLIST_ROW_PICTURE, 0);
  if (!header.image) {
    // The report carries the address of this local, which is valid only until the block is left.
    uint32_t id = GetId();
    if (GameCore* core = GetCore())
      core->SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT,
                              reinterpret_cast<uintptr_t>(&id), 0);
    return;
  }
  // Without the row picture the block starts with no height, but the build goes on.
  const int32_t row_height = row.image ? row.height : 0;

  auto* block = new CUserListBlock;
  AddObject(block);
  // A block that was not attached is deleted here, and the member stays null so that the other
  // methods keep returning early.
  if (!block->IsAttached()) {
    delete block;
    return;
  }
  block_ = block;
  block_->SetApp(app_);
  // This size is provisional: the layout at the end refills the rows and resizes the block from
  // their real number.
  block_->Create(total_width_, row_height * CountRows());
  block_->SetColumns(&columns_);
  block_->SetZ(GetZ() + USERLIST_PART_DEPTH);  // before the menu, which stands above it
  block_->CreatePopup();
  block_->Show();
  AddChild(block_, kListScrollBarLink);

  header_ = CreateCanvas(total_width_, header.height, ENGINE_EMPTY_COLOUR);
  if (header_) {
    header_->SetColourKey(ENGINE_EMPTY_COLOUR);
    header_->SetZ(GetZ() + USERLIST_PART_DEPTH);
    header_->Show();
    header_->SetInputOwner(true);
    AddChild(header_, kListPartLink);
  }
  // A wheel turn over the header (which takes the focus) moves the rows.
  AddListener(ORVALIS_EVENT_WHEEL_UP, GetId(), SKIN_SCROLL_UP, 0, 0);
  AddListener(ORVALIS_EVENT_WHEEL_DOWN, GetId(), SKIN_SCROLL_DOWN, 0, 0);

  horz_bar_ = MakeScrollBar(0, USERLIST_HORZ_PICTURES);
  vert_bar_ = MakeScrollBar(1, USERLIST_VERT_PICTURES);

  for (CCanvasObject** corner : {&header_corner_, &scroll_corner_}) {
    // The header's corner is as high as the header picture and the other as high as the horizontal
    // bar; both are as wide as the vertical bar.
    const int32_t height = corner == &header_corner_ ? header.height : HorzHeight();
    *corner = CreateCanvas(VertWidth(), height, ENGINE_EMPTY_COLOUR);
    if (!*corner) continue;
    (*corner)->SetColourKey(ENGINE_EMPTY_COLOUR);
    (*corner)->SetZ(GetZ() + USERLIST_CORNER_DEPTH);
    (*corner)->Show();
    AddChild(*corner, kListPartLink);
  }
  // And over the rows, which take the focus when clicked.
  block_->AddListener(ORVALIS_EVENT_WHEEL_UP, GetId(), SKIN_SCROLL_UP, 0, 0);
  block_->AddListener(ORVALIS_EVENT_WHEEL_DOWN, GetId(), SKIN_SCROLL_DOWN, 0, 0);

  LayoutRows();
}

// A part that was not made counts as 0 in these three sizes, which leaves its space to the rows.
int32_t CUserListBar::HeaderHeight() { return header_ ? Truncated(header_->GetHeight()) : 0; }
int32_t CUserListBar::VertWidth() { return vert_bar_ ? Truncated(vert_bar_->GetWidth()) : 0; }
int32_t CUserListBar::HorzHeight() { return horz_bar_ ? Truncated(horz_bar_->GetHeight()) : 0; }
// The page of the layout and the refresh: the horizontal bar's length.  The
// side steps take the whole bar's width as their page.
int32_t CUserListBar::HorzPage() { return Truncated(GetWidth() - VertWidth()); }
int32_t CUserListBar::SideStepPage() { return Truncated(GetWidth()); }
// A bar 300 high with a header of 20 and a horizontal scroll bar of 16 has a page of 264.
int32_t CUserListBar::VertPage() {
  return Truncated(GetHeight() - HeaderHeight() - HorzHeight());
}

// Puts the block back to its unscrolled place under the header and clips it to the area between
// the header and the scroll bars. Any scroll offset is lost here, so callers follow it with a
// layout of the scroll bars, whose notices restore it.
void CUserListBar::PlaceBlock() {
  block_->SetClipRect(Rect(GetLeft(), GetTop() + HeaderHeight(), GetRight() - VertWidth(),
                           GetBottom() - HorzHeight()));
  PlaceTopLeft(block_, GetLeft(), GetTop() + HeaderHeight());
  block_->Invalidate();
}

// Sets the bar's position and range, then has it notify its owner. That notice is what moves the
// rows, so laying out a bar without it would leave the thumb and the rows apart.
void CUserListBar::LayoutBar(CSkinScrollBar* bar, double position, double page, double total) {
  if (!bar) return;
  bar->Layout(position, page, total, -1.0);
  bar->NotifyOwner();
}

void CUserListBar::LayoutRows() {
  // Until the block and the header exist there is nothing to place, and a negative width would
  // give unusable sizes.
  if (!block_ || !header_ || GetWidth() < 0) return;
  const double left = GetLeft(), top = GetTop(), right = GetRight(), bottom = GetBottom();
  const int32_t H = HeaderHeight(), W = VertWidth(), B = HorzHeight();

  // Columns narrower than the visible width are widened to it.
  const double visible = GetWidth() - (header_corner_ ? header_corner_->GetWidth() : 0);
  // With columns totalling 300 in a bar 420 wide and a corner of 16, the total becomes 404 and the
  // header canvas is resized to match. The refresh below gives the block the same width, so
  // captions and rows scroll over the same range.
  if (total_width_ < visible) {
    total_width_ = Truncated(visible);
    SizeCanvas(this, header_, total_width_, H);
  }
  header_->SetClipRect(Rect(left, top, right, top + H));
  PlaceTopLeft(header_, left, top);
  if (header_corner_) PlaceTopLeft(header_corner_, right - header_corner_->GetWidth(), top);

  PlaceBlock();

  if (horz_bar_) {
    // The length stops short of the vertical bar, leaving the bottom right for the corner piece.
    const int32_t length = HorzPage();
    horz_bar_->Resize(length, B);
    // The bar's place is its track's: the left button stands before it.
    CEngineObject* first = horz_bar_->GetFirstArrow();
    PlaceTopLeft(horz_bar_, left + (first ? first->GetWidth() : 0), bottom - B);
    LayoutBar(horz_bar_, horz_bar_->GetPosition(), length, block_->GetWidth());
  }
  if (vert_bar_) {
    const int32_t length = VertPage();
    vert_bar_->Resize(W, length);
    CEngineObject* first = vert_bar_->GetFirstArrow();
    PlaceTopLeft(vert_bar_, right - W, top + H + (first ? first->GetHeight() : 0));
    LayoutBar(vert_bar_, vert_bar_->GetPosition(), length, block_->GetHeight());
  }
  if (scroll_corner_)
    PlaceTopLeft(scroll_corner_, right - scroll_corner_->GetWidth(),
                 bottom - scroll_corner_->GetHeight());
  // Redrawn after the sizing above, so that the captions go onto the canvas at its final width.
  LoadHeader();
  // Comes last because it uses the widened total; it also lays out both bars again, now against
  // the height of the refilled rows.
  Refresh();
}

void CUserListBar::LoadHeader() {
  const ImageFrameRecord header = LoadResource(kHeaderPicture, 0);
  if (header_) {
    header_->Clear();
    header_->SetTextColour(app_ ? app_->GetPlayerViewHeaderColor() : 0, 1.0);
    header_->SetFont(USERLIST_FONT_SIZE, 400, USERLIST_FONT_FACE);
    if (header.image) header_->DrawImage(&header, 0, 0, 0, 0, 0, 1.0);
    const ImageFrameRecord divide = LoadResource(kDividePicture, 0);
    // Runs along the left edges of the columns. Widths of 80, 120 and 60 put dividers at 80 and
    // 200 and captions at 3, 84 and 204; the first column has no divider.
    int32_t x = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const UserListColumn& column = columns_[i];
      if (i == 0) {
        header_->DrawText(3, 3, column.caption.c_str());
      } else {
        if (divide.image && divide.width > 0 && divide.height > 0)
          header_->DrawImage(&divide, x, 2, divide.width, divide.height, 0, 1.0);
        header_->DrawText(x + 4, 3, column.caption.c_str());
      }
      x += column.width;
    }
    header_->Invalidate();
  }
  if (header_corner_) {
    header_corner_->Clear();
    if (header.image) header_corner_->DrawImage(&header, 0, 0, 0, 0, 0, 1.0);
    header_corner_->Invalidate();
  }
  const ImageFrameRecord corner = LoadResource(kCornerPicture, 0);
  if (scroll_corner_ && corner.image && corner.height > 0) {
    scroll_corner_->Clear();
    scroll_corner_->DrawImage(&corner, 0, 0, 0, 0, 0, 1.0);
    scroll_corner_->Invalidate();
  }
}

// Gives the height of the first build. The result is the larger of the people present and the
// player count plus 3: two seated, one looker and a player count of 4 give max(3, 7) = 7. Without
// an application it is 0.
int32_t CUserListBar::CountRows() {
  if (!app_) return 0;
  int32_t count = 0;
  for (int chair = 0; chair < kSeatCount; ++chair) count += app_->IsChairTaken(chair) ? 1 : 0;
  for (int i = 0; i < kLookerCount; ++i) {
    const UserRecord* looker = app_->GetLookerUser(i);
    count += looker && looker->userId != 0 ? 1 : 0;
  }
  return std::max(count, int32_t(app_->GetPlayerCount()) + 3);
}

// Rebuilds the rows from nothing: taken chairs in order, then lookers, then blank rows up to the
// minimum.
void CUserListBar::FillRows() {
  block_->ClearRows();
  if (!app_) return;
  UserRowRecord row{};
  auto add = [&](const UserRecord* user) {
    // The record is reused for each row, so it is reset first; otherwise a blank row would still
    // show the user before it.
    row = UserRowRecord{};
    if (user) row.user = *user;
    // Alternates 1, 2, 1, 2 from the number of rows already added, blank ones included.
    row.stripe = block_->GetRowCount() % 2 + 1;
    block_->AddRow(&row);
  };
  // In a random-table room a player sees only himself among the players.
  const bool only_self = app_->IsRandomTableRoom() && !app_->IsSelfLooker();
  for (int chair = 0; chair < kSeatCount; ++chair) {
    if (!app_->IsChairTaken(chair)) continue;
    const UserRecord* seat = app_->GetSeatUser(chair);
    // This drops other players' seats only; the lookers below are listed in either case.
    if (only_self && uint32_t(seat->userId) != app_->GetUserId()) continue;
    add(seat);
  }
  for (int i = 0; i < kLookerCount; ++i) {
    const UserRecord* looker = app_->GetLookerUser(i);
    if (looker && looker->userId != 0) add(looker);
  }
  // With a player count of 4 the list has at least 7 rows, so three people are followed by four
  // blank ones. The sum is made in 64 bits, so adding 3 cannot overflow.
  const int64_t least = int64_t(app_->GetPlayerCount()) + 3;
  while (block_->GetRowCount() < least) add(nullptr);
}

// The order matters: the rows are filled before their count sizes the block, and the bars are laid
// out after the block has its new size and place.
void CUserListBar::Refresh() {
  if (!block_) return;
  FillRows();
  block_->Resize(total_width_, block_->GetRowHeight() * block_->GetRowCount());
  PlaceBlock();
  // The notices move the rows back to the kept positions.
  if (vert_bar_) LayoutBar(vert_bar_, vert_bar_->GetPosition(), VertPage(), block_->GetHeight());
  if (horz_bar_) LayoutBar(horz_bar_, horz_bar_->GetPosition(), HorzPage(), block_->GetWidth());
  block_->RedrawAll();
}

void CUserListBar::ScrollLeft() {
  if (!horz_bar_ || !block_) return;
  const int32_t position = horz_bar_->GetPosition();
  const int32_t next = std::max(position - USERLIST_SIDE_STEP, 0);
  // Already at the left end, so no layout or notice is needed.
  if (next == position) return;
  LayoutBar(horz_bar_, next, SideStepPage(), block_->GetWidth());
}

void CUserListBar::ScrollRight() {
  if (!horz_bar_ || !block_) return;
  // The step stops at the bar's largest position, and the outer max keeps the result from going
  // below 0.
  const int32_t next = std::max(
      std::min(horz_bar_->GetPosition() + USERLIST_SIDE_STEP, horz_bar_->GetMaxPosition()), 0);
  LayoutBar(horz_bar_, next, SideStepPage(), block_->GetWidth());
}

void CUserListBar::ScrollRowUp() {
  if (!vert_bar_ || !block_) return;
  const int32_t position = vert_bar_->GetPosition();
  // One row per step, stopping at the top: with rows 20 high, position 30 goes to 10 and then to
  // 0.
  const int32_t next = std::max(position - block_->GetRowHeight(), 0);
  if (next == position) return;
  LayoutBar(vert_bar_, next, vert_bar_->GetLength(), block_->GetHeight());
}

void CUserListBar::ScrollRowDown() {
  if (!vert_bar_ || !block_) return;
  // With rows 20 high and a largest position of 60, position 50 goes to 60, not 70.
  const int32_t next = std::max(
      std::min(vert_bar_->GetPosition() + block_->GetRowHeight(), vert_bar_->GetMaxPosition()), 0);
  LayoutBar(vert_bar_, next, vert_bar_->GetLength(), block_->GetHeight());
}

// Works from the bar's own edges and the absolute position, so repeating a notice does not add to
// the offset. With the left edge at 100, a position of 40 and a block 600 wide, the block's left
// edge is 60 and its centre 360.
void CUserListBar::OnScrollPosition(const ScrollPositionRecord* record, int32_t orientation) {
  if (!record || !block_) return;
  if (orientation == 0) {
    // The captions scroll sideways with the rows.
    const double left = GetLeft() - record->position;
    block_->MoveTo(left + block_->GetWidth() / 2, block_->GetY());
    if (header_) header_->MoveTo(left + header_->GetWidth() / 2, header_->GetY());
  } else {
    // The header's height is added because the rows start below it; the header itself keeps its
    // place in vertical scrolling.
    const double top = GetTop() + HeaderHeight() - record->position;
    block_->MoveTo(block_->GetX(), top + block_->GetHeight() / 2);
  }
  block_->Invalidate();
  if (header_) header_->Invalidate();
}

// Scroll and refresh events end here with 1, as does a null event; others go on to the base panel.
uint32_t CUserListBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case ORVALIS_EVENT_SCROLL_POSITION:
      // The first parameter carries a pointer to the position record and the second the
      // orientation, 0 being horizontal.
      OnScrollPosition(reinterpret_cast<const ScrollPositionRecord*>(event->p1),
                       int32_t(event->p2));
      return 1;
    case SKIN_SCROLL_RIGHT:
      ScrollRight();
      return 1;
    case SKIN_SCROLL_LEFT:
      ScrollLeft();
      return 1;
    case SKIN_SCROLL_UP:
      ScrollRowUp();
      return 1;
    case SKIN_SCROLL_DOWN:
      ScrollRowDown();
      return 1;
    case USERLIST_EVENT_REFRESH:
      Refresh();
      return 1;
    case USERLIST_EVENT_CLEAR_LOOK_ON:
      // Unlike the cases above, this event still goes to the base class after the block has
      // cleared its set.
      if (block_) block_->ClearLookOnSet();
      return CPanelObject::OnEvent(event);
    default:
      return CPanelObject::OnEvent(event);
  }
}
