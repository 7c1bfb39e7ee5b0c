/*
 * Keeps one list of outstanding card codes and one row of codes per seat, and draws the list on a
 * movable board and the rows on panels of their own. Chairs from outside are turned into seats
 * counted from the own chair, and rows and panels are indexed by seat. Create builds the hidden
 * board and its buttons once, whereas the menu and the row panels are made on first use and then
 * reused. Menu picks come back through OnEvent, which opens or hides panels. Adding cards draws
 * nothing, so DrawRemainCounts or DrawPlayerRows must follow.
 */
#include "table/game/card_counter_board.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/text_list.h"
#include "engine/widgets/text_list_item.h"
#include "rules/card_codes.h"
#include "shell/card_game_app.h"
#include "shell/game_table_wnd.h"
#include "shell/truncate_with_ellipsis.h"
#include "table/game/view_helpers.h"

namespace {

constexpr uint32_t kPartLink = 0x1BC0EB;
constexpr uint32_t kMenuLink = 0x118020;
constexpr uint32_t kWhite = 0xFFFFFF;

// The menu.
constexpr int32_t kMenuItemWidth = 100;
constexpr int32_t kMenuItemHeight = 30;
constexpr int32_t kMenuFont = 12;
// Kept clear at both ends of a menu row and of a player's row panel.
constexpr int32_t kNameMargin = 2;
// A row panel's name: its size and the row it is centred on.
constexpr int32_t kRowNameFont = 12, kRowNameMiddle = 10;
constexpr double kMenuRise = 100.0;

// The unseen cards' glyphs: columns of 16 pixels, rows of 14, jokers in
// column 0.
constexpr int32_t kRankGlyphWidth = 16;
constexpr int32_t kRankGlyphHeight = 13;
constexpr int32_t kRankRowStep = 14;
constexpr int32_t kRankLeft = 10;
constexpr int32_t kRankTop = 30;
constexpr int32_t kMaxRank = 15;

// A row panel: ten card corners of 12 x 28 pixels to a line.
constexpr int32_t kCornerWidth = 12;
constexpr int32_t kCornerHeight = 28;
constexpr int32_t kCornersPerLine = 10;
constexpr int32_t kCornerLeft = 13;
constexpr int32_t kCornerTop = 20;
constexpr const char* kRowFace = "牌正面50x68";
constexpr const char* kRowBack = "牌背面50x68";

// The board sits this far above the view's bottom edge.
constexpr int32_t kBottomMargin = 30;

bool IsCardCode(int32_t code) { return code >= 0 && code < kCounterCards; }

// The order outweighs the suit as long as suits stay below 1000: order 12 with suit 1 gives 12001,
// above order 11 with suit 3 at 11003. Cards of equal order end up side by side.
int32_t SortKey(int32_t code) {
  return GetCardOrder(code, 1, 0) * 1000 + GetCardSuit(code);
}

}  // namespace

// -1 marks a free place, while 0 is a valid card code, so zeroed arrays would read as full of
// cards.
CCardCounterBoard::CCardCounterBoard() {
  std::fill(std::begin(unseen_), std::end(unseen_), -1);
  for (auto& row : rows_) std::fill(std::begin(row), std::end(row), -1);
}

CCardCounterBoard::~CCardCounterBoard() = default;

// The clamp keeps every seat worked out from this total inside rows_ and rowPanels_, whatever
// count the application gives; with no application the full seat number is used.
int32_t CCardCounterBoard::ChairTotal() {
  CCardGameApp* app = GetCardGameApp();
  const int32_t n = app ? int32_t(app->GetPlayerCount()) : kCounterSeats;
  return std::clamp(n, 1, kCounterSeats);
}

int32_t CCardCounterBoard::OwnChair() {
  CCardGameApp* app = GetCardGameApp();
  return app ? int32_t(app->GetMyChair()) : 0;
}

// Walks round the table from the own chair, which gives 0: with 4 chairs and own chair 2, chair 1
// is reached at k = 3, since (2 + 3) % 4 = 1. A chair outside the table gives -1, which must not
// be used as an index.
int32_t CCardCounterBoard::GetSeatOffset(int32_t chair) {
  const int32_t n = ChairTotal();
  if (chair < 0 || chair >= n) return -1;
  const int32_t own = OwnChair();
  for (int32_t k = 0; k < n; ++k)
    if ((int64_t(own) + k) % n == chair) return k;
  return -1;
}

const int32_t* CCardCounterBoard::GetPlayerRow(int32_t seat) const {
  return seat >= 0 && seat < kCounterSeats ? rows_[seat] : nullptr;
}

CCanvasObject* CCardCounterBoard::GetRowPanel(int32_t seat) const {
  return seat >= 0 && seat < kCounterSeats ? rowPanels_[seat] : nullptr;
}

// ---- creation ----------------------------------------------------------------------------------

void CCardCounterBoard::Create() {
  if (bodyCanvas_) return;  // made once
  const ImageFrameRecord picture = LoadResource(kCounterPicture, 0);
  CCanvasObject* body = CreateCanvas(picture.image ? picture.width : 0,
                                     picture.image ? picture.height : 0, kColourKey);
  if (!body) return;
  body->SetColourKey(kColourKey);
  body->Clear();
  body->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  body->SetTopmost();
  body->SetZ(kCounterDepth);
  SetBody(body, kPartLink);
  SetDraggable(true);
  bodyCanvas_ = body;

  // A button the scene did not take is still owned here and is deleted; Create then goes on
  // without it, so the board is built even with either button missing.
  const auto make_button = [&](const char* name, const ControlNotifyRecord& notify) {
    const ImageFrameRecord frame = LoadResource(name, 0);
    auto* button = new CButtonControl;
    AddObject(button);
    if (!button->IsAttached()) {
      delete button;
      return static_cast<CButtonControl*>(nullptr);
    }
    button->Create(&frame, &notify, 0, 4);
    button->SetZ(body->GetZ() + 0.1);
    return button;
  };
  if (CButtonControl* close = make_button(kCounterClosePicture, {GetId(), ORVALIS_EVENT_HIDE, 0, 0})) {
    close->MoveTo(body->GetRight() - close->GetWidth() / 2 - 13,
                  body->GetTop() + close->GetHeight() / 2 + 6);
    AddChild(close, kPartLink);
  }
  if (CButtonControl* menu = make_button(kCounterMenuPicture, {GetId(), kCounterEventMenu, 0, 0})) {
    menu->SetNotifyOnPress();
    menu->MoveTo(body->GetX(), body->GetTop() + menu->GetHeight() / 2 + 6);
    AddChild(menu, kPartLink);
  }
  body->AddListener(ORVALIS_EVENT_RBUTTON_DOWN, GetId(), ORVALIS_EVENT_RBUTTON_DOWN, 0, 0);
  // Hidden until its button shows it.
  Hide();
  Invalidate();
}

// ---- events -----------------------------------------------------------------------------------

void CCardCounterBoard::HideMenu() {
  if (!menu_) return;
  menu_->Hide();
  menu_->Invalidate();
}

uint32_t CCardCounterBoard::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case kCounterEventMenu:
      if (menu_ && menu_->IsVisible())
        HideMenu();
      else
        ShowPopupMenu(int32_t(GetX()), int32_t(GetTop()));
      return 1;
    case ORVALIS_EVENT_RBUTTON_DOWN:
      if (const auto* mouse = reinterpret_cast<const MouseState*>(event->p2))
        ShowPopupMenu(mouse->x, mouse->y);
      return 1;
    case kCounterEventPlayer:
      ShowPlayerRow(int32_t(event->p1));
      HideMenu();
      return 1;
    case kCounterEventExpandAll: {
      const int32_t own = OwnChair();
      for (int32_t chair = 0; chair < ChairTotal(); ++chair)
        if (chair != own) ShowPlayerRow(chair);
      HideMenu();
      return 1;
    }
    case kCounterEventCloseAll:
      // Starts at 1 because seat 0 is the own chair, for which the menu offers no row. The seats
      // run to the end of the array rather than to the current chair total, so a panel left from a
      // larger table is closed too.
      for (int32_t seat = 1; seat < kCounterSeats; ++seat) {
        CCanvasObject* panel = rowPanels_[seat];
        if (!panel || !panel->IsVisible()) continue;
        panel->Hide();
        panel->Invalidate();
      }
      HideMenu();
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}

// ---- the menu -----------------------------------------------------------------------------------

namespace {

// A player's name as a menu row shows it, centred: cut with ".." to the row.
void SetNameCaption(CTextListItem* item, const std::string& name) {
  CCanvasObject* canvas = item ? item->GetCanvas() : nullptr;
  if (!canvas) return;
  // The font has to be set before fitting, because the name is measured on this canvas. On a
  // canvas 100 pixels wide the name gets 100 - 2 * 2 = 96 pixels.
  canvas->SetFont(kMenuFont, 400, "宋体");
  item->SetCaption(
      FitWithEllipsis(*canvas, name, int64_t(canvas->GetPixelWidth()) - 2 * kNameMargin).c_str());
}

}  // namespace

void CCardCounterBoard::ShowPopupMenu(int32_t x, int32_t y) {
  // The first call builds the menu, and later calls only place and show it. The set of player rows
  // is therefore fixed at the first opening; RefreshMenuNames renews their captions alone.
  if (!menu_) {
    auto* menu = new CTextList;
    AddObject(menu);
    if (!menu->IsAttached()) {
      delete menu;
      return;
    }
    menu->Create(kMenuItemWidth, kMenuItemHeight, kMenuFont);
    CCardGameApp* app = GetCardGameApp();
    const int32_t own = OwnChair();
    for (int32_t chair = 0; chair < ChairTotal(); ++chair) {
      if (chair == own) continue;
      const ControlNotifyRecord pick{GetId(), kCounterEventPlayer, uintptr_t(chair), 0};
      const std::string name = app ? app->GetChairUserName(chair) : std::string();
      SetNameCaption(menu->AddItem(name.c_str(), &pick, kWhite), name);
    }
    const ControlNotifyRecord expand{GetId(), kCounterEventExpandAll, 0, 0};
    const ControlNotifyRecord close{GetId(), kCounterEventCloseAll, 0, 0};
    // Cancel goes to the menu's own id, so choosing it hides the menu without passing through the
    // board.
    const ControlNotifyRecord cancel{menu->GetId(), ORVALIS_EVENT_HIDE, 0, 0};
    menu->AddItem("全部展开", &expand, kWhite);
    menu->AddItem("全部关闭", &close, kWhite);
    menu->AddItem("取消", &cancel, kWhite);
    menu->SetZ(GetZ() + kMenuRise);
    AddChild(menu, kMenuLink);
    menu->SetInputOwner(true);
    menu_ = menu;
  }
  SetFocusObject(menu_->GetId());
  const double w = menu_->GetWidth(), h = menu_->GetHeight();
  // Its lower left corner on the point, kept inside the view.
  double cx = x + w / 2, cy = y - h / 2;
  if (cx + w / 2 > GetViewWidth()) cx = GetViewWidth() - w / 2;
  if (cy - h / 2 < 0) cy = h;
  menu_->MoveTo(cx, cy);
  menu_->Show();
  menu_->Invalidate();
}

void CCardCounterBoard::RefreshMenuNames() {
  CCardGameApp* app = GetCardGameApp();
  if (!menu_ || !app) return;
  for (int32_t i = 0; i < menu_->GetItemCount(); ++i) {
    CTextListItem* item = menu_->GetItemAt(i);
    if (!item || item->GetNotify().id != kCounterEventPlayer) continue;
    SetNameCaption(item, app->GetChairUserName(int(item->GetNotify().p1)));
    item->Invalidate();
  }
}

// ---- the cards ------------------------------------------------------------------------------------

void CCardCounterBoard::Clear() {
  std::fill(std::begin(unseen_), std::end(unseen_), -1);
  for (auto& row : rows_) std::fill(std::begin(row), std::end(row), -1);
  for (CCanvasObject* panel : rowPanels_) {
    if (!panel) continue;
    panel->Hide();
    panel->Invalidate();
  }
  unseenCount_ = 0;
}

// Takes the first free place; as RemoveCard closes gaps, the used places stay packed at the front
// and match unseenCount_. A card that finds the list full is dropped without being counted.
void CCardCounterBoard::AddCard(int32_t code) {
  if (!IsCardCode(code)) return;
  for (int32_t& place : unseen_) {
    if (place != -1) continue;
    place = code;
    ++unseenCount_;
    return;
  }
}

// Rebuilds the list in place, dropping every copy of the code: 7, 3, 7, 9 without 7 becomes 3, 9
// and the count falls by two. kept never passes i, so no entry is overwritten before it is read. A
// code not held changes nothing but still redraws a visible board.
void CCardCounterBoard::RemoveCard(int32_t code) {
  int32_t kept = 0;
  for (int32_t i = 0; i < kCounterCards; ++i) {
    const int32_t held = unseen_[i];
    if (held == -1) continue;
    if (held == code) {
      --unseenCount_;
      continue;
    }
    unseen_[kept++] = held;
  }
  std::fill(unseen_ + kept, std::end(unseen_), -1);
  if (IsVisible()) DrawRemainCounts();
}

void CCardCounterBoard::AddPlayerCard(int32_t chair, int32_t code) {
  const int32_t seat = GetSeatOffset(chair);
  if (seat < 0) return;
  // A known card replaces the first unknown one before it takes a free place, so known cards stay
  // in front: unknown, unknown, free becomes 5, unknown, free after code 5. An unknown card goes
  // to the first free place, and a full row drops it.
  for (int32_t& place : rows_[seat]) {
    if (place == -1 || (code != kUnknownCard && place == kUnknownCard)) {
      place = code;
      return;
    }
  }
}

ImageFrameRecord CCardCounterBoard::GetSmallCardImage(int32_t code) {
  // Pictures repeat every 54 codes, so 54 shows frame 0 just as 0 does; a code outside the card
  // range falls back to frame 0 as well.
  return LoadResource(kCounterSmallCardPicture, IsCardCode(code) ? code % 54 : 0);
}

// ---- drawing -------------------------------------------------------------------------------------

void CCardCounterBoard::DrawRemainCounts() {
  // Only the used front part is sorted, so the -1 of free places stays out of the rank lookup.
  // Sorting comes before the canvas test, so the list is ordered even with nothing to draw on.
  int32_t* end = unseen_ + std::clamp(unseenCount_, 0, kCounterCards);
  std::stable_sort(unseen_, end, [](int32_t a, int32_t b) { return SortKey(a) > SortKey(b); });
  if (!bodyCanvas_) return;

  CCanvasObject* body = bodyCanvas_;
  body->Clear();
  const ImageFrameRecord back = LoadResource(kCounterPicture, 0);
  body->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
  char text[32];
  std::snprintf(text, sizeof text, "剩余%d张", unseenCount_);
  body->SetFont(14, 400, "宋体");
  body->SetTextColour(kWhite, 1.0);
  body->DrawText(50, 16, text);

  int32_t column = 0, rank_of_column = kMaxRank;
  int32_t in_column[kMaxRank + 1] = {};
  for (const int32_t* p = unseen_; p != end; ++p) {
    const int32_t rank = GetCardRank(*p);
    if (rank < 1 || rank > kMaxRank) continue;
    int32_t at = 0;
    // Jokers stay in column 0; the other cards move to a new column when the rank changes, which
    // works only because the sort put equal ranks together.
    if (rank != kSmallJokerRank && rank != kBigJokerRank) {
      if (rank != rank_of_column) {
        ++column;
        rank_of_column = rank;
      }
      at = column;
    }
    if (at > kMaxRank) continue;
    ImageFrameRecord glyph = LoadResource(kCounterRankPicture, rank - 1);
    // The row counter steps on after use: the third glyph of column 2 lands at x = 2 * 16 + 10 =
    // 42, y = 2 * 14 + 30 = 58.
    body->DrawImage(&glyph, at * kRankGlyphWidth + kRankLeft,
                    in_column[at]++ * kRankRowStep + kRankTop, kRankGlyphWidth,
                    kRankGlyphHeight, 0, 1.0);
  }
  body->Invalidate();
}

void CCardCounterBoard::DrawPlayerRows(int32_t chair) {
  const int32_t seat = GetSeatOffset(chair);
  CCanvasObject* panel = GetRowPanel(seat);
  if (!panel) return;
  panel->Clear();
  const ImageFrameRecord back = LoadResource(kCounterRowPicture, 0);
  panel->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
  CCardGameApp* app = GetCardGameApp();
  const std::string name = app ? app->GetChairUserName(chair) : std::string();
  panel->SetFont(kRowNameFont, 400, "宋体");
  panel->SetTextColour(kWhite, 1.0);
  // Centred on the panel as it was, and kept inside it.
  NameBox box;
  box.left = kNameMargin;
  box.right = panel->GetPixelWidth() - kNameMargin;
  box.top = kRowNameMiddle - kRowNameFont / 2;
  box.centre = panel->GetPixelWidth() / 2;
  DrawName(*panel, name, box);
  for (int32_t j = 0; j < kCounterRowCards; ++j) {
    const int32_t code = rows_[seat][j];
    if (code == -1) break;
    ImageFrameRecord card = code == kUnknownCard ? LoadResource(kRowBack, 0)
                                                 : LoadResource(kRowFace, IsCardCode(code) ? code % 54 : 0);
    // Only the card's top-left corner.
    card.width = std::min(card.width, kCornerWidth);
    card.height = std::min(card.height, kCornerHeight);
    // Card 13 goes to column 3 of the second line: x = 3 * 12 + 13 = 49, y = 1 * 28 + 20 = 48.
    panel->DrawImage(&card, (j % kCornersPerLine) * kCornerWidth + kCornerLeft,
                     (j / kCornersPerLine) * kCornerHeight + kCornerTop, card.width,
                     card.height, 0, 1.0);
  }
  panel->Invalidate();
}

// ---- row panels and placement -----------------------------------------------------------------------

CCanvasObject* CCardCounterBoard::MakeRowPanel(int32_t seat) {
  // The seat is used as an index unchecked, so callers must pass one that GetSeatOffset accepted,
  // as ShowPlayerRow does.
  if (rowPanels_[seat]) return rowPanels_[seat];
  const ImageFrameRecord picture = LoadResource(kCounterRowPicture, 0);
  CCanvasObject* panel = CreateCanvas(picture.image ? picture.width : 0,
                                      picture.image ? picture.height : 0, kColourKey);
  if (!panel) return nullptr;
  panel->SetColourKey(kColourKey);
  panel->SetTopmost();
  panel->SetZ(kCounterDepth + seat);
  panel->SetDraggable(true);
  rowPanels_[seat] = panel;

  const ImageFrameRecord frame = LoadResource(kCounterClosePicture, 0);
  auto* close = new CButtonControl;
  AddObject(close);
  if (!close->IsAttached()) {
    delete close;
    return panel;
  }
  const ControlNotifyRecord hide{panel->GetId(), ORVALIS_EVENT_HIDE, 0, 0};
  close->Create(&frame, &hide, 0, 4);
  close->SetZ(panel->GetZ() + 0.1);
  close->MoveTo(panel->GetRight() - close->GetWidth() / 2 - 7,
                panel->GetTop() + close->GetHeight() / 2 + 3);
  panel->AddChild(close, kPartLink);
  return panel;
}

void CCardCounterBoard::ShowPlayerRow(int32_t chair) {
  const int32_t seat = GetSeatOffset(chair);
  if (seat < 0 || !MakeRowPanel(seat)) return;
  DrawPlayerRows(chair);
  PlaceRow(seat);
}

// Puts the panel at the position of the seat's name board, found by object name, then shifts it
// into the view. Without that object the panel is neither moved nor shown.
void CCardCounterBoard::PlaceRow(int32_t seat) {
  CCanvasObject* panel = GetRowPanel(seat);
  if (!panel) return;
  char name[32];
  std::snprintf(name, sizeof name, "玩家姓名板%d", seat);
  CEngineObject* board = FindObjectByName(name);
  if (!board) return;
  panel->MoveTo(board->GetX(), board->GetY());
  RECT view{};
  GetGameViewRect(&view);
  double dx = 0, dy = 0;
  // A left edge at -20 in a view starting at 0 gives dx = 20, and a right edge at 1030 in a view
  // ending at 1000 gives dx = -30.
  if (panel->GetLeft() < view.left) dx = view.left - panel->GetLeft();
  else if (panel->GetRight() > view.right) dx = view.right - panel->GetRight();
  if (panel->GetTop() < view.top) dy = view.top - panel->GetTop();
  else if (panel->GetBottom() > view.bottom) dy = view.bottom - panel->GetBottom();
  panel->MoveBy(dx, dy);
  panel->Show();
  panel->Invalidate();
}

void CCardCounterBoard::Relayout() {
  // PlaceRow also shows the panel, so hidden ones are skipped; otherwise a relayout would reopen
  // them.
  for (int32_t seat = 0; seat < kCounterSeats; ++seat)
    if (rowPanels_[seat] && rowPanels_[seat]->IsVisible()) PlaceRow(seat);
  RECT view{};
  GetGameViewRect(&view);
  // MoveTo takes the centre: a board 200 by 100 in a view ending at 1000, 700 goes to x = 900, y =
  // 620.
  MoveTo(view.right - GetWidth() / 2, view.bottom - kBottomMargin - GetHeight() / 2);
  Invalidate();
}
