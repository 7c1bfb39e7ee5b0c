// The advert bar's layout and its score page: the table of totals and the
// last 30 hands, newest first, and its sideways scrolling.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "panels/advert_bar.h"
#include "panels/skin_scroll_bar.h"
#include "shell/game_app_base.h"
#include "shell/truncate_with_ellipsis.h"

namespace {

constexpr const char* kTitlePicture = "bitHistoryTitle";
constexpr const char* kColumnLine = "jf_line";
constexpr const char* kScoresFace = "宋体";
constexpr int32_t kScoresFontSize = 12;
constexpr int32_t kFontWeight = 400;
// Where the texts stand in their cells.
constexpr int32_t kScoresTextLeft = 9;
constexpr int32_t kHeaderTextTop = 5;
constexpr int32_t kRowTextTop = 7;
// Kept clear between a text and its cell's lines.
constexpr int32_t kCellMargin = 3;
// The colours of a bar without an application (the skin's defaults).
constexpr uint32_t kDefaultBk = 0xE5F1E1;
constexpr uint32_t kDefaultGrid = 0xD9E6D8;
constexpr uint32_t kDefaultHeader = 0x355808;

// The layout values the table window sets.
constexpr int32_t kTabRow = 50007;
// TableHeight in the class reads this key and the next one as plain numbers, so a change here must
// be made there too, or the web window and scroll bar no longer line up with the table.
constexpr int32_t kHeader = 50008;
constexpr int32_t kRow = 50009;
constexpr int32_t kColumn = 50010;
constexpr int32_t kScrollThickness = 50011;

// Positions are doubles because objects are placed by their centre, which falls on a half pixel
// for odd sizes. Halves round away from zero: 10.5 gives 11.
int32_t Whole(double v) { return int32_t(std::lround(v)); }

// The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes hold every
// int32_t.
std::string Number(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return text;
}

}  // namespace

CAdvertBar::Box CAdvertBar::BarBox() {
  return Box{Whole(GetLeft()), Whole(GetTop()), std::max(0, Whole(GetWidth())),
             std::max(0, Whole(GetHeight()))};
}

// The offset is not stored but derived from where the canvas stands: with the bar's left at 20 and
// the canvas's at -130 it is 150.
int32_t CAdvertBar::GetScrollOffset() {
  if (!score_canvas_) return 0;
  return Whole(GetLeft() - score_canvas_->GetLeft());
}

// ---- layout --------------------------------------------------------------------

void CAdvertBar::Layout() {
  const Box bar = BarBox();
  const int32_t tab_row = Setting(kTabRow);
  // x is the left edge of the next tab, while MoveTo takes a centre, hence the half width. A
  // missing second tab is skipped.
  double x = bar.left;
  for (CButtonControl* tab : {advert_tab_, second_tab_}) {
    if (!tab) continue;
    tab->SetZ(GetZ() + 0.002);
    tab->MoveTo(x + tab->GetWidth() / 2, bar.top + tab_row / 2.0);
    tab->Invalidate();
    x += tab->GetWidth();
  }

  const int32_t table = TableHeight();
  if (web_.GetSafeHwnd())
    web_.MoveWindow(plat::Rect{bar.left, bar.top + tab_row, bar.left + bar.width,
                               bar.top + tab_row + table + Setting(kScrollThickness)},
                    true);
  PlaceNoPage();

  // Without a score page only the tab and the page area needed placing.
  if (!score_canvas_) return;
  score_canvas_->SetZ(GetZ() + 0.001);
  PlaceCanvas(0);
  if (scroll_bar_) {
    scroll_bar_->SetZ(GetZ() + 0.003);
    scroll_bar_->Resize(bar.width, scroll_bar_->GetHeight());
    scroll_bar_->MoveTo(bar.left + bar.width / 2.0,
                        bar.top + tab_row + table + scroll_bar_->GetHeight() / 2);
    // The table keeps the place it was scrolled to.
    scroll_bar_->Layout(scroll_bar_->GetPosition(), bar.width, score_canvas_->GetWidth(), -1);
    scroll_bar_->NotifyOwner();
  }
  // The canvas can be wider than the bar and slides left of it when scrolled, so its drawing is
  // cut to the bar's rectangle.
  score_canvas_->SetClipRect(
      RECT{bar.left, bar.top, bar.left + bar.width, bar.top + bar.height});
  ShowScoreHistory();
}

// The text in the page's place covers the web window's rectangle.
void CAdvertBar::PlaceNoPage() {
  if (!no_page_canvas_) return;
  const Box bar = BarBox();
  const int32_t tab_row = Setting(kTabRow);
  const int32_t height = TableHeight() + Setting(kScrollThickness);
  // The canvas stays at least one pixel each way, even when the bar or the layout values are still
  // zero.
  SizeCanvas(this, no_page_canvas_, std::max(bar.width, 1), std::max(height, 1));
  no_page_canvas_->SetZ(GetZ() + 0.001);
  no_page_canvas_->MoveTo(bar.left + no_page_canvas_->GetWidth() / 2,
                          bar.top + tab_row + no_page_canvas_->GetHeight() / 2);
  // A hidden canvas is left undrawn here, since ShowPageArea draws the text just before showing
  // it.
  if (no_page_canvas_->IsVisible()) DrawNoPage();
}

// Callers check no_page_canvas_ first; this method uses it unchecked.
void CAdvertBar::DrawNoPage() {
  CCanvasObject* c = no_page_canvas_;
  c->SetFillColour(app_ ? app_->GetAdvBkColor() : kDefaultBk);
  c->Clear();
  c->SetFont(kScoresFontSize, kFontWeight, kScoresFace);
  c->SetTextColour(app_ ? app_->GetAdvTextColor() : 0, 1.0);
  c->DrawPlainTextCentred(Whole(c->GetWidth() / 2), Whole(c->GetHeight() / 2), kAdvertNoPageText);
  c->Invalidate();
}

void CAdvertBar::PlaceCanvas(int32_t offset) {
  if (!score_canvas_) return;
  const Box bar = BarBox();
  // The left edge ends up at bar.left - offset whatever the canvas's width. With the bar at 0,
  // offset 150 and width 600, the centre goes to 150 and the left edge to -150.
  score_canvas_->MoveTo(bar.left - offset + score_canvas_->GetWidth() / 2,
                        bar.top + Setting(kTabRow) + score_canvas_->GetHeight() / 2);
  score_canvas_->Invalidate();
}

// ---- the table -------------------------------------------------------------------

void CAdvertBar::ShowScoreHistory() {
  if (!score_canvas_) return;
  const ScoreTableLayout table = BuildScoreTable();
  // Read before resizing, because the offset comes from the canvas's left edge; PlaceCanvas then
  // works out the centre anew for the new width.
  const int32_t offset = GetScrollOffset();
  SizeCanvas(this, score_canvas_, table.width, table.height);
  PlaceCanvas(offset);
  DrawTable(table);
  score_canvas_->Invalidate();
  if (scroll_bar_) ScrollTo(0);
}

void CAdvertBar::RefreshScores() {
  ShowScoreHistory();
  if (scroll_bar_ && score_canvas_) ScrollTo(0);
}

// Only computes, drawing nothing, so the table can be compared without a canvas. DrawTable later
// paints the result.
ScoreTableLayout CAdvertBar::BuildScoreTable() {
  ScoreTableLayout t;
  const int32_t header = Setting(kHeader), row = Setting(kRow), column = Setting(kColumn);
  // A count past what 32 bits hold is no count of hands.
  const uint32_t counter = app_ ? app_->GetScoreHistory().counter : 0;
  t.hands = counter > uint32_t(INT32_MAX) ? 0 : int32_t(counter);
  const int32_t shown = std::min(t.hands, ADVERT_HISTORY_HANDS);
  // Before the first hand the table still has the total and one empty column. After 5 hands it has
  // 6 columns, and from 30 hands on it stays at 31.
  t.columns = t.hands == 0 ? 2 : shown + 1;
  t.rows = GetRowCount();
  // Summed in 64 bits so a large column setting cannot overflow before the limit applies. With a
  // column of 60 and 31 columns this is 110 + 1860 = 1970; a narrower table is widened to the bar.
  const int64_t wide = ADVERT_NAME_COLUMN + int64_t(column) * t.columns;
  t.width = int32_t(std::min<int64_t>(std::max<int64_t>(wide, BarBox().width), 0xFFFF));
  t.height = header + row * t.rows;
  // Column 0 is the total and column i + 1 the hand at index i. With a column of 60 the centres
  // are 140, 200, 260.
  auto centre = [&](int32_t i) { return ADVERT_NAME_COLUMN + i * column + column / 2; };

  // The header, the newest hand first.
  const bool silver = app_ && app_->IsSilverRoom();
  t.header.push_back({kScoresTextLeft, kHeaderTextTop, "用户名", false});
  t.header.push_back({centre(0), row / 2 - 1, silver ? "总银子" : "总积分", true});
  for (int32_t i = 0; i < shown; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "第%d局", t.hands - i);
    t.header.push_back({centre(i + 1), row / 2 - 1, text, true});
  }
  // The headings need no application, but the rows do.
  if (!app_) return t;

  // The rows: the chairs that have a user, in chair order, without gaps.
  const ScoreHistory& history = app_->GetScoreHistory();
  // k counts filled rows and chair counts seats: with chairs 0 and 2 taken, chair 2 goes into row
  // 1.
  int32_t k = 0;
  for (int32_t chair = 0; chair < t.rows && chair < kSeatCount; ++chair) {
    if (!app_->IsChairTaken(chair)) continue;
    const int32_t top = header + k * row;
    t.body.push_back({kScoresTextLeft, top + kRowTextTop, app_->GetChairUserName(chair), false});
    t.body.push_back({centre(0), top + row / 2, Number(history.totals[chair]), true});
    for (int32_t i = 0; i < shown; ++i) {
      // Hand n lies in slot (n - 1) % 30, so a new hand overwrites the one 30 before it. After 45
      // hands, i = 0 reads slot 14 (hand 45) and i = 29 reads slot 15 (hand 16). As i stays below
      // t.hands, the index is never negative.
      const int32_t ring = (t.hands - i - 1) % ADVERT_HISTORY_HANDS;
      t.body.push_back({centre(i + 1), top + row / 2, Number(history.rounds[chair][ring]), true});
    }
    ++k;
  }
  return t;
}

// Paints from back to front: fill, title picture, grid, column pictures, texts. ShowScoreHistory
// sizes the canvas to the same layout beforehand.
void CAdvertBar::DrawTable(const ScoreTableLayout& t) {
  CCanvasObject* c = score_canvas_;
  const int32_t header = Setting(kHeader), row = Setting(kRow), column = Setting(kColumn);

  c->SetFillColour(app_ ? app_->GetAdvBkColor() : kDefaultBk);
  c->Clear();
  const ImageFrameRecord title = LoadResource(kTitlePicture, 0);
  if (title.image) c->DrawImage(&title, 0, 0, t.width, header, 0, 1.0);
  c->SetFont(kScoresFontSize, kFontWeight, kScoresFace);

  // The grid: a line at the left of every column, one under the header and
  // under each row.
  c->SetTextColour(app_ ? app_->GetAdvGridColor() : kDefaultGrid, 1.0);
  for (int32_t i = 0; i < t.columns; ++i) {
    const int32_t x = ADVERT_NAME_COLUMN + i * column;
    c->DrawLine(x, 0, x, t.height - 1);
  }
  for (int32_t k = 0; k <= t.rows; ++k)
    c->DrawLine(0, header + k * row, t.width - 1, header + k * row);

  const ImageFrameRecord line = LoadResource(kColumnLine, 0);
  if (line.image) {
    // Centres the picture in the header, one pixel lower: header 30 and picture 20 give 6. A
    // picture taller than the header starts at the top.
    const int32_t top = std::max(0, (header - line.height) / 2 + 1);
    for (int32_t i = 0; i < t.columns; ++i)
      c->DrawImage(&line, ADVERT_NAME_COLUMN + i * column, top, -1, -1, 0, 1.0);
  }
  // A name or a figure longer than its cell ends in dots inside it: a name
  // stops short of the first figure column, a figure of its own column's
  // lines.
  const int64_t name_room = int64_t(ADVERT_NAME_COLUMN) - kScoresTextLeft - kCellMargin;
  // A centred text needs the margin on both sides: a column of 60 leaves 54. A name, starting at
  // 9, has 110 - 9 - 3 = 98.
  const int64_t figure_room = int64_t(column) - 2 * kCellMargin;
  // The centred flag also tells the cell kind, choosing both the room and the way of drawing.
  auto draw = [&](const std::vector<ScoreTableText>& texts, uint32_t colour) {
    c->SetTextColour(colour, 1.0);
    for (const ScoreTableText& text : texts) {
      const std::string shown =
          FitWithEllipsis(*c, text.text, text.centred ? figure_room : name_room);
      // Players' names among the figures: plain text.
      if (text.centred)
        c->DrawPlainTextCentred(text.x, text.y, shown.c_str());
      else
        c->DrawPlainText(text.x, text.y, shown.c_str());
    }
  };
  draw(t.header, app_ ? app_->GetAdvHeaderColor() : kDefaultHeader);
  draw(t.body, app_ ? app_->GetAdvTextColor() : 0);
}

// ---- scrolling -------------------------------------------------------------------

void CAdvertBar::ScrollTo(int32_t position) {
  if (!scroll_bar_ || !score_canvas_) return;
  scroll_bar_->Layout(position, BarBox().width, score_canvas_->GetWidth(), -1);
  scroll_bar_->NotifyOwner();
}

void CAdvertBar::OnScrollPosition(const ScrollPositionRecord* record) {
  // A NaN or infinite position is dropped, and the clamp below bounds the rest, because converting
  // a double outside int32_t's range is undefined.
  if (!record || !score_canvas_ || !std::isfinite(record->position)) return;
  const double position = std::clamp(record->position, -double(INT32_MAX), double(INT32_MAX));
  PlaceCanvas(int32_t(position));
}

// Anything short of the snap distance goes right to the start: from 150 with a column of 60, 90
// becomes 0.
void CAdvertBar::ScrollBack() {
  if (!score_canvas_) return;
  int32_t offset = GetScrollOffset() - Setting(kColumn);
  if (offset < ADVERT_SCROLL_SNAP) offset = 0;
  ScrollTo(offset);
}

void CAdvertBar::ScrollForward() {
  if (!score_canvas_) return;
  int32_t offset = GetScrollOffset() + Setting(kColumn);
  // The first step from the start goes at least the snap distance: with a column of 60, 0 goes to
  // 100, then 160. A column of 0 leaves the offset at 0.
  if (offset >= 1 && offset < ADVERT_SCROLL_SNAP) offset = ADVERT_SCROLL_SNAP;
  const int32_t last = std::max(0, Whole(score_canvas_->GetWidth()) - BarBox().width);
  // Applied after the snap, so the table's right end never passes the bar's: a table 40 wider than
  // the bar stops at 40, not 100.
  offset = std::min(offset, last);
  ScrollTo(offset);
}
